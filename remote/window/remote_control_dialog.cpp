#include "remote/window/remote_control_dialog.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <utility>

#include "app/settings_texts.h"
#include "platform/qt/message_box.h"
#include "platform/qt/run_blocking.h"
#include "remote/remote_token.h"
#include "remote/window/remote_control_ids.h"
#include "remote/window/remote_control_table.h"
#include "remote/window/remote_control_texts.h"

namespace tarvik {

namespace ids = remote_control;
namespace texts = remote_control::texts;

namespace {

constexpr int kClientsRefreshMs = 1000;
constexpr int kLastPort = 65535;
constexpr Rgb kWarningColour{176, 0, 0};
constexpr QChar kTokenDot{0x2022};  // BULLET

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString FromUtf8(const Bilingual& text, Language language) {
  return FromUtf8(text.In(language));
}

void SetTextColour(QWidget& widget, Rgb rgb) {
  QPalette palette = widget.palette();
  palette.setColor(QPalette::WindowText, QColor(rgb.red, rgb.green, rgb.blue));
  widget.setPalette(palette);
}

// A port as typed: digits only, 1 to 65535.
std::optional<int> PortOfText(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  for (const QChar c : trimmed) {
    if (!c.isDigit()) return std::nullopt;
  }
  bool ok = false;
  const int port = trimmed.toInt(&ok);
  if (!ok || port < 1 || port > kLastPort) return std::nullopt;
  return port;
}

}  // namespace

RemoteControlDialog::RemoteControlDialog(remote::Service& service, remote::Settings& running,
                                         const PrivateProfile& profile, Language language,
                                         QWidget* parent)
    : QDialog(parent),
      service_(service),
      running_(running),
      profile_(profile),
      token_path_(remote::TokenPathBeside(profile.path())),
      language_(language),
      controls_(BuildControls(*this, RemoteControlSpec())) {
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  SetTexts();
  SetTextColour(*Control(ids::kPlainWarning), kWarningColour);
  SetTextColour(*Control(ids::kProblemText), kWarningColour);

  // What listens now, when something does; else what the file says.
  if (service_.Listening()) {
    Fill(running_);
  } else {
    Fill(remote::LoadSettings(profile_).settings);
  }
  // Reading the token must not make one: a file appears only when the operator asks for it.
  std::error_code error;
  if (std::filesystem::exists(token_path_, error)) {
    const remote::TokenRead read = remote::EnsureToken(token_path_);
    if (read.token) token_ = *read.token;
  }
  ShowToken();
  ShowClients();

  connect(&ControlAs<QLineEdit>(ids::kAddressBox), &QLineEdit::textChanged, this,
          [this] { ShowUrlAndWarning(); });
  connect(&ControlAs<QLineEdit>(ids::kHttpPortBox), &QLineEdit::textChanged, this,
          [this] { ShowUrlAndWarning(); });
  connect(&ControlAs<QPushButton>(ids::kShowButton), &QPushButton::clicked, this,
          [this] { OnShow(); });
  connect(&ControlAs<QPushButton>(ids::kCopyButton), &QPushButton::clicked, this,
          [this] { OnCopy(); });
  connect(&ControlAs<QPushButton>(ids::kRenewButton), &QPushButton::clicked, this,
          [this] { OnRenew(); });
  auto* ok = &ControlAs<QPushButton>(ids::kOkButton);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &RemoteControlDialog::accept);
  connect(&ControlAs<QPushButton>(ids::kCancelButton), &QPushButton::clicked, this,
          &RemoteControlDialog::reject);
  for (auto* button : findChildren<QPushButton*>()) {
    if (button != ok) button->setAutoDefault(false);
  }

  clients_timer_.setInterval(kClientsRefreshMs);
  connect(&clients_timer_, &QTimer::timeout, this, [this] { ShowClients(); });
  clients_timer_.start();
}

QWidget* RemoteControlDialog::Control(ControlId id) const {
  const auto found = controls_.find(id);
  return found == controls_.end() ? nullptr : found->second;
}

void RemoteControlDialog::SetTexts() {
  setWindowTitle(FromUtf8(texts::kCaption, language_));
  ControlAs<QCheckBox>(ids::kEnabledBox).setText(FromUtf8(texts::kEnabledBox, language_));
  const std::pair<ControlId, Bilingual> labels[] = {
      {ids::kAddressLabel, texts::kAddressLabel},
      {ids::kHttpPortLabel, texts::kHttpPortLabel},
      {ids::kOscPortLabel, texts::kOscPortLabel},
      {ids::kOscAllowedLabel, texts::kOscAllowedLabel},
      {ids::kOscAllowedNote, texts::kOscAllowedNote},
      {ids::kTokenLabel, texts::kTokenLabel},
      {ids::kUrlLabel, texts::kUrlLabel},
      {ids::kClientsLabel, texts::kClientsLabel},
      {ids::kPlainWarning, texts::kPlainWarning},
  };
  for (const auto& [id, text] : labels)
    ControlAs<QLabel>(id).setText(FromUtf8(text, language_));
  const std::pair<ControlId, Bilingual> buttons[] = {
      {ids::kShowButton, texts::kShowButton},     {ids::kCopyButton, texts::kCopyButton},
      {ids::kRenewButton, texts::kRenewButton},   {ids::kOkButton, texts::kOkButton},
      {ids::kCancelButton, texts::kCancelButton},
  };
  for (const auto& [id, text] : buttons)
    ControlAs<QPushButton>(id).setText(FromUtf8(text, language_));
}

void RemoteControlDialog::Fill(const remote::Settings& settings) {
  shown_ = settings;
  ControlAs<QCheckBox>(ids::kEnabledBox).setChecked(settings.enabled);
  ControlAs<QLineEdit>(ids::kAddressBox).setText(QString::fromStdString(settings.address));
  ControlAs<QLineEdit>(ids::kHttpPortBox).setText(QString::number(settings.http_port));
  ControlAs<QLineEdit>(ids::kOscPortBox).setText(QString::number(settings.osc_port));
  QStringList allowed;
  for (const std::string& sender : settings.osc_allowed)
    allowed << QString::fromStdString(sender);
  ControlAs<QLineEdit>(ids::kOscAllowedBox).setText(allowed.join(QStringLiteral(", ")));
  ShowUrlAndWarning();
}

std::optional<remote::Settings> RemoteControlDialog::BoxSettings() {
  remote::Settings settings = shown_;
  settings.enabled = ControlAs<QCheckBox>(ids::kEnabledBox).isChecked();
  settings.address = ControlAs<QLineEdit>(ids::kAddressBox).text().trimmed().toStdString();
  if (settings.address.empty()) {
    ShowProblem(Text(texts::kNoAddress));
    return std::nullopt;
  }
  const std::optional<int> http = PortOfText(ControlAs<QLineEdit>(ids::kHttpPortBox).text());
  const std::optional<int> osc = PortOfText(ControlAs<QLineEdit>(ids::kOscPortBox).text());
  if (!http || !osc) {
    ShowProblem(Text(texts::kBadPort));
    return std::nullopt;
  }
  settings.http_port = *http;
  settings.osc_port = *osc;
  settings.osc_allowed.clear();
  for (const QString& sender :
       ControlAs<QLineEdit>(ids::kOscAllowedBox).text().split(',', Qt::SkipEmptyParts)) {
    const QString trimmed = sender.trimmed();
    if (!trimmed.isEmpty()) settings.osc_allowed.push_back(trimmed.toStdString());
  }
  return settings;
}

void RemoteControlDialog::accept() {
  const std::optional<remote::Settings> settings = BoxSettings();
  if (!settings) return;
  const ProfileResult saved = remote::SaveSettings(profile_, *settings);
  std::string problem;
  if (!settings->enabled) {
    if (service_.Listening()) RunBlocking([this] { service_.Stop(); });
  } else if (!service_.Listening() || *settings != running_) {
    // Unchanged settings keep the service as it is: a restart would drop every client.
    problem = TakeToken();
    if (problem.empty()) problem = Listen(*settings);
  }
  if (!saved) {
    if (!problem.empty()) problem += Text(texts::kProblemSeparator);
    problem += SettingsFaultText(saved.fault(), language_, profile_.path().filename().string());
  }
  ShowClients();
  if (!problem.empty()) {
    ShowProblem(problem);
    return;
  }
  QDialog::accept();
}

std::string RemoteControlDialog::Listen(const remote::Settings& settings) {
  std::string error;
  // Stopping waits for the requests under way, which may wait for this thread.
  RunBlocking([this, &settings, &error] { error = service_.Start(settings, token_); });
  if (!error.empty()) return Text(texts::kListenFailed) + error;
  running_ = settings;
  return {};
}

void RemoteControlDialog::ShowProblem(std::string_view text) {
  ControlAs<QLabel>(ids::kProblemText).setText(FromUtf8(text));
}

std::string RemoteControlDialog::TakeToken() {
  if (!token_.empty()) return {};
  const remote::TokenRead read = remote::EnsureToken(token_path_);
  if (!read.token) return Text(texts::kTokenFailed) + read.error;
  token_ = *read.token;
  ShowToken();
  return {};
}

void RemoteControlDialog::ShowToken() {
  // One dot a digit: the box's password dots are wider than digits and would not fit.
  const QString token = QString::fromStdString(token_);
  ControlAs<QLineEdit>(ids::kTokenBox)
      .setText(token_visible_ ? token : QString(token.size(), kTokenDot));
  ControlAs<QPushButton>(ids::kShowButton)
      .setText(FromUtf8(token_visible_ ? texts::kHideButton : texts::kShowButton, language_));
}

void RemoteControlDialog::ShowUrlAndWarning() {
  const QString address = ControlAs<QLineEdit>(ids::kAddressBox).text().trimmed();
  const QString port = ControlAs<QLineEdit>(ids::kHttpPortBox).text().trimmed();
  ControlAs<QLineEdit>(ids::kUrlBox)
      .setText(QStringLiteral("http://%1:%2/api/v1/state").arg(address, port));
  Control(ids::kPlainWarning)
      ->setVisible(!address.isEmpty() && !remote::IsLoopback(address.toStdString()));
}

void RemoteControlDialog::ShowClients() {
  auto& line = ControlAs<QLabel>(ids::kClientsText);
  if (!service_.Listening()) {
    line.setText(FromUtf8(texts::kNotListening, language_));
    return;
  }
  const remote::ClientCounts clients = service_.Clients();
  line.setText(FromUtf8(texts::kClientCounts, language_)
                   .arg(clients.http)
                   .arg(clients.websocket)
                   .arg(clients.osc));
}

void RemoteControlDialog::OnShow() {
  if (const std::string problem = TakeToken(); !problem.empty()) {
    ShowProblem(problem);
    return;
  }
  token_visible_ = !token_visible_;
  ShowToken();
}

void RemoteControlDialog::OnCopy() {
  if (const std::string problem = TakeToken(); !problem.empty()) {
    ShowProblem(problem);
    return;
  }
  QGuiApplication::clipboard()->setText(QString::fromStdString(token_));
}

void RemoteControlDialog::OnRenew() {
  if (!AskYesNo(this, texts::kRenewQuestion.In(language_), texts::kCaption.In(language_))) return;
  const remote::TokenRead renewed = remote::RenewToken(token_path_);
  if (!renewed.token) {
    ShowProblem(Text(texts::kTokenFailed) + renewed.error);
    return;
  }
  token_ = *renewed.token;
  ShowToken();
  // The old token must stop opening anything at once, not at the next start.
  ShowProblem(service_.Listening() ? Listen(running_) : std::string());
  ShowClients();
}

}  // namespace tarvik
