#include "app/link_session.h"

#include <array>
#include <utility>

#include "app/link_texts.h"
#include "app/main_window_ids.h"
#include "link/commands.h"
#include "link/reply_decoders.h"

namespace tarvik {
namespace {

namespace ids = main_window;

constexpr std::int64_t kIdleSenderSleepMs = 1000;
constexpr std::int64_t kPollSleepMs = 1000;
constexpr std::int64_t kBlinkStepMs = 10;
constexpr std::int64_t kBlinkPhaseMs = 500;

constexpr std::uint8_t kLinkLostAfter = 8;
constexpr std::uint8_t kLossCountLimit = 255;

constexpr std::uint8_t kIdentityKind = command::kIdentityQuery;
constexpr std::uint8_t kStatusKind = command::kStatusQuery;

// 1001 to 1007, ascending.
constexpr std::array kSourceIndicatorIds{ids::kV1Indicator, ids::kV2Indicator,  ids::kVgaIndicator,
                                         ids::kDpIndicator, ids::kDviIndicator, ids::kHdmiIndicator,
                                         ids::kSdiIndicator};

// The connect sequence insists on the reply kind; the workers take any valid reply.
bool IsReplyOfKind(TransactResult result, const DeviceFrame& reply, std::uint8_t kind) {
  return IsValidReply(result, reply) && reply[2] == kind;
}

}  // namespace

LinkSession::LinkSession(SerialLine& port, Clock& clock, ControlView& view,
                         const LanguageFlag& language)
    : port_(port), clock_(clock), view_(view), language_(language) {}

LinkSession::~LinkSession() {
  Shutdown();
}

bool LinkSession::StartConnect(std::string port_name,
                               std::function<void(ConnectOutcome)> finished) {
  std::lock_guard lock(connect_mutex_);
  if (connecting_) return false;
  connecting_ = true;
  // The previous worker has passed its callback; all that is left of it is its return.
  if (connect_worker_.joinable()) connect_worker_.join();
  connect_worker_ = std::jthread(
      [this, name = std::move(port_name), finished = std::move(finished)](std::stop_token stop) {
        const ConnectOutcome outcome = ConnectSequence(name, stop);
        if (finished) finished(outcome);
        {
          std::lock_guard ended(connect_mutex_);
          connecting_ = false;
        }
        connect_ended_.notify_all();
      });
  return true;
}

void LinkSession::WaitForConnect() {
  std::unique_lock lock(connect_mutex_);
  connect_ended_.wait(lock, [this] { return !connecting_; });
}

void LinkSession::Disconnect() {
  StopWorkers();
  EnablePanelControls(false);
  {
    std::lock_guard held(link_lock_);
    port_.Close();
  }
  view_.Enable(ids::kConnectButton, true);
  view_.Enable(ids::kDisconnectButton, false);
}

void LinkSession::Shutdown() {
  std::jthread connect_worker;
  {
    std::lock_guard lock(connect_mutex_);
    connect_worker = std::move(connect_worker_);
  }
  if (connect_worker.joinable()) {
    connect_worker.request_stop();
    connect_worker.join();
  }
  StopWorkers();
  std::lock_guard held(link_lock_);
  port_.Close();
}

void LinkSession::StartWorkers() {
  std::lock_guard lock(workers_mutex_);
  if (!workers_.empty()) return;
  for (auto cycle :
       {&LinkSession::SenderCycle, &LinkSession::PollCycle, &LinkSession::BlinkCycle}) {
    workers_.emplace_back([this, cycle](std::stop_token stop) {
      while (!stop.stop_requested())
        (this->*cycle)(stop);
    });
  }
}

void LinkSession::StopWorkers() {
  std::lock_guard lock(workers_mutex_);
  for (auto& worker : workers_)
    worker.request_stop();
  // A paused worker waits on pause_changed_ with its stop token, which wakes it.
  workers_.clear();  // joins
}

void LinkSession::PauseWorkers() {
  {
    std::lock_guard lock(pause_mutex_);
    ++pause_count_;
  }
  // Without workers nobody needs to be waited for; and while the scheduler owns LinkLock (no
  // workers then) taking it here would block until the scheduler stops.
  if (!WorkersRunning()) return;
  // A worker inside an exchange holds LinkLock; one that takes it after this sees the count.
  std::lock_guard held(link_lock_);
}

void LinkSession::ResumeWorkers() {
  {
    std::lock_guard lock(pause_mutex_);
    if (pause_count_ > 0) --pause_count_;
  }
  pause_changed_.notify_all();
}

bool LinkSession::WorkersRunning() const {
  std::lock_guard lock(workers_mutex_);
  return !workers_.empty();
}

void LinkSession::EnablePanelControls(bool on) {
  for (ControlId id : ids::kPanelControls)
    view_.Enable(id, on);
}

void LinkSession::ShowLinkResult(std::string_view text, TransactResult result) {
  if (text.empty()) {
    // 255 (not written) is -1 as a signed byte: a failure like no reply.
    const bool replied = static_cast<std::int8_t>(result) > 0;
    text = (replied ? link_texts::kCommandSucceeded : link_texts::kCommandFailed).In(language_);
  }
  view_.SetText(ids::kStatusLine, text);
}

ConnectOutcome LinkSession::RunConnectSequence(std::string_view port_name) {
  return ConnectSequence(port_name, {});
}

void LinkSession::ShowStatus(const Bilingual& text) {
  view_.SetText(ids::kStatusLine, text.In(language_));
}

ConnectOutcome LinkSession::ConnectSequence(std::string_view port_name, std::stop_token stop) {
  using namespace link_texts;
  std::unique_lock held(link_lock_);
  if (port_.Open(port_name) != 1) {
    ShowStatus(kOpenPortFailed);
    return ConnectOutcome::OpenFailed;
  }
  ShowStatus(kOpenPortSucceeded);
  if (port_.Configure() != 1) return ConnectOutcome::ConfigureFailed;

  const Link line = link();
  DeviceFrame reply{};
  // The device may not know the handshake; whatever it answers, the identity query decides.
  Transact(line, HandshakeCommand(device_id_), reply, timeout::kHandshake);
  if (stop.stop_requested()) {
    port_.Close();
    return ConnectOutcome::Stopped;
  }

  const TransactResult identity =
      Transact(line, IdentityQuery(device_id_), reply, timeout::kConnectIdentity);
  if (!IsReplyOfKind(identity, reply, kIdentityKind)) {
    port_.Close();
    ShowStatus(kEquipmentFailed);
    return ConnectOutcome::NoIdentity;
  }
  const ConnectOutcome outcome = FinishConnect(reply, stop);
  held.unlock();
  if (outcome != ConnectOutcome::Connected) return outcome;
  // Started outside LinkLock: StopWorkers may be joining workers that wait for it.
  if (stop.stop_requested()) return ConnectOutcome::Stopped;
  StartWorkers();
  return outcome;
}

ConnectOutcome LinkSession::FinishConnect(const DeviceFrame& identity, std::stop_token stop) {
  using namespace link_texts;
  ShowStatus(kEquipmentNormal);
  // The status decoder only ever shows source indicators; a new link starts from none.
  HideSourceIndicators();
  DecodeIdentityReply(identity, panel_state_, view_, language_);
  link_up_ = true;
  // A count left from a link lost before would declare this one lost at its first failure.
  loss_count_ = 0;
  if (stop.stop_requested()) {
    port_.Close();
    return ConnectOutcome::Stopped;
  }

  DeviceFrame reply{};
  const TransactResult status =
      Transact(link(), StatusQuery(device_id_), reply, timeout::kConnectStatus);
  if (!IsReplyOfKind(status, reply, kStatusKind)) {
    ShowStatus(kConnectStatusFailed);
    // Connect stays enabled, and a second Connect has to be able to open the port again.
    port_.Close();
    return ConnectOutcome::NoStatus;
  }
  DecodeStatusReply(reply, panel_state_, blink_set_, view_, timer_running_);
  EnablePanelControls(true);
  port_opened_ = true;
  pending_.Clear();
  view_.Enable(ids::kDisconnectButton, true);
  view_.Enable(ids::kConnectButton, false);
  return ConnectOutcome::Connected;
}

void LinkSession::HideSourceIndicators() {
  for (ControlId id : kSourceIndicatorIds)
    view_.Show(id, false);
}

bool LinkSession::WaitUntilResumed(std::stop_token stop) {
  std::unique_lock lock(pause_mutex_);
  pause_changed_.wait(lock, stop, [this] { return pause_count_ == 0; });
  return !stop.stop_requested();
}

bool LinkSession::Paused() {
  std::lock_guard lock(pause_mutex_);
  return pause_count_ > 0;
}

std::unique_lock<std::mutex> LinkSession::EnterExchange(std::stop_token stop) {
  while (WaitUntilResumed(stop)) {
    std::unique_lock held(link_lock_);
    if (stop.stop_requested()) break;
    // PauseWorkers may have counted up while this worker waited for the lock.
    if (!Paused()) return held;
  }
  return {};
}

void LinkSession::CountFailure() {
  if (loss_count_ < kLossCountLimit) ++loss_count_;
}

void LinkSession::SenderCycle(std::stop_token stop) {
  if (!pending_.Peek()) {
    clock_.SleepFor(kIdleSenderSleepMs, stop);
    return;
  }
  const auto held = EnterExchange(stop);
  if (!held) return;
  // Taken now, so that a command stored during the exchange is the next one sent.
  const std::optional<PanelCommand> command = pending_.Take();
  if (!command) return;
  EnablePanelControls(false);
  SendCommand(*command);
  EnablePanelControls(true);
}

void LinkSession::SendCommand(const PanelCommand& command) {
  const Link line = link();
  DeviceFrame reply{};
  const TransactResult result =
      Transact(line, CommandFrame(device_id_, command.command_byte, command.parameter), reply,
               timeout::kCommand);
  if (result != TransactResult::Replied) {
    CountFailure();
    ShowLinkResult("", result);
    return;
  }
  loss_count_ = 0;
  if (!HasValidCheck(reply)) return;
  ShowLinkResult("", result);
  DeviceFrame status{};
  if (IsValidReply(Transact(line, StatusQuery(device_id_), status, timeout::kPoll), status)) {
    HideSourceIndicators();
    DecodeStatusReply(status, panel_state_, blink_set_, view_, timer_running_);
  }
}

void LinkSession::PollCycle(std::stop_token stop) {
  {
    const auto held = EnterExchange(stop);
    if (!held) return;
    const Link line = link();
    DeviceFrame reply{};
    const TransactResult result = Transact(line, IdentityQuery(device_id_), reply, timeout::kPoll);
    if (result == TransactResult::Replied) {
      if (loss_count_ >= kLinkLostAfter) {
        ShowLinkResult(link_texts::kLinkBack, result);
        link_up_ = true;
      }
      loss_count_ = 0;
      if (HasValidCheck(reply)) {
        DecodeIdentityReply(reply, panel_state_, view_, language_);
        DeviceFrame status{};
        if (IsValidReply(Transact(line, StatusQuery(device_id_), status, timeout::kPoll), status)) {
          DecodeStatusReply(status, panel_state_, blink_set_, view_, timer_running_);
        }
      }
    } else {
      CountFailure();
      if (loss_count_ >= kLinkLostAfter) {
        link_up_ = false;
        blink_set_.clear();
        ShowLinkResult(link_texts::kLinkLost.In(language_), result);
      }
    }
  }
  clock_.SleepFor(kPollSleepMs, stop);
}

void LinkSession::BlinkCycle(std::stop_token stop) {
  {
    const auto held = EnterExchange(stop);
    if (!held) return;
    // A stop request cuts the sleeps short, but the indicators still go dark before the end.
    for (ControlId id : blink_set_) {
      view_.Show(id, true);
      clock_.SleepFor(kBlinkStepMs, stop);
    }
    clock_.SleepFor(kBlinkPhaseMs, stop);
    for (ControlId id : blink_set_) {
      view_.Show(id, false);
      clock_.SleepFor(kBlinkStepMs, stop);
    }
  }
  clock_.SleepFor(kBlinkPhaseMs, stop);
}

}  // namespace tarvik
