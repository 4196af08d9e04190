#include "app/link_session.h"

#include <utility>

#include "app/link_texts.h"
#include "link/commands.h"
#include "link/device_reports.h"

namespace tarvik {
namespace {

constexpr std::int64_t kIdleSenderSleepMs = 1000;
constexpr std::int64_t kPollSleepMs = 1000;
constexpr std::int64_t kBlinkOffMs = 500;

constexpr std::uint8_t kLinkLostAfter = 8;
constexpr std::uint8_t kLossCountLimit = 255;

constexpr std::uint8_t kIdentityKind = command::kIdentityQuery;
constexpr std::uint8_t kStatusKind = command::kStatusQuery;

// The connect sequence insists on the reply kind; the workers take any valid reply.
bool IsReplyOfKind(TransactResult result, const DeviceFrame& reply, std::uint8_t kind) {
  return IsValidReply(result, reply) && reply[2] == kind;
}

}  // namespace

LinkSession::LinkSession(SerialLine& port, Clock& clock, ControlView& view,
                         const LanguageFlag& language)
    : clock_(clock), owner_(port, clock, device_id_), presenter_(view, language) {}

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
  presenter_.EnablePanelControls(false);
  owner_.Hold().line().Close();
  presenter_.ShowConnected(false);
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
  owner_.Hold().line().Close();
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
  // A worker waiting for its turn or for a hold to end waits with its stop token, which wakes it.
  workers_.clear();  // joins
}

bool LinkSession::WorkersRunning() const {
  std::lock_guard lock(workers_mutex_);
  return !workers_.empty();
}

ConnectOutcome LinkSession::RunConnectSequence(std::string_view port_name) {
  return ConnectSequence(port_name, {});
}

ConnectOutcome LinkSession::ConnectSequence(std::string_view port_name, std::stop_token stop) {
  using namespace link_texts;
  LineLease held = owner_.Hold();
  if (held.line().Open(port_name) != 1) {
    presenter_.ShowOpenFailure(held.line().open_failure());
    return ConnectOutcome::OpenFailed;
  }
  presenter_.ShowLinkText(kOpenPortSucceeded);
  if (held.line().Configure() != 1) return ConnectOutcome::ConfigureFailed;

  DeviceFrame reply{};
  // The device may not know the handshake; whatever it answers, the identity query decides.
  Transact(held.link(), HandshakeCommand(device_id_), reply, timeout::kHandshake);
  if (stop.stop_requested()) {
    held.line().Close();
    return ConnectOutcome::Stopped;
  }

  const TransactResult identity =
      Transact(held.link(), IdentityQuery(device_id_), reply, timeout::kConnectIdentity);
  if (!IsReplyOfKind(identity, reply, kIdentityKind)) {
    held.line().Close();
    presenter_.ShowLinkText(kEquipmentFailed);
    return ConnectOutcome::NoIdentity;
  }
  const ConnectOutcome outcome = FinishConnect(held, reply, stop);
  held.Release();
  if (outcome != ConnectOutcome::Connected) return outcome;
  // Started without the hold: StopWorkers may be joining workers that wait for it to end.
  if (stop.stop_requested()) return ConnectOutcome::Stopped;
  StartWorkers();
  return outcome;
}

ConnectOutcome LinkSession::FinishConnect(const LineLease& line, const DeviceFrame& identity,
                                          std::stop_token stop) {
  using namespace link_texts;
  presenter_.ShowLinkText(kEquipmentNormal);
  presenter_.HideSourceIndicators();
  presenter_.ShowIdentity(ParseIdentityReply(identity));
  link_up_ = true;
  // A count left from a link lost before would declare this one lost at its first failure.
  loss_count_ = 0;
  if (stop.stop_requested()) {
    line.line().Close();
    return ConnectOutcome::Stopped;
  }

  DeviceFrame reply{};
  const TransactResult status =
      Transact(line.link(), StatusQuery(device_id_), reply, timeout::kConnectStatus);
  if (!IsReplyOfKind(status, reply, kStatusKind)) {
    presenter_.ShowLinkText(kConnectStatusFailed);
    // Connect stays enabled, and a second Connect has to be able to open the port again.
    line.line().Close();
    return ConnectOutcome::NoStatus;
  }
  presenter_.ShowStatus(ParseStatusReply(reply), timer_running_);
  presenter_.EnablePanelControls(true);
  port_opened_ = true;
  pending_.Clear();
  presenter_.ShowConnected(true);
  return ConnectOutcome::Connected;
}

void LinkSession::CountFailure() {
  if (loss_count_ < kLossCountLimit) ++loss_count_;
}

void LinkSession::SenderCycle(std::stop_token stop) {
  if (!pending_.Peek()) {
    pending_.WaitForCommand(clock_, kIdleSenderSleepMs, stop);
    return;
  }
  // The operator waits for this one: it goes before a poll that waits too.
  const LineLease turn = owner_.TakeTurn(stop, /*urgent=*/true);
  if (!turn) return;
  // Taken now, so that a command stored during the exchange is the next one sent.
  const std::optional<PanelCommand> command = pending_.Take();
  if (!command) return;
  presenter_.EnablePanelControls(false);
  SendCommand(turn, *command);
  presenter_.EnablePanelControls(true);
}

// The command and the status query that shows its effect, in one turn.
void LinkSession::SendCommand(const LineLease& turn, const PanelCommand& command) {
  DeviceFrame reply{};
  const TransactResult result =
      Transact(turn.link(), CommandFrame(device_id_, command.command_byte, command.parameter),
               reply, timeout::kCommand);
  if (result != TransactResult::Replied) {
    CountFailure();
    presenter_.ShowLinkResult("", result);
    return;
  }
  loss_count_ = 0;
  if (!HasValidCheck(reply)) return;
  presenter_.ShowLinkResult("", result);
  DeviceFrame status{};
  if (IsValidReply(Transact(turn.link(), StatusQuery(device_id_), status, timeout::kPoll),
                   status)) {
    presenter_.HideSourceIndicators();
    presenter_.ShowStatus(ParseStatusReply(status), timer_running_);
  }
}

// The identity and the status query each take a turn of their own, so that a command the
// operator is waiting for goes out between them.
void LinkSession::PollCycle(std::stop_token stop) {
  bool status_next = false;
  {
    const LineLease turn = owner_.TakeTurn(stop);
    if (!turn) return;
    status_next = PollIdentity(turn);
  }
  if (status_next) {
    const LineLease turn = owner_.TakeTurn(stop);
    if (!turn) return;
    PollStatus(turn);
  }
  clock_.SleepFor(kPollSleepMs, stop);
}

bool LinkSession::PollIdentity(const LineLease& turn) {
  DeviceFrame reply{};
  const TransactResult result =
      Transact(turn.link(), IdentityQuery(device_id_), reply, timeout::kPoll);
  if (result != TransactResult::Replied) {
    CountFailure();
    if (loss_count_ >= kLinkLostAfter) {
      link_up_ = false;
      presenter_.StopBlinking();
      presenter_.ShowLinkText(link_texts::kLinkLost);
    }
    return false;
  }
  if (loss_count_ >= kLinkLostAfter) {
    presenter_.ShowLinkResult(link_texts::kLinkBack, result);
    link_up_ = true;
  }
  loss_count_ = 0;
  if (!HasValidCheck(reply)) return false;
  presenter_.ShowIdentity(ParseIdentityReply(reply));
  return true;
}

void LinkSession::PollStatus(const LineLease& turn) {
  DeviceFrame status{};
  if (IsValidReply(Transact(turn.link(), StatusQuery(device_id_), status, timeout::kPoll),
                   status)) {
    presenter_.ShowStatus(ParseStatusReply(status), timer_running_);
  }
}

// The blinker keeps off while the line is held, as the other workers do, but never uses it.
void LinkSession::BlinkCycle(std::stop_token stop) {
  if (!owner_.WaitWhileHeld(stop)) return;
  presenter_.Blink(clock_, stop);
  clock_.SleepFor(kBlinkOffMs, stop);
}

}  // namespace tarvik
