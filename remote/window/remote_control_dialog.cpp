/*
 * Shows the remote control settings, token, page address and client counts, and applies them to
 * the running service. Fill puts settings in the boxes, BoxSettings reads them back checked, and
 * accept saves them and starts or stops the service. Each change to the address, port, token or
 * its visibility ends in ShowPage, which redraws the URLs and the QR code. The token in token_ is
 * shared by all of these: TakeToken fetches it when first needed, and OnRenew replaces it.
 */
#include "remote/window/remote_control_dialog.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <algorithm>
#include <utility>

#include "app/settings_texts.h"
#include "platform/qt/message_box.h"
#include "platform/qt/run_blocking.h"
#include "remote/remote_token.h"
#include "remote/window/qr_code_view.h"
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

// Changes the text colour alone and keeps the rest of the widget's palette.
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
    // Refuses a sign, which toInt alone would take: "+80" is no port here.
    if (!c.isDigit()) return std::nullopt;
  }
  bool ok = false;
  const int port = trimmed.toInt(&ok);
  // A number too long for an int leaves `ok` false; "70000" converts but fails the range.
  if (!ok || port < 1 || port > kLastPort) return std::nullopt;
  return port;
}

// The senders' box: addresses separated by commas.
std::vector<std::string> SendersOfText(const QString& text) {
  std::vector<std::string> senders;
  // Empty parts and parts of spaces alone are dropped: "a, ,b" gives "a" and "b".
  for (const QString& sender : text.split(',', Qt::SkipEmptyParts)) {
    const QString trimmed = sender.trimmed();
    if (!trimmed.isEmpty()) senders.push_back(trimmed.toStdString());
  }
  return senders;
}

}  // namespace

RemoteControlDialog::RemoteControlDialog(
    remote::Service& service, remote::Settings& running, const PrivateProfile& profile,
    Language language, QWidget* parent,
    std::function<std::vector<NetworkAddress>()> machine_addresses)
    : QDialog(parent),
      service_(service),
      running_(running),
      profile_(profile),
      token_path_(remote::TokenPathBeside(profile.path())),
      language_(language),
      controls_(BuildControls(*this, RemoteControlSpec())),
      machine_addresses_(std::move(machine_addresses)) {
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  auto& note = ControlAs<QLabel>(ids::kQrNote);
  note.setAlignment(Qt::AlignCenter);
  // The code lies exactly over its note; ShowPage shows one of the two at a time.
  qr_code_ = new QrCodeView(this);
  qr_code_->setGeometry(note.geometry());
  qr_code_->hide();
  // Entered under its id, so that Control finds it like the controls built from the table.
  controls_.emplace(ids::kQrCode, qr_code_);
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
  // With an error code the check does not throw; a path that cannot be examined counts as no file.
  if (std::filesystem::exists(token_path_, error)) {
    const remote::TokenRead read = remote::EnsureToken(token_path_);
    if (read.token) token_ = *read.token;
  }
  ShowToken();
  ShowClients();
  // Remote control turned on in the file but kept from listening at start-up: why.
  if (!service_.Listening() && !service_.StartProblem().empty())
    ShowProblem(Text(texts::kListenFailed) + service_.StartProblem());

  // Connected only after Fill, which sets several boxes and then refreshes once itself.
  connect(&ControlAs<QLineEdit>(ids::kAddressBox), &QLineEdit::textChanged, this,
          [this] { ShowUrlAndWarning(); });
  connect(&ControlAs<QLineEdit>(ids::kHttpPortBox), &QLineEdit::textChanged, this,
          [this] { ShowUrlAndWarning(); });
  connect(&ControlAs<QLineEdit>(ids::kOscAllowedBox), &QLineEdit::textChanged, this,
          [this] { ShowOscNote(); });
  connect(&ControlAs<QPushButton>(ids::kShowButton), &QPushButton::clicked, this,
          [this] { OnShow(); });
  connect(&ControlAs<QPushButton>(ids::kCopyButton), &QPushButton::clicked, this,
          [this] { OnCopy(); });
  connect(&ControlAs<QPushButton>(ids::kRenewButton), &QPushButton::clicked, this,
          [this] { OnRenew(); });
  connect(&ControlAs<QPushButton>(ids::kPageCopyButton), &QPushButton::clicked, this,
          [this] { OnCopyPage(); });
  connect(&ControlAs<QComboBox>(ids::kPhoneAddressList), &QComboBox::currentIndexChanged, this,
          [this] { ShowPage(); });
  auto* ok = &ControlAs<QPushButton>(ids::kOkButton);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &RemoteControlDialog::accept);
  connect(&ControlAs<QPushButton>(ids::kCancelButton), &QPushButton::clicked, this,
          &RemoteControlDialog::reject);
  // A push button in a dialog is auto-default: with the focus on it, Enter would press it instead
  // of OK.
  for (auto* button : findChildren<QPushButton*>()) {
    if (button != ok) button->setAutoDefault(false);
  }

  // The counts are polled, so a client that comes or goes shows up within about a second.
  clients_timer_.setInterval(kClientsRefreshMs);
  connect(&clients_timer_, &QTimer::timeout, this, [this] { ShowClients(); });
  clients_timer_.start();
}

// Null for an id that is not in the map. Callers here use the result unchecked, so an id they name
// must be in the table or entered by the constructor.
QWidget* RemoteControlDialog::Control(ControlId id) const {
  const auto found = controls_.find(id);
  return found == controls_.end() ? nullptr : found->second;
}

// The texts that do not depend on state. The Show button's text is only a start: ShowToken sets it
// again with the token's visibility.
void RemoteControlDialog::SetTexts() {
  setWindowTitle(FromUtf8(texts::kCaption, language_));
  ControlAs<QCheckBox>(ids::kEnabledBox).setText(FromUtf8(texts::kEnabledBox, language_));
  const std::pair<ControlId, Bilingual> labels[] = {
      {ids::kAddressLabel, texts::kAddressLabel}, {ids::kHttpPortLabel, texts::kHttpPortLabel},
      {ids::kOscPortLabel, texts::kOscPortLabel}, {ids::kOscAllowedLabel, texts::kOscAllowedLabel},
      {ids::kTokenLabel, texts::kTokenLabel},     {ids::kUrlLabel, texts::kUrlLabel},
      {ids::kPageLabel, texts::kPageLabel},       {ids::kClientsLabel, texts::kClientsLabel},
      {ids::kPlainWarning, texts::kPlainWarning},
  };
  for (const auto& [id, text] : labels)
    ControlAs<QLabel>(id).setText(FromUtf8(text, language_));
  const std::pair<ControlId, Bilingual> buttons[] = {
      {ids::kShowButton, texts::kShowButton},   {ids::kCopyButton, texts::kCopyButton},
      {ids::kRenewButton, texts::kRenewButton}, {ids::kPageCopyButton, texts::kCopyButton},
      {ids::kOkButton, texts::kOkButton},       {ids::kCancelButton, texts::kCancelButton},
  };
  for (const auto& [id, text] : buttons)
    ControlAs<QPushButton>(id).setText(FromUtf8(text, language_));
}

void RemoteControlDialog::Fill(const remote::Settings& settings) {
  // Kept whole because some settings have no box (allowed_hosts and the feedback target);
  // BoxSettings starts from this copy.
  shown_ = settings;
  ControlAs<QCheckBox>(ids::kEnabledBox).setChecked(settings.enabled);
  ControlAs<QLineEdit>(ids::kAddressBox).setText(QString::fromStdString(settings.address));
  ControlAs<QLineEdit>(ids::kHttpPortBox).setText(QString::number(settings.http_port));
  ControlAs<QLineEdit>(ids::kOscPortBox).setText(QString::number(settings.osc_port));
  QStringList allowed;
  for (const std::string& sender : settings.osc_allowed)
    allowed << QString::fromStdString(sender);
  // SendersOfText splits this again at the commas and trims the spaces.
  ControlAs<QLineEdit>(ids::kOscAllowedBox).setText(allowed.join(QStringLiteral(", ")));
  // Needed here because the constructor calls Fill before the boxes' signals are connected.
  ShowUrlAndWarning();
}

// The boxes as settings, or none after showing what is wrong, in which case accept saves nothing.
// Starting from shown_ matters: SaveSettings writes every key of the section, so settings without
// a box would otherwise fall back to their defaults in the file.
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
  // Both ports must be good even when remote control is being turned off, as they are saved all
  // the same.
  if (!http || !osc) {
    ShowProblem(Text(texts::kBadPort));
    return std::nullopt;
  }
  settings.http_port = *http;
  settings.osc_port = *osc;
  settings.osc_allowed = SendersOfText(ControlAs<QLineEdit>(ids::kOscAllowedBox).text());
  return settings;
}

// Saves first, then brings the service in line. A failed save does not hold the service back, and
// a failed start does not undo the save; in either case the dialog stays open with the problem
// shown.
void RemoteControlDialog::accept() {
  const std::optional<remote::Settings> settings = BoxSettings();
  if (!settings) return;
  const ProfileResult saved = remote::SaveSettings(profile_, *settings);
  std::string problem;
  if (!settings->enabled) {
    // Run this way for the reason given in Listen: stopping may wait for requests that need this
    // thread.
    if (service_.Listening()) RunBlocking([this] { service_.Stop(); });
  } else if (!service_.Listening() || *settings != running_) {
    // Unchanged settings keep the service as it is: a restart would drop every client.
    problem = TakeToken();
    // Without a token the service is not started.
    if (problem.empty()) problem = Listen(*settings);
  }
  // Both faults can happen at once, so the save's is added behind the service's.
  if (!saved) {
    if (!problem.empty()) problem += Text(texts::kProblemSeparator);
    problem += SettingsFaultText(saved.fault(), language_, profile_.path().filename().string());
  }
  // Done before the return below, as the dialog may stay open with the service changed.
  ShowClients();
  if (!problem.empty()) {
    ShowProblem(problem);
    return;
  }
  QDialog::accept();
}

// Starts the service with the token in token_, which must be set before the call. Returns the
// problem as text, empty when it listens.
std::string RemoteControlDialog::Listen(const remote::Settings& settings) {
  std::string error;
  // Stopping waits for the requests under way, which may wait for this thread.
  RunBlocking([this, &settings, &error] { error = service_.Start(settings, token_); });
  if (!error.empty()) return Text(texts::kListenFailed) + error;
  // Only settings that really started are recorded; after a failure running_ still has the earlier
  // ones.
  running_ = settings;
  return {};
}

// An empty text clears the problem shown before.
void RemoteControlDialog::ShowProblem(std::string_view text) {
  ControlAs<QLabel>(ids::kProblemText).setText(FromUtf8(text));
}

// Makes sure token_ is filled, making the file if need be, and returns the problem or an empty
// text. A token already in hand is not read again, so a change made to the file meanwhile goes
// unnoticed here.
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
  // The page address and the QR code depend on the token and its visibility as well.
  ShowPage();
}

// Refreshes what follows from the address and HTTP port boxes. The phone list must be filled
// before ShowPage, which takes its address from there.
void RemoteControlDialog::ShowUrlAndWarning() {
  const QString address = ControlAs<QLineEdit>(ids::kAddressBox).text().trimmed();
  Control(ids::kPlainWarning)
      ->setVisible(!address.isEmpty() && !remote::IsLoopback(address.toStdString()));

  auto& list = ControlAs<QComboBox>(ids::kPhoneAddressList);
  // Remembered by address, not by position, so the choice survives the refill if the address is
  // still there.
  const QString chosen = list.currentData().toString();
  // The machine is asked anew each time, so a network that has come up since is found.
  phone_addresses_ = PhoneAddresses(address.toStdString(), machine_addresses_());
  {
    // The list is filled anew at every key typed in the address box: one page shown at the end.
    const QSignalBlocker quiet(list);
    list.clear();
    for (const NetworkAddress& phone : phone_addresses_) {
      const QString item = QString::fromStdString(phone.address);
      list.addItem(phone.interface.empty() ? item
                                           : QStringLiteral("%1 (%2)").arg(
                                                 item, QString::fromStdString(phone.interface)),
                   item);
    }
    // findData gives -1 for an address that is gone, and the first entry is taken instead.
    list.setCurrentIndex(std::max(0, list.findData(chosen)));
  }
  // With a single address there is nothing to choose.
  list.setVisible(phone_addresses_.size() > 1);
  ShowPage();
  ShowOscNote();
}

// Judges the boxes as they stand, before they are saved, by the same OscOpens that ShowClients
// asks about the running settings.
void RemoteControlDialog::ShowOscNote() {
  remote::Settings boxes;
  boxes.address = ControlAs<QLineEdit>(ids::kAddressBox).text().trimmed().toStdString();
  boxes.osc_allowed = SendersOfText(ControlAs<QLineEdit>(ids::kOscAllowedBox).text());
  // An empty address box, as in the middle of retyping, does not raise the warning.
  const bool closed = !boxes.address.empty() && !remote::OscOpens(boxes);
  auto& note = ControlAs<QLabel>(ids::kOscAllowedNote);
  note.setText(FromUtf8(closed ? texts::kOscClosedNote : texts::kOscAllowedNote, language_));
  if (closed) {
    SetTextColour(note, kWarningColour);
  } else {
    note.setPalette(QPalette());  // the dialog's again
  }
}

// The address chosen in the phone list; with an empty list, what LocalPageAddress makes of the
// address box.
std::string RemoteControlDialog::PageAddress() const {
  const auto& list = ControlAs<QComboBox>(ids::kPhoneAddressList);
  if (!phone_addresses_.empty() && list.currentIndex() >= 0)
    return list.currentData().toString().toStdString();
  const std::string address = ControlAs<QLineEdit>(ids::kAddressBox).text().trimmed().toStdString();
  return LocalPageAddress(address);
}

// Redraws both URLs, the QR code and the note in its place. The port goes in as typed, since it is
// only checked on OK.
void RemoteControlDialog::ShowPage() {
  const std::string port = ControlAs<QLineEdit>(ids::kHttpPortBox).text().trimmed().toStdString();
  const std::string address = PageAddress();
  // A tool reaches the service where a browser does: 0.0.0.0 is no address to connect to.
  ControlAs<QLineEdit>(ids::kUrlBox).setText(FromUtf8(ToolUrl(address, port)));
  // While the token is hidden the page's URL gets one dot a digit, so the box does not give away
  // what the token box hides.
  std::string shown = token_;
  if (!token_visible_) {
    shown.clear();
    for (std::size_t digit = 0; digit < token_.size(); ++digit)
      shown += QString(kTokenDot).toStdString();
  }
  ControlAs<QLineEdit>(ids::kPageBox).setText(FromUtf8(PageUrl(address, port, shown)));

  // The code holds the token: it shows only while the token does.
  const bool code_shown = !phone_addresses_.empty() && token_visible_ && !token_.empty();
  // When not shown, the view is given an empty text as well as hidden, so that it does not keep
  // the token.
  qr_code_->SetText(code_shown ? PageUrl(address, port, token_) : std::string());
  qr_code_->setVisible(code_shown);
  auto& note = ControlAs<QLabel>(ids::kQrNote);
  note.setVisible(!code_shown);
  const QString address_box = ControlAs<QLineEdit>(ids::kAddressBox).text().trimmed();
  // Loopback is asked first: the phone list is empty there too, and the reason would otherwise
  // read as a missing network.
  if (address_box.isEmpty() || remote::IsLoopback(address_box.toStdString())) {
    note.setText(FromUtf8(texts::kQrLoopback, language_));
  } else if (phone_addresses_.empty()) {
    note.setText(FromUtf8(texts::kQrNoNetwork, language_));
  } else {
    note.setText(FromUtf8(texts::kQrHidden, language_));
  }
}

void RemoteControlDialog::ShowClients() {
  auto& line = ControlAs<QLabel>(ids::kClientsText);
  if (!service_.Listening()) {
    line.setText(FromUtf8(texts::kNotListening, language_));
    return;
  }
  const remote::ClientCounts clients = service_.Clients();
  // Asks about the settings in force, not those in the boxes, as the counts belong to what listens
  // now. With OSC closed the line leaves its count out instead of giving 0.
  if (!remote::OscOpens(running_)) {
    line.setText(FromUtf8(texts::kClientCountsOscClosed, language_)
                     .arg(clients.http)
                     .arg(clients.websocket));
    return;
  }
  line.setText(FromUtf8(texts::kClientCounts, language_)
                   .arg(clients.http)
                   .arg(clients.websocket)
                   .arg(clients.osc));
}

// Turns the token's visibility over. The first press may make the token file, as there must be
// something to show.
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
  // The real token, even while the box shows dots.
  QGuiApplication::clipboard()->setText(QString::fromStdString(token_));
}

void RemoteControlDialog::OnCopyPage() {
  if (const std::string problem = TakeToken(); !problem.empty()) {
    ShowProblem(problem);
    return;
  }
  const std::string port = ControlAs<QLineEdit>(ids::kHttpPortBox).text().trimmed().toStdString();
  // Built afresh with the real token: the text in the page box may hold dots in its place.
  QGuiApplication::clipboard()->setText(
      QString::fromStdString(PageUrl(PageAddress(), port, token_)));
}

// Asks first, because every client must then be given the new token. If the file cannot be
// written, token_ and the running service keep the old one.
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
