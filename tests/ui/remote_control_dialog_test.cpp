// Remote control in the window program: the dialog offscreen in both languages, what its OK and
// Renew do to the settings file, the token file and the service, the browser panel's URL and its
// QR code, and the window's answers to the verbs that are its own (connecting, the timer),
// without a device and against the simulator.

#include "remote/window/remote_control_dialog.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <qrencode.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QTest>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>

#include "app/main_window_ids.h"
#include "platform/qt/run_blocking.h"
#include "programs/window_program.h"
#include "remote/remote_token.h"
#include "remote/window/page_address.h"
#include "remote/window/qr_code_view.h"
#include "remote/window/remote_control_ids.h"
#include "tests/support/free_port.h"
#include "tests/support/sim_process.h"
#include "tests/support/temp_folder.h"
#include "tests/ui/ui_checks.h"

namespace tarvik {
namespace {

namespace ids = remote_control;

// A TCP listener on loopback that keeps its port from anyone else while it lives.
class PortTaker {
 public:
  PortTaker() : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::listen(fd_, 1) == 0 &&
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
      port_ = ntohs(address.sin_port);
    }
  }
  ~PortTaker() { ::close(fd_); }
  PortTaker(const PortTaker&) = delete;
  PortTaker& operator=(const PortTaker&) = delete;
  int port() const { return port_; }

 private:
  int fd_;
  int port_ = 0;
};

// The status code of GET /api/v1/state on loopback with `token`; 0 when nothing answered.
int StateStatus(int port, const std::string& token) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // Only a safety net for a server that never answers; no result depends on it.
  const timeval limit{10, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  std::string response;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    const std::string request =
        "GET /api/v1/state HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token +
        "\r\nConnection: close\r\n\r\n";
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
        static_cast<ssize_t>(request.size())) {
      char buffer[4096];
      ssize_t got = 0;
      while ((got = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
        response.append(buffer, static_cast<std::size_t>(got));
    }
  }
  ::close(fd);
  int status = 0;
  std::sscanf(response.c_str(), "HTTP/1.%*d %d", &status);
  return status;
}

std::string TokenInFile() {
  std::string token = testing::ReadFileBytes("remote-token");
  while (!token.empty() && token.back() == '\n')
    token.pop_back();
  return token;
}

// Every text of the dialog shown whole: labels within their box, wrapped where they may,
// buttons and check boxes as wide as their text needs, and the boxes' texts within the frame.
void ExpectNothingClipped(QWidget& dialog) {
  for (auto* label : dialog.findChildren<QLabel*>()) {
    if (!label->isVisible() || label->text().isEmpty()) continue;
    const QRect needs = label->fontMetrics().boundingRect(QRect(0, 0, label->width(), 1000),
                                                          Qt::TextWordWrap, label->text());
    EXPECT_LE(needs.width(), label->width()) << label->text().toStdString();
    EXPECT_LE(needs.height(), label->height()) << label->text().toStdString();
  }
  for (auto* button : dialog.findChildren<QAbstractButton*>()) {
    EXPECT_LE(button->sizeHint().width(), button->width()) << button->text().toStdString();
  }
  for (auto* box : dialog.findChildren<QLineEdit*>()) {
    const int room =
        box->contentsRect().width() - 2 * box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    EXPECT_LT(box->fontMetrics().horizontalAdvance(box->text()), room) << box->text().toStdString();
  }
}

class RemoteControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    trace_ = std::fopen("/dev/null", "w");
    window_ = MakeMainWindow(port_, kSettingsFilePath, trace_);
  }
  void TearDown() override {
    dialog_.reset();
    window_.reset();
    std::fclose(trace_);
  }

  void Open(Language language = Language::English) {
    dialog_ = std::make_unique<RemoteControlDialog>(ProgramOf(*window_).remote_service(), running_,
                                                    profile_, language, nullptr,
                                                    [this] { return machine_addresses_; });
    dialog_->show();
    QCoreApplication::processEvents();
  }
  QLineEdit& Box(ControlId id) const { return dialog_->ControlAs<QLineEdit>(id); }
  void Click(ControlId id) const { dialog_->ControlAs<QAbstractButton>(id).click(); }
  std::string Problem() const {
    return dialog_->ControlAs<QLabel>(ids::kProblemText).text().toStdString();
  }
  // Ticks the box and gives the service free ports, then presses OK.
  void TurnOnWithOk(int http_port) {
    dialog_->ControlAs<QCheckBox>(ids::kEnabledBox).setChecked(true);
    Box(ids::kHttpPortBox).setText(QString::number(http_port));
    Box(ids::kOscPortBox).setText(QString::number(testing::FreePort(testing::PortKind::Udp)));
    Click(ids::kOkButton);
  }

  testing::TempFolder folder_{"tarvik-remote-ui"};
  testing::CurrentFolder current_{folder_.path()};
  std::string port_ = "/dev/tarvik-no-such-port";
  std::FILE* trace_ = nullptr;
  std::unique_ptr<MainWindow> window_;
  PrivateProfile profile_{std::string(kSettingsFilePath)};
  remote::Settings running_;
  // A machine on two networks, whatever this one has.
  std::vector<NetworkAddress> machine_addresses_{{"eth0", "192.168.100.200"},
                                                 {"wlan0", "10.20.30.40"}};
  std::unique_ptr<RemoteControlDialog> dialog_;
};

TEST_F(RemoteControlTest, BothLanguagesShowEveryTextWhole) {
  for (const auto& [language, name] :
       {std::pair{Language::English, "english"}, std::pair{Language::Chinese, "chinese"}}) {
    SCOPED_TRACE(name);
    Open(language);
    EXPECT_EQ(dialog_->windowTitle().toStdString(),
              language == Language::English ? "Remote control" : "远程控制");
    // The widest the boxes get: an address of the venue's network, with its warning; the token
    // shown; a problem on the last line.
    Box(ids::kAddressBox).setText("192.168.100.200");
    Box(ids::kHttpPortBox).setText("65535");
    Box(ids::kOscAllowedBox).setText("192.168.100.201, 192.168.100.202, 192.168.100.203");
    Click(ids::kShowButton);
    Box(ids::kOscPortBox).setText("0");
    Click(ids::kOkButton);
    ASSERT_TRUE(dialog_->isVisible());
    EXPECT_FALSE(Problem().empty());
    EXPECT_TRUE(dialog_->Control(ids::kPlainWarning)->isVisible());
    EXPECT_EQ(Box(ids::kTokenBox).text().toStdString(), TokenInFile());
    EXPECT_EQ(Box(ids::kUrlBox).text().toStdString(), "http://192.168.100.200:65535/api/v1/state");
    EXPECT_EQ(Box(ids::kPageBox).text().toStdString(),
              "http://192.168.100.200:65535/#token=" + TokenInFile());
    // The QR code shown whole, every module a few pixels, and the dialog on a 1280 x 800 screen
    // with a title bar and a panel left over.
    const auto& code = dialog_->ControlAs<QrCodeView>(ids::kQrCode);
    EXPECT_TRUE(code.isVisible());
    EXPECT_FALSE(dialog_->Control(ids::kQrNote)->isVisible());
    EXPECT_GE(code.ModulePixels(), 4);
    EXPECT_TRUE(code.rect().contains(code.CodeRect()));
    EXPECT_LE(dialog_->width(), 1280);
    EXPECT_LE(dialog_->height(), 800 - 100);
    QCoreApplication::processEvents();
    ExpectNothingClipped(*dialog_);
    testing::ExpectEveryGlyph(*dialog_);
    testing::SaveScreenshot(*dialog_, std::string("remote-control-") + name);
    // Hidden again: a dot for each digit, in the boxes as well, and the note in the code's place.
    Click(ids::kShowButton);
    EXPECT_EQ(Box(ids::kTokenBox).text(), QString(32, QChar(0x2022)));
    EXPECT_EQ(Box(ids::kPageBox).text(),
              QStringLiteral("http://192.168.100.200:65535/#token=") + QString(32, QChar(0x2022)));
    EXPECT_FALSE(code.isVisible());
    EXPECT_EQ(code.text(), "");
    EXPECT_TRUE(dialog_->Control(ids::kQrNote)->isVisible());
    ExpectNothingClipped(*dialog_);
    // Every address of the machine: the chooser and its widest item.
    Box(ids::kAddressBox).setText("0.0.0.0");
    ASSERT_TRUE(dialog_->Control(ids::kPhoneAddressList)->isVisible());
    ExpectNothingClipped(*dialog_);
    const auto& list = dialog_->ControlAs<QComboBox>(ids::kPhoneAddressList);
    for (int item = 0; item < list.count(); ++item) {
      EXPECT_LE(list.fontMetrics().horizontalAdvance(list.itemText(item)) + 30, list.width())
          << list.itemText(item).toStdString();
    }
    // On loopback the note says where the code comes from.
    Box(ids::kAddressBox).setText("127.0.0.1");
    ExpectNothingClipped(*dialog_);
    // On loopback the warning goes.
    Box(ids::kAddressBox).setText("127.0.0.1");
    EXPECT_FALSE(dialog_->Control(ids::kPlainWarning)->isVisible());
    dialog_.reset();
  }
}

TEST_F(RemoteControlTest, ThePageUrlCarriesTheTokenOnlyWhileItShowsAndCopiesWhole) {
  std::ofstream("Planinfo.ini") << "[REMOTE]\nAddress=127.0.0.1\nHttpPort=9700\n";
  Open();
  // No token yet: the page without a fragment, and nothing made until the operator asks.
  EXPECT_EQ(Box(ids::kPageBox).text().toStdString(), "http://127.0.0.1:9700/");
  EXPECT_FALSE(std::filesystem::exists("remote-token"));

  Click(ids::kPageCopyButton);
  const std::string token = TokenInFile();
  ASSERT_EQ(token.size(), 32u);
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
            "http://127.0.0.1:9700/#token=" + token);
  EXPECT_EQ(Box(ids::kPageBox).text().toStdString().find(token), std::string::npos);

  Click(ids::kShowButton);
  EXPECT_EQ(Box(ids::kPageBox).text().toStdString(), "http://127.0.0.1:9700/#token=" + token);
  // On loopback no phone reaches the page: no code, not even with the token shown.
  EXPECT_FALSE(dialog_->Control(ids::kQrCode)->isVisible());
  EXPECT_TRUE(dialog_->Control(ids::kQrNote)->isVisible());
  Click(ids::kShowButton);
  EXPECT_EQ(Box(ids::kPageBox).text().toStdString().find(token), std::string::npos);
  QGuiApplication::clipboard()->clear();
  Click(ids::kPageCopyButton);
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
            "http://127.0.0.1:9700/#token=" + token);
}

TEST_F(RemoteControlTest, BeyondLoopbackOneUrlAndCodeForEachAddress) {
  std::ofstream("Planinfo.ini") << "[REMOTE]\nAddress=0.0.0.0\nHttpPort=9700\n";
  Open();
  Click(ids::kShowButton);
  const std::string token = TokenInFile();
  auto& list = dialog_->ControlAs<QComboBox>(ids::kPhoneAddressList);
  EXPECT_TRUE(list.isVisible());
  ASSERT_EQ(list.count(), 2);
  EXPECT_EQ(list.itemText(0).toStdString(), "192.168.100.200 (eth0)");
  EXPECT_EQ(list.itemText(1).toStdString(), "10.20.30.40 (wlan0)");
  const auto& code = dialog_->ControlAs<QrCodeView>(ids::kQrCode);
  for (const auto& [item, address] : {std::pair{0, "192.168.100.200"}, {1, "10.20.30.40"}}) {
    list.setCurrentIndex(item);
    const std::string url = std::string("http://") + address + ":9700/#token=" + token;
    EXPECT_EQ(Box(ids::kPageBox).text().toStdString(), url);
    // The tool's URL the same address: 0.0.0.0 is no address to connect to.
    EXPECT_EQ(Box(ids::kUrlBox).text().toStdString(),
              std::string("http://") + address + ":9700/api/v1/state");
    EXPECT_TRUE(code.isVisible());
    EXPECT_EQ(code.text(), url);
    Click(ids::kPageCopyButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), url);
  }
  QCoreApplication::processEvents();
  ExpectNothingClipped(*dialog_);
  testing::SaveScreenshot(*dialog_, "remote-control-phone-addresses");

  // One address of the machine's: no chooser, that one's URL.
  Box(ids::kAddressBox).setText("10.20.30.40");
  EXPECT_FALSE(list.isVisible());
  EXPECT_EQ(code.text(), "http://10.20.30.40:9700/#token=" + token);
  // Every address but no network up: the page only from here, no code.
  machine_addresses_.clear();
  Box(ids::kAddressBox).setText("0.0.0.0");
  EXPECT_FALSE(code.isVisible());
  EXPECT_EQ(Box(ids::kPageBox).text().toStdString(), "http://127.0.0.1:9700/#token=" + token);
  EXPECT_EQ(Box(ids::kUrlBox).text().toStdString(), "http://127.0.0.1:9700/api/v1/state");
  EXPECT_EQ(dialog_->ControlAs<QLabel>(ids::kQrNote).text().toStdString(),
            "No network of this computer is up: a phone cannot reach the page.");
}

TEST(RemoteControlPageTest, EveryAddressOfTheMachineForTheWildcardElseTheOneSet) {
  const std::vector<NetworkAddress> machine{{"eth0", "192.168.1.5"}, {"eth1", "10.0.0.7"}};
  EXPECT_EQ(PhoneAddresses("0.0.0.0", machine), machine);
  EXPECT_EQ(PhoneAddresses("10.0.0.7", machine), (std::vector<NetworkAddress>{machine[1]}));
  EXPECT_EQ(PhoneAddresses("172.16.0.9", machine),
            (std::vector<NetworkAddress>{{"", "172.16.0.9"}}));
  EXPECT_TRUE(PhoneAddresses("127.0.0.1", machine).empty());
  EXPECT_TRUE(PhoneAddresses("127.1.2.3", machine).empty());
  // This machine's own: IPv4, none of them loopback.
  for (const NetworkAddress& own : MachineAddresses()) {
    EXPECT_FALSE(own.address.starts_with("127.")) << own.address;
    EXPECT_EQ(own.address.find(':'), std::string::npos) << own.address;
  }
}

// The QR code as drawn against libqrencode's own modules for the same text: one whole-pixel
// square per module, every quiet-zone pixel white.
TEST(RemoteControlQrCodeTest, DrawsTheModulesOfItsTextWithAWhiteQuietZone) {
  const std::string text = "http://192.168.1.5:9600/#token=0123456789abcdef0123456789abcdef";
  QRcode* reference = QRcode_encodeString(text.c_str(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
  ASSERT_NE(reference, nullptr);
  const int modules = reference->width;

  QrCodeView view;
  view.resize(241, 250);
  ASSERT_TRUE(view.SetText(text));
  EXPECT_EQ(view.text(), text);
  ASSERT_EQ(view.Modules(), modules);
  const int module = view.ModulePixels();
  EXPECT_EQ(module, 241 / (modules + 2 * QrCodeView::kQuietModules));
  const QRect code = view.CodeRect();
  EXPECT_EQ(code.width(), module * (modules + 2 * QrCodeView::kQuietModules));
  EXPECT_EQ(code.height(), code.width());

  QImage image(view.size(), QImage::Format_RGB32);
  image.fill(Qt::gray);
  view.render(&image);
  const auto dark = [&](int x, int y) { return image.pixelColor(x, y) == QColor(Qt::black); };
  const auto white = [&](int x, int y) { return image.pixelColor(x, y) == QColor(Qt::white); };
  const int quiet = QrCodeView::kQuietModules * module;
  int mismatches = 0;
  for (int y = 0; y < modules; ++y) {
    for (int x = 0; x < modules; ++x) {
      const bool expected = (reference->data[y * modules + x] & 1) != 0;
      EXPECT_EQ(view.Dark(x, y), expected);
      // Both corners of the module's square: whole pixels, no blur at either edge.
      const int left = code.left() + quiet + x * module;
      const int top = code.top() + quiet + y * module;
      for (const auto& [px, py] : {std::pair{left, top}, {left + module - 1, top + module - 1}}) {
        if (expected ? !dark(px, py) : !white(px, py)) ++mismatches;
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
  // The finder pattern's corner module is dark, as every QR code's.
  EXPECT_TRUE(view.Dark(0, 0));
  for (int x = code.left(); x <= code.right(); ++x) {
    for (int band = 0; band < quiet; ++band) {
      EXPECT_TRUE(white(x, code.top() + band) && white(x, code.bottom() - band)) << x;
      EXPECT_TRUE(white(code.left() + band, x - code.left() + code.top()) &&
                  white(code.right() - band, x - code.left() + code.top()))
          << x;
    }
  }
  QRcode_free(reference);

  // Too long for any QR code: blank, and said so.
  EXPECT_FALSE(view.SetText(std::string(8000, 'a')));
  EXPECT_EQ(view.Modules(), 0);
  EXPECT_TRUE(view.CodeRect().isEmpty());
}

TEST_F(RemoteControlTest, OkSavesTheSectionAndStartsOrStopsTheService) {
  std::ofstream("Planinfo.ini", std::ios::binary) << "[CONNECT]\r\nConnectFlag=0\r\n";
  Open();
  EXPECT_FALSE(dialog_->ControlAs<QCheckBox>(ids::kEnabledBox).isChecked());
  EXPECT_EQ(Box(ids::kHttpPortBox).text().toStdString(), "9600");
  // Nothing asked for the token yet: no file.
  EXPECT_FALSE(std::filesystem::exists("remote-token"));

  const int port = testing::FreePort(testing::PortKind::Tcp);
  TurnOnWithOk(port);
  EXPECT_EQ(Problem(), "");
  EXPECT_EQ(dialog_->result(), QDialog::Accepted);
  EXPECT_FALSE(dialog_->isVisible());
  remote::Service& service = ProgramOf(*window_).remote_service();
  ASSERT_TRUE(service.Listening());
  EXPECT_EQ(service.HttpPort(), port);
  EXPECT_EQ(running_.http_port, port);
  const remote::Settings saved = remote::LoadSettings(profile_).settings;
  EXPECT_TRUE(saved.enabled);
  EXPECT_EQ(saved.http_port, port);
  EXPECT_NE(testing::ReadFileBytes("Planinfo.ini").find("[CONNECT]\r\nConnectFlag=0\r\n"),
            std::string::npos);
  EXPECT_EQ(StateStatus(port, TokenInFile()), 200);

  // Opened again it shows what listens; unticked, OK stops it.
  Open();
  EXPECT_TRUE(dialog_->ControlAs<QCheckBox>(ids::kEnabledBox).isChecked());
  EXPECT_EQ(Box(ids::kHttpPortBox).text().toStdString(), std::to_string(port));
  dialog_->ControlAs<QCheckBox>(ids::kEnabledBox).setChecked(false);
  Click(ids::kOkButton);
  EXPECT_FALSE(service.Listening());
  EXPECT_FALSE(remote::LoadSettings(profile_).settings.enabled);
}

TEST_F(RemoteControlTest, APortInUseIsSaidAndTheDialogStaysOpen) {
  const PortTaker taken;
  ASSERT_NE(taken.port(), 0);
  Open();
  TurnOnWithOk(taken.port());
  EXPECT_TRUE(dialog_->isVisible());
  EXPECT_EQ(Problem().rfind("Could not listen: ", 0), 0u) << Problem();
  EXPECT_FALSE(ProgramOf(*window_).remote_service().Listening());
  EXPECT_EQ(dialog_->ControlAs<QLabel>(ids::kClientsText).text().toStdString(), "Not listening");

  // A free port then takes.
  TurnOnWithOk(testing::FreePort(testing::PortKind::Tcp));
  EXPECT_FALSE(dialog_->isVisible());
  EXPECT_TRUE(ProgramOf(*window_).remote_service().Listening());
}

// Remote control on in the file but its port taken at start-up: the dialog opens saying why.
TEST_F(RemoteControlTest, APortTakenAtStartUpIsSaidWhenTheDialogOpens) {
  const PortTaker taken;
  ASSERT_NE(taken.port(), 0);
  std::ofstream("Planinfo.ini") << "[REMOTE]\nEnabled=1\nHttpPort=" << taken.port() << "\n";
  const std::string problem = ProgramOf(*window_).StartRemoteControl(false);
  ASSERT_FALSE(ProgramOf(*window_).remote_service().Listening()) << problem;
  const std::string cause = ProgramOf(*window_).remote_service().StartProblem();
  EXPECT_NE(cause.find(std::to_string(taken.port())), std::string::npos) << cause;
  for (const auto& [language, said, not_listening] :
       {std::tuple{Language::English, "Could not listen: ", "Not listening"},
        std::tuple{Language::Chinese, "无法监听：", "未在监听"}}) {
    Open(language);
    EXPECT_EQ(Problem(), said + cause);
    EXPECT_EQ(dialog_->ControlAs<QLabel>(ids::kClientsText).text().toStdString(), not_listening);
    ExpectNothingClipped(*dialog_);
    testing::SaveScreenshot(*dialog_, std::string("remote-control-start-problem-") +
                                          (language == Language::English ? "english" : "chinese"));
  }
  // Once it listens there is no problem to tell.
  TurnOnWithOk(testing::FreePort(testing::PortKind::Tcp));
  ASSERT_TRUE(ProgramOf(*window_).remote_service().Listening());
  EXPECT_EQ(ProgramOf(*window_).remote_service().StartProblem(), "");
  Open();
  EXPECT_EQ(Problem(), "");
}

// Beyond loopback OSC has no token: with no sender allowed it stays closed, and the dialog says
// so before OK and while it listens.
TEST_F(RemoteControlTest, OscClosedForWantOfAllowedSendersIsSaid) {
  const struct {
    Language language;
    const char* closed_note;
    const char* clients;
  } cases[] = {
      {Language::English,
       "OSC stays closed: it has no token, so beyond loopback it opens only for the senders named "
       "here.",
       "HTTP 0, WebSocket 0, OSC closed (no sender allowed)"},
      {Language::Chinese, "OSC 不会开启：OSC 没有令牌，监听地址不是本机时只接受这里列出的发送方。",
       "HTTP 0，WebSocket 0，OSC 未开启（没有允许的发送方）"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.clients);
    Open(c.language);
    const auto note = [this] {
      return dialog_->ControlAs<QLabel>(ids::kOscAllowedNote).text().toStdString();
    };
    Box(ids::kAddressBox).setText("127.0.0.1");
    const std::string usual = note();
    EXPECT_NE(usual, c.closed_note);
    Box(ids::kAddressBox).setText("0.0.0.0");
    EXPECT_EQ(note(), c.closed_note);
    Box(ids::kOscAllowedBox).setText("192.168.100.201");
    EXPECT_EQ(note(), usual);
    Box(ids::kOscAllowedBox).setText(" , ");
    EXPECT_EQ(note(), c.closed_note);
    Box(ids::kAddressBox).setText("127.0.0.1");
    EXPECT_EQ(note(), usual);

    Box(ids::kAddressBox).setText("0.0.0.0");
    TurnOnWithOk(testing::FreePort(testing::PortKind::Tcp));
    remote::Service& service = ProgramOf(*window_).remote_service();
    ASSERT_TRUE(service.Listening()) << Problem();
    EXPECT_EQ(service.OscPort(), 0);
    Open(c.language);
    EXPECT_EQ(dialog_->ControlAs<QLabel>(ids::kClientsText).text().toStdString(), c.clients);
    EXPECT_EQ(note(), c.closed_note);
    QCoreApplication::processEvents();
    ExpectNothingClipped(*dialog_);
    testing::SaveScreenshot(*dialog_,
                            std::string("remote-control-osc-closed-") +
                                (c.language == Language::English ? "english" : "chinese"));
    RunBlocking([&service] { service.Stop(); });
  }
}

TEST_F(RemoteControlTest, RenewAsksThenReplacesTheTokenAndTheServiceTakesOnlyTheNewOne) {
  Open();
  const int port = testing::FreePort(testing::PortKind::Tcp);
  TurnOnWithOk(port);
  ASSERT_TRUE(ProgramOf(*window_).remote_service().Listening());
  const std::string old_token = TokenInFile();
  ASSERT_EQ(old_token.size(), 32u);

  Open();
  std::string asked;
  testing::AnswerNextMessageBox(QMessageBox::No, &asked);
  Click(ids::kRenewButton);
  EXPECT_EQ(asked,
            "Remote control|Renew the token? Tools that use the old one can no longer connect.");
  EXPECT_EQ(TokenInFile(), old_token);

  testing::AnswerNextMessageBox(QMessageBox::Yes, &asked);
  Click(ids::kRenewButton);
  const std::string new_token = TokenInFile();
  EXPECT_EQ(new_token.size(), 32u);
  EXPECT_NE(new_token, old_token);
  EXPECT_EQ(Problem(), "");
  Click(ids::kCopyButton);
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), new_token);
  ASSERT_TRUE(ProgramOf(*window_).remote_service().Listening());
  EXPECT_EQ(StateStatus(port, new_token), 200);
  EXPECT_EQ(StateStatus(port, old_token), 401);
}

// Calls a verb of the window's host and runs the event loop until it has answered.
std::string Ask(const std::function<void(remote::ReplyDone)>& verb) {
  std::optional<remote::Reply> reply;
  verb([&reply](remote::Reply given) { reply = std::move(given); });
  // A cap for a verb that never answers, not a measure: the connect sequence ends well before.
  if (!QTest::qWaitFor([&reply] { return reply.has_value(); }, 30000)) return "no answer";
  std::string text = std::to_string(reply->status) + " " + reply->code;
  if (reply->detail.contains("already")) text += " already";
  if (reply->detail.contains("held_by"))
    text += " held_by " + reply->detail["held_by"].get<std::string>();
  return text;
}

TEST_F(RemoteControlTest, TheWindowsVerbsWithoutADevice) {
  remote::Host& host = ProgramOf(*window_).remote_host();
  const remote::TimerKinds only_day{true, false, false, false};
  EXPECT_EQ(Ask([&](auto done) { host.Disconnect(done); }), "200 ok already");
  EXPECT_EQ(Ask([&](auto done) { host.StopTimer(done); }), "200 ok already");
  // The Start button is disabled until the device is connected: nothing starts, no box changes.
  EXPECT_EQ(Ask([&](auto done) { host.StartTimer(only_day, done); }), "503 link-down");
  EXPECT_EQ(host.Timer().kinds, (remote::TimerKinds{true, true, true, true}));
  EXPECT_EQ(Ask([&](auto done) { host.Connect({}, done); }), "503 open-failed");
  EXPECT_EQ(window_->session().presenter().StatusText(), "Open Com Port fail: no such device");
  // As the Connect button, it saved the CONNECT section.
  EXPECT_NE(testing::ReadFileBytes("Planinfo.ini").find("[CONNECT]"), std::string::npos);
}

class RemoteControlWithSimulatorTest : public RemoteControlTest {
 protected:
  void SetUp() override {
    sim_.emplace(TARVIK_SIM_PATH, std::vector<std::string>{});
    port_ = testing::StartSimulator(*sim_);
    ASSERT_FALSE(port_.empty()) << sim_->Stderr();
    // The simulator answers as device 1.
    std::ofstream("Planinfo.ini") << "[CONNECT]\nConnectFlag=0\nStartTimerFlag=0\nDeviceID=1\n";
    RemoteControlTest::SetUp();
    window_->show();
    window_->StartUp();
  }
  QAbstractButton& WindowButton(ControlId id) const {
    return *qobject_cast<QAbstractButton*>(window_->Control(id));
  }

  std::optional<testing::SimProcess> sim_;
};

TEST_F(RemoteControlWithSimulatorTest, TheWindowsVerbsAsItsButtons) {
  namespace window_ids = main_window;
  remote::Host& host = ProgramOf(*window_).remote_host();
  EXPECT_EQ(Ask([&](auto done) { host.Connect({}, done); }), "200 ok");
  EXPECT_TRUE(window_->session().link_up());
  EXPECT_FALSE(WindowButton(window_ids::kConnectButton).isEnabled());
  EXPECT_EQ(Ask([&](auto done) { host.Connect({}, done); }), "200 ok already");

  // No kind ticked: refused, and the timer stays stopped.
  EXPECT_EQ(Ask([&](auto done) { host.StartTimer(remote::TimerKinds{}, done); }),
            "422 no-kind-ticked");
  EXPECT_FALSE(host.Timer().running);
  EXPECT_EQ(Ask([&](auto done) {
              host.StartTimer(remote::TimerKinds{false, true, false, true}, done);
            }),
            "200 ok");
  const remote::TimerView timer = host.Timer();
  EXPECT_TRUE(timer.running);
  EXPECT_EQ(timer.kinds, (remote::TimerKinds{false, true, false, true}));
  EXPECT_FALSE(WindowButton(window_ids::kDayBox).isChecked());
  EXPECT_TRUE(WindowButton(window_ids::kWeekBox).isChecked());
  EXPECT_TRUE(WindowButton(window_ids::kStopButton).isEnabled());
  EXPECT_EQ(Ask([&](auto done) { host.StartTimer(std::nullopt, done); }), "200 ok already");
  EXPECT_EQ(Ask([&](auto done) { host.Disconnect(done); }), "409 line-held held_by timer");
  EXPECT_EQ(Ask([&](auto done) { host.Connect({}, done); }), "409 line-held held_by timer");

  EXPECT_EQ(Ask([&](auto done) { host.StopTimer(done); }), "200 ok");
  EXPECT_FALSE(host.Timer().running);
  EXPECT_EQ(Ask([&](auto done) { host.Disconnect(done); }), "200 ok");
  EXPECT_FALSE(window_->session().WorkersRunning());
  EXPECT_TRUE(WindowButton(window_ids::kConnectButton).isEnabled());
}

}  // namespace
}  // namespace tarvik
