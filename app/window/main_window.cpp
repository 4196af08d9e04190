#include "app/window/main_window.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QThread>
#include <QTimer>
#include <optional>
#include <utility>

#include "app/language_texts.h"
#include "app/line_holder_texts.h"
#include "app/main_window_ids.h"
#include "app/main_window_texts.h"
#include "app/settings_texts.h"
#include "app/window/about_dialog.h"
#include "app/window/main_window_table.h"
#include "app/window/port_list_box.h"
#include "app/window/progress_dialog.h"
#include "link/commands.h"
#include "link/serial_port_list.h"
#include "platform/qt/message_box.h"
#include "platform/qt/run_blocking.h"
#include "resources/bitmaps.h"

namespace tarvik {

namespace ids = main_window;

namespace {

// The side panel's width, cut off while the window is narrow.
constexpr int kSidePanelPixels = 285;
constexpr int kDeviceIdItems = 255;
constexpr std::array kDeviceIdRadios{ids::kDeviceIdRadio1,     ids::kDeviceIdRadio1 + 1,
                                     ids::kDeviceIdRadio1 + 2, ids::kDeviceIdRadio1 + 3,
                                     ids::kDeviceIdRadio1 + 4, ids::kDeviceIdRadio6};
constexpr std::array kSourceButtons{ids::kV1Button, ids::kV2Button,  ids::kVgaButton,
                                    ids::kDpButton, ids::kDviButton, ids::kHdmiButton,
                                    ids::kSdiButton};
constexpr std::array kMosaicButtons{ids::kMode0Button, ids::kMode1Button, ids::kMode2Button};
constexpr std::array kTimerBoxes{ids::kDayBox, ids::kWeekBox, ids::kMonthBox, ids::kOnceBox,
                                 ids::kAllBox};

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

MainWindow::MainWindow(std::string port_name, std::filesystem::path settings_file, std::FILE* trace,
                       const PartsMaker& make_parts, Clock* clock, QWidget* parent)
    : QDialog(parent),
      clock_(clock != nullptr ? *clock : system_clock_),
      port_(clock_, trace),
      profile_(std::move(settings_file), PrivateProfile::MissingFolders::kMake) {
  ControlMap controls = BuildControls(*this, MainWindowSpec());
  port_list_ = PortListBox::Replace(
      CheckedControl<QComboBox>(controls.at(ids::kPortList), ids::kPortList), language_);
  controls[ids::kPortList] = port_list_;
  view_ = std::make_unique<QtControlView>(*this, std::move(controls), /*only_changes=*/true);
  session_ = std::make_unique<LinkSession>(port_, clock_, *view_, language_);
  session_->OnLineHolderChange([this] {
    // A dialog's hold shows before the dialog does, and its end before the next press.
    if (QThread::currentThread() == thread()) {
      ShowLineHolder();
    } else {
      posts_.Post([this] { ShowLineHolder(); });
    }
  });
  panel_ = std::make_unique<ControlPanel>(LinksOf(*session_), *view_, language_);
  parts_ = make_parts(*this);

  setWindowFlags(Qt::Window | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  setWindowIcon(QIcon(FromUtf8(bitmaps::kAppIcon)));
  port_given_ = !port_name.empty();
  FillControls(port_name);
  ConnectSignals();
}

MainWindow::~MainWindow() {
  // The workers post to this window's controls: they end before the controls do. The parts
  // first, as remote control's verbs reach the session and the timer holds the line.
  parts_->Shutdown();
  session_->Shutdown();
  session_->OnLineHolderChange(nullptr);
}

void MainWindow::FillControls(const std::string& port_name) {
  port_list_->ReadPorts();
  const std::string found = port_name.empty() ? FindSerialPort(port_list_->ports()) : port_name;
  if (found.empty()) {
    port_list_->setCurrentIndex(port_list_->findText(QStringLiteral("COM1")));
  } else {
    port_list_->setEditText(QString::fromStdString(found));
  }

  // Each list gets its items in one insertion: one by one they cost a visible part of the
  // start-up.
  auto* id_list = &ControlAs<QComboBox>(ids::kDeviceIdList);
  QStringList device_ids;
  for (int n = 1; n <= kDeviceIdItems; ++n)
    device_ids << QString::number(n);
  id_list->addItems(device_ids);
  auto* brightness = &ControlAs<QComboBox>(ids::kBrightnessList);
  QStringList levels;
  for (int level = 0; level < kBrightnessLevels; ++level)
    levels << QString::number(level);
  brightness->addItems(levels);
  brightness->setCurrentIndex(-1);

  // The radios are not exclusive by themselves: their handlers check them, and the device id
  // list can clear all six.
  view_->SetCheck(ids::kEnglishRadio, true);
  CheckDeviceIdRadio(1);
  view_->SelectItem(ids::kDeviceIdList, 0);
  for (ControlId id : kTimerBoxes)
    view_->SetCheck(id, true);
  // The panel controls, Stop and Disconnect start disabled as the control table has them.
  // Windows presses the focused button on Enter and nothing else; no button is a default.
  for (auto* button : findChildren<QPushButton*>()) {
    button->setAutoDefault(false);
    button->setDefault(false);
  }
  setFixedSize(width() - kSidePanelPixels, height());
}

void MainWindow::OnClick(ControlId id, std::function<void()> handler) {
  connect(&ControlAs<QAbstractButton>(id), &QAbstractButton::clicked, this, std::move(handler));
}

void MainWindow::ConnectSignals() {
  OnClick(ids::kConnectButton, [this] { OnConnect(); });
  OnClick(ids::kDisconnectButton, [this] { Disconnect(); });
  OnClick(ids::kAutoConnectBox, [this] { OnAutoConnectBox(); });
  OnClick(ids::kStartTimerBox, [this] { OnStartTimerBox(); });
  OnClick(ids::kWidenButton, [this] { OnWiden(); });
  OnClick(ids::kSetIdButton, [this] { OnSetId(); });
  OnClick(ids::kExitButton, [this] { OnExitButton(); });
  OnClick(ids::kStartButton, [this] { StartTimer(); });
  OnClick(ids::kStopButton, [this] { StopTimer(); });
  OnClick(ids::kAllBox, [this] { parts_->OnAllBox(); });
  OnClick(ids::kProgramButton, [this] { parts_->ShowProgram(); });
  OnClick(ids::kMosaicSetupButton, [this] { parts_->ShowMosaicSetup(); });
  OnClick(ids::kFastMosaicButton, [this] { parts_->ShowFastMosaic(); });
  // The timer reads the kind boxes from its own thread: it gets their state from here.
  for (int kind = 0; kind < static_cast<int>(ids::kPlanKindBoxes.size()); ++kind) {
    connect(&ControlAs<QAbstractButton>(ids::kPlanKindBoxes[kind]), &QAbstractButton::toggled, this,
            [this, kind](bool ticked) { parts_->SetPlanKindTicked(kind, ticked); });
  }

  for (ControlId id : kSourceButtons)
    OnClick(id, [this, id] { panel_->OnSourceButton(id); });
  for (ControlId id : kMosaicButtons)
    OnClick(id, [this, id] { panel_->OnMosaicButton(id); });
  OnClick(ids::kCutButton, [this] { panel_->OnCut(); });
  OnClick(ids::kFadeButton, [this] { panel_->OnFade(); });
  OnClick(ids::kPipButton, [this] { panel_->OnPip(); });
  OnClick(ids::kPopButton, [this] { panel_->OnPop(); });
  OnClick(ids::kTextButton, [this] { panel_->OnText(); });
  for (int number = 1; number <= static_cast<int>(kDeviceIdRadios.size()); ++number) {
    OnClick(kDeviceIdRadios[number - 1], [this, number] {
      CheckDeviceIdRadio(number);
      panel_->OnDeviceIdRadio(number);
    });
  }
  OnClick(ids::kChineseRadio, [this] { SwitchLanguage(*view_, language_, Language::Chinese); });
  OnClick(ids::kEnglishRadio, [this] { SwitchLanguage(*view_, language_, Language::English); });

  // Only the operator's choice counts, not the texts the decoders write.
  auto* id_list = &ControlAs<QComboBox>(ids::kDeviceIdList);
  connect(id_list, &QComboBox::activated, this, [this, id_list](int index) {
    panel_->OnDeviceIdListSelected(id_list->itemText(index).toStdString());
  });
  connect(&ControlAs<QComboBox>(ids::kBrightnessList), &QComboBox::activated, this,
          [this](int index) { panel_->OnBrightnessSelected(index); });

  // X11 window managers offer no way to extend the window menu: the about box and remote
  // control are on the window's own context menu, the about box also on Alt+A.
  auto* about = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_A), this);
  connect(about, &QShortcut::activated, this, &MainWindow::ShowAbout);
}

void MainWindow::CheckDeviceIdRadio(int number) {
  for (int k = 1; k <= static_cast<int>(kDeviceIdRadios.size()); ++k) {
    view_->SetCheck(kDeviceIdRadios[k - 1], k == number);
  }
}

void MainWindow::StartUp() {
  const LoadedConnectSettings loaded = LoadConnectSettings(profile_);
  settings_ = loaded.settings;
  // Whatever keeps the file from being read (a FIFO, a device, a huge file) is said, not waited
  // for; every later save of it is refused as well.
  if (!loaded.read) view_->SetText(ids::kStatusLine, SettingsFaultText(loaded.read.fault()));
  // Before the connect sequence, so that remote clients can see it under way.
  const std::string remote_problem = parts_->StartRemoteControl(remote_for_this_start_);
  if (!remote_problem.empty()) AppendToStatusLine(remote_problem);
  // A PORT on the command line wins; else the port of the last connect, which the system's
  // first port may not be once an adapter is plugged in.
  if (!port_given_ && !settings_.port.empty())
    port_list_->setEditText(QString::fromStdString(settings_.port));
  // What the window shows is where the first Connect goes, AutoConnect or not.
  session_->device_id() = settings_.device_id;
  const DeviceIdSelection selection = SelectionForDeviceId(settings_.device_id);
  view_->SelectItem(ids::kDeviceIdList, selection.list_index);
  CheckDeviceIdRadio(selection.radio.value_or(0));
  view_->SetCheck(ids::kAutoConnectBox, settings_.connect_flag);
  view_->SetCheck(ids::kStartTimerBox, settings_.start_timer_flag);
  if (!settings_.connect_flag) {
    view_->Enable(ids::kStartTimerBox, false);
    return;
  }
  ConnectToDevice();
  // The connect sequence wrote over the line.
  if (!remote_problem.empty()) AppendToStatusLine(remote_problem);
  // The timer starts only if the link was up when the connecting box closed.
  if (!settings_.start_timer_flag || !session_->link_up() || ending_) return;
  if (finished_generation_ != connect_generation_) {
    start_timer_after_connect_ = true;
  } else {
    StartTimer();
  }
}

std::string MainWindow::SettingsFaultText(ProfileFault fault) const {
  return tarvik::SettingsFaultText(fault, language_, profile_.path().filename().string());
}

ProfileResult MainWindow::SaveSettings() {
  settings_.device_id = session_->device_id();
  const ProfileResult saved = SaveConnectSettings(profile_, settings_);
  if (!saved) view_->SetText(ids::kStatusLine, SettingsFaultText(saved.fault()));
  return saved;
}

void MainWindow::RememberPort(const std::string& port_name) {
  // A connect to the port kept already leaves the file alone.
  if (port_name == settings_.port) return;
  const std::string kept = std::exchange(settings_.port, port_name);
  const ProfileResult saved = SaveConnectSettings(profile_, settings_);
  if (saved) return;
  // Not in the file: the next connect tries again.
  settings_.port = kept;
  // After the connect sequence's own text, which it must not hide.
  AppendToStatusLine(SettingsFaultText(saved.fault()));
}

void MainWindow::OnConnect() {
  const ProfileResult saved = SaveSettings();
  ConnectToDevice();
  // The connect sequence has written its own texts over the line meanwhile: the failed save
  // follows its last one.
  if (!saved) AppendToStatusLine(SettingsFaultText(saved.fault()));
}

void MainWindow::AppendToStatusLine(std::string_view text) {
  const std::string line = view_->EditText(ids::kStatusLine);
  view_->SetText(ids::kStatusLine,
                 line.empty() ? std::string(text) : line + " | " + std::string(text));
}

bool MainWindow::StartConnectSequence(std::function<void(ConnectOutcome)> ended) {
  const std::string port_name = ControlAs<QComboBox>(ids::kPortList).currentText().toStdString();
  const int generation = connect_generation_ + 1;
  const bool started = session_->StartConnect(
      port_name, [this, generation, ended, port_name](ConnectOutcome outcome) {
        posts_.Post([this, generation, outcome, ended, port_name] {
          if (outcome == ConnectOutcome::Connected) RememberPort(port_name);
          // Whoever asked is told of its own sequence, whatever came after it.
          if (ended) ended(outcome);
          if (generation != connect_generation_) return;
          finished_generation_ = generation;
          if (progress_) progress_->Finish();
          if (std::exchange(start_timer_after_connect_, false) && !ending_ &&
              outcome == ConnectOutcome::Connected) {
            // The link was up when the box closed; the status query may still have failed since.
            // Out of this queued call: starting waits through a local event loop.
            QTimer::singleShot(0, this, [this] { StartTimer(); });
          }
        });
      });
  if (started) connect_generation_ = generation;
  return started;
}

void MainWindow::ConnectToDevice() {
  QPointer<ProgressDialog> box = new ProgressDialog(this);
  progress_ = box;
  if (!session_->Connecting()) {
    StartConnectSequence(nullptr);
  } else if (finished_generation_ == connect_generation_) {
    // The sequence whose box was closed early has ended meanwhile.
    box->Finish();
  }
  // Otherwise a sequence whose box was closed early still runs: this box waits for its end.
  box->RunUntilFinished();
  delete box;
}

std::optional<LineHolder> MainWindow::Disconnect() {
  std::optional<LineHolder> held_by;
  Block([this, &held_by] { held_by = session_->Disconnect(); });
  return held_by;
}

void MainWindow::ShowLineHolder() {
  const std::optional<LineHolder> holder = session_->LineHolderNow();
  PanelPresenter& presenter = session_->presenter();
  if (holder && *holder != LineHolder::Link && Exchanges(*holder)) {
    showing_holder_ = true;
    presenter.EnablePanelControls(false);
    // A press made between the hold's start on another thread and this moment.
    session_->WithdrawWaitingCommand();
    view_->Enable(ids::kDisconnectButton, false);
    view_->SetText(ids::kStatusLine, LineHeldText(*holder, language_, session_->HolderPlace()));
    return;
  }
  if (!std::exchange(showing_holder_, false)) return;
  // What the link said last, before the hold or during it.
  view_->SetText(ids::kStatusLine, presenter.StatusText());
  // Not connected any more (Fast Mosaic closed the port, the timer has not started the workers
  // yet): whoever starts them enables the panel.
  if (!session_->WorkersRunning()) return;
  presenter.EnablePanelControls(true);
  view_->Enable(ids::kDisconnectButton, true);
}

void MainWindow::OnAutoConnectBox() {
  // A failed save is on the status line, and the boxes show the file.
  static_cast<void>(KeepConnectFlags(!settings_.connect_flag, settings_.start_timer_flag));
}

void MainWindow::OnStartTimerBox() {
  static_cast<void>(KeepConnectFlags(settings_.connect_flag, !settings_.start_timer_flag));
}

ProfileResult MainWindow::KeepConnectFlags(bool connect_flag, bool start_timer_flag) {
  const ConnectSettings kept = settings_;
  settings_.connect_flag = connect_flag;
  settings_.start_timer_flag = start_timer_flag;
  const ProfileResult saved = SaveSettings();
  if (!saved) {
    // Not in the file: the boxes show what the file holds.
    settings_.connect_flag = kept.connect_flag;
    settings_.start_timer_flag = kept.start_timer_flag;
  }
  view_->SetCheck(ids::kAutoConnectBox, settings_.connect_flag);
  view_->SetCheck(ids::kStartTimerBox, settings_.start_timer_flag);
  view_->Enable(ids::kStartTimerBox, settings_.connect_flag);
  return saved;
}

void MainWindow::StartTimer() {
  auto result = WindowParts::TimerStart::AlreadyRunning;
  Block([this, &result] { result = parts_->StartTimer(); });
  if (result == WindowParts::TimerStart::NoKindTicked)
    ShowInformation(this, texts::kNoTimerKindTicked, texts::kApplicationName);
}

void MainWindow::StopTimer() {
  Block([this] { parts_->StopTimer(); });
}

void MainWindow::Block(const std::function<void()>& work) {
  ++blocking_;
  RunBlocking(work);
  if (--blocking_ == 0 && !after_blocking_.empty()) {
    // Not inside whatever called this wait: a verb may wait in turn.
    QTimer::singleShot(0, this, [this] {
      for (const auto& action : std::exchange(after_blocking_, {}))
        WhenIdle(action);
    });
  }
}

void MainWindow::WhenIdle(std::function<void()> action) {
  // A remote verb during a wait of the window's own would overtake it: a connect sequence
  // started while Disconnect closes the port, say.
  if (blocking_ > 0) {
    after_blocking_.push_back(std::move(action));
    return;
  }
  action();
}

LineLease MainWindow::TakeLineFromWorkers(LineHolder holder) {
  LineLease line;
  Block([this, &line, holder] { line = session_->TakeLine(holder); });
  return line;
}

void MainWindow::OnWiden() {
  narrow_ = !narrow_;
  setFixedSize(width() + (narrow_ ? -kSidePanelPixels : kSidePanelPixels), height());
  view_->SetText(ids::kWidenButton, narrow_ ? ">>" : "<<");
}

void MainWindow::OnSetId() {
  const YesNoQuestion question = panel_->SetIdQuestion();
  const bool yes = AskYesNo(this, question.text, question.caption);
  if (panel_->SetIdCanProceed() && yes) panel_->ConfirmSetId();
}

bool MainWindow::ConfirmExit() {
  const Language language = language_;
  return AskYesNo(this, texts::kExitQuestion.In(language), texts::kExitCaption.In(language));
}

void MainWindow::OnExitButton() {
  if (ConfirmExit()) EndProgram();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (ending_ || ConfirmExit()) {
    if (!ending_) EndProgram();
    event->accept();
  } else {
    event->ignore();
  }
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Escape:
      EndProgram();
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // As in a Windows dialog only a push button takes Enter; a check box or radio keeps it.
      if (auto* button = qobject_cast<QPushButton*>(focusWidget())) {
        button->click();
      } else if (!qobject_cast<QAbstractButton*>(focusWidget())) {
        EndProgram();
      }
      return;
    default:
      QDialog::keyPressEvent(event);
  }
}

void MainWindow::EndProgram() {
  if (ending_) return;
  ending_ = true;
  // The remote verbs that come while the service stops are answered at once: it waits for them.
  RunBlocking([this] {
    parts_->Shutdown();
    session_->Shutdown();
  });
  if (tray_) tray_->hide();
  close();
  QCoreApplication::quit();
}

void MainWindow::ShowAbout() {
  AboutDialog about(this);
  about.exec();
}

void MainWindow::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  connect(menu.addAction(FromUtf8(texts::kAboutItem)), &QAction::triggered, this,
          &MainWindow::ShowAbout);
  for (WindowParts::MenuItem& item : parts_->ContextMenuItems(language_)) {
    QAction* action = menu.addAction(FromUtf8(item.text));
    action->setEnabled(item.enabled);
    connect(action, &QAction::triggered, this, std::move(item.show));
  }
  menu.exec(event->globalPos());
}

void MainWindow::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange && isMinimized() && !in_tray_ &&
      QSystemTrayIcon::isSystemTrayAvailable()) {
    // Without a tray the window minimises normally and the workers go on.
    MinimizeToTray();
  }
}

void MainWindow::MinimizeToTray() {
  in_tray_ = true;
  if (!tray_) {
    tray_ = new QSystemTrayIcon(windowIcon(), this);
    tray_->setToolTip(FromUtf8(texts::kTrayTooltip));
    auto* menu = new QMenu(this);
    connect(menu->addAction(FromUtf8(texts::kTrayExitItem)), &QAction::triggered, this,
            &MainWindow::EndProgram);
    tray_->setContextMenu(menu);
    connect(tray_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
              if (reason == QSystemTrayIcon::DoubleClick) RestoreFromTray();
            });
  }
  tray_->show();
  // Polling pauses while nobody looks, unless remote control listens: its clients must still
  // reach the device, and the workers are their way to it.
  if (!parts_->RemoteListening()) tray_hold_ = TakeLineFromWorkers(LineHolder::Tray);
  hide();
}

void MainWindow::RestoreFromTray() {
  if (!in_tray_) return;
  in_tray_ = false;
  tray_->hide();
  showNormal();
  raise();
  activateWindow();
  tray_hold_.Release();
}

}  // namespace tarvik
