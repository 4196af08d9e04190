#include "app/link_session.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include "app/line_holder_texts.h"
#include "app/link_texts.h"
#include "link/commands.h"
#include "link/device_reports.h"

namespace tarvik {
namespace {

constexpr std::int64_t kPollSleepMs = 1000;
constexpr std::int64_t kBlinkOffMs = 500;
// A holder's line that hung up is tried as often as the poller tries the workers' one, and for
// no longer than the workers' longest exchange, a command: the holder's exchange then fails as
// any other, and its next one tries again.
constexpr std::int64_t kReopenPauseMs = kPollSleepMs;
constexpr std::int64_t kBringBackWaitMs = timeout::kCommand;

constexpr std::uint8_t kLossCountLimit = 255;

constexpr std::uint8_t kIdentityKind = command::kIdentityQuery;
constexpr std::uint8_t kStatusKind = command::kStatusQuery;

// A valid reply of the kind asked for that reports something: a reply of another kind answers
// some other request, and a busy device reports nothing.
bool IsReport(TransactResult result, const DeviceFrame& reply, std::uint8_t kind) {
  return IsValidReply(result, reply) && reply[2] == kind && !IsBusyReply(reply);
}

// A lease the connect sequence did not get: another holder has the line, or a stop came.
ConnectOutcome EmptyLeaseOutcome(const LineLease& lease) {
  return lease.held_by() ? ConnectOutcome::LineHeld : ConnectOutcome::Stopped;
}

}  // namespace

LinkSession::LinkSession(SerialLine& port, Clock& clock, ControlView& view,
                         const LanguageFlag& language)
    : clock_(clock),
      language_(language),
      owner_(port, clock, device_id_, this),
      presenter_(view, language) {
  owner_.OnChange([this] {
    presenter_.changes().Notify();
    if (holder_changed_) holder_changed_();
  });
}

LinkSession::~LinkSession() {
  Shutdown();
}

bool LinkSession::StartConnect(std::string port_name,
                               std::function<void(ConnectOutcome)> finished) {
  {
    std::lock_guard lock(connect_mutex_);
    if (connecting_) return false;
    connecting_ = true;
    // The previous worker has passed its callback; all that is left of it is its return.
    if (connect_worker_.joinable()) connect_worker_.join();
    connect_worker_ = std::jthread(
        [this, name = std::move(port_name), finished = std::move(finished)](std::stop_token stop) {
          const ConnectOutcome outcome = RunConnectSequence(name, stop);
          // Ended before whoever is told acts on the end: it sees no sequence under way.
          {
            std::lock_guard ended(connect_mutex_);
            connecting_ = false;
          }
          connect_ended_.notify_all();
          presenter_.changes().Notify();
          if (finished) finished(outcome);
        });
  }
  presenter_.changes().Notify();
  return true;
}

void LinkSession::WaitForConnect() {
  std::unique_lock lock(connect_mutex_);
  connect_ended_.wait(lock, [this] { return !connecting_; });
}

std::string LinkSession::PortName() const {
  std::lock_guard lock(port_name_mutex_);
  return port_name_;
}

LineLease LinkSession::ClaimLine(LineHolder holder, std::string place) {
  std::unique_lock placing(place_mutex_);
  // Named before the hold is granted: whoever the change wakes reads it with the holder.
  const auto before = std::pair{placed_holder_, place_};
  if (Exchanges(holder)) std::tie(placed_holder_, place_) = std::pair{holder, std::move(place)};
  placing.unlock();
  LineLease lease = owner_.Claim(holder);
  if (!lease) {
    placing.lock();
    std::tie(placed_holder_, place_) = before;
  }
  if (lease && Exchanges(holder)) WithdrawWaitingCommand();
  return lease;
}

std::string LinkSession::HolderPlace() const {
  const std::optional<LineHolder> holder = owner_.Holder();
  std::lock_guard lock(place_mutex_);
  return holder == placed_holder_ ? place_ : std::string();
}

void LinkSession::WithdrawWaitingCommand() {
  if (const Receipt waiting = pending_.Take()) waiting->Settle({CommandOutcome::Withdrawn, {}});
}

LineLease LinkSession::TakeLine(LineHolder holder) {
  LineLease lease = ClaimLine(holder);
  lease.Ready();
  return lease;
}

std::optional<LineHolder> LinkSession::Disconnect() {
  // Decided first: a job or a dialog that has the line keeps it, and its port stays open.
  LineLease held = owner_.Claim(LineHolder::Link);
  if (!held) return held.held_by();
  // The workers wait for the hold from now on; the exchange one of them is in is cut short.
  StopWorkers();
  held.Ready();
  // A command nobody will send now.
  pending_.Clear();
  presenter_.EnablePanelControls(false);
  held.line().Close();
  held.Release();
  presenter_.ShowConnected(false);
  return std::nullopt;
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
  // Whoever else still holds the line closes it as it ends.
  if (const LineLease held = owner_.Hold()) held.line().Close();
}

void LinkSession::StartWorkers() {
  std::lock_guard lock(workers_mutex_);
  if (!workers_.empty()) return;
  std::vector<void (LinkSession::*)(std::stop_token)> cycles{
      &LinkSession::SenderCycle, &LinkSession::AnswerCycle, &LinkSession::PollCycle};
  if (blinking_) cycles.push_back(&LinkSession::BlinkCycle);
  for (auto cycle : cycles) {
    workers_.emplace_back([this, cycle](std::stop_token stop) {
      while (!stop.stop_requested())
        (this->*cycle)(stop);
    });
  }
  presenter_.changes().Notify();
}

void LinkSession::StopWorkers() {
  std::lock_guard lock(workers_mutex_);
  if (workers_.empty()) return;
  for (auto& worker : workers_)
    worker.request_stop();
  // A worker waiting for its turn or for a hold to end waits with its stop token, which wakes it.
  workers_.clear();  // joins
  presenter_.changes().Notify();
}

bool LinkSession::WorkersRunning() const {
  std::lock_guard lock(workers_mutex_);
  return !workers_.empty();
}

ConnectOutcome LinkSession::RunConnectSequence(std::string_view port_name, std::stop_token stop) {
  using namespace link_texts;
  {
    const LineLease held = owner_.Hold();
    if (!held) {
      presenter_.ShowLinkResult(LineHeldText(*held.held_by(), language_, HolderPlace()),
                                TransactResult::Replied);
      return ConnectOutcome::LineHeld;
    }
    {
      std::lock_guard name_lock(port_name_mutex_);
      port_name_ = port_name;
    }
    presenter_.changes().Notify();
    if (held.line().Open(port_name) != 1) {
      presenter_.ShowOpenFailure(held.line().open_failure());
      return ConnectOutcome::OpenFailed;
    }
    presenter_.ShowLinkText(kOpenPortSucceeded);
    if (held.line().Configure() != 1) return ConnectOutcome::ConfigureFailed;
  }
  // No worker runs yet: a hold per exchange keeps the line as one hold for all would.
  const ConnectOutcome outcome = GreetDevice([this] { return owner_.Hold(); }, stop);
  if (outcome == ConnectOutcome::Connected) {
    presenter_.EnablePanelControls(true);
    port_opened_ = true;
    presenter_.ShowConnected(true);
  }
  if (outcome == ConnectOutcome::Stopped ||
      (outcome == ConnectOutcome::Connected && stop.stop_requested())) {
    owner_.Hold().line().Close();
    SetLinkUp(false);
    return ConnectOutcome::Stopped;
  }
  if (outcome == ConnectOutcome::Connected) {
    // Left from before the connect; a press during a connect after a hang-up is the operator's
    // latest and stays.
    pending_.Clear();
    // Started without a hold: StopWorkers may be joining workers that wait for it to end.
    StartWorkers();
  }
  return outcome;
}

ConnectOutcome LinkSession::GreetDevice(const std::function<LineLease()>& lease,
                                        std::stop_token stop) {
  using namespace link_texts;
  DeviceFrame reply{};
  {
    const LineLease line = lease();
    if (!line) return EmptyLeaseOutcome(line);
    // The device may not know the handshake; whatever it answers, the identity query decides.
    Transact(line.link(), HandshakeCommand(device_id_), reply, timeout::kHandshake, stop);
    if (stop.stop_requested()) return ConnectOutcome::Stopped;
  }
  {
    const LineLease line = lease();
    if (!line) return EmptyLeaseOutcome(line);
    const TransactResult identity =
        Transact(line.link(), IdentityQuery(device_id_), reply, timeout::kConnectIdentity, stop);
    if (stop.stop_requested()) return ConnectOutcome::Stopped;
    if (!IsReport(identity, reply, kIdentityKind)) {
      line.line().Close();
      presenter_.ShowLinkText(kEquipmentFailed);
      return ConnectOutcome::NoIdentity;
    }
    presenter_.ShowLinkText(kEquipmentNormal);
    presenter_.HideSourceIndicators();
    presenter_.ShowIdentity(ParseIdentityReply(reply));
    SetLinkUp(true);
    // A count left from a link lost before would declare this one lost at its first failure.
    loss_count_ = 0;
  }
  const LineLease line = lease();
  if (!line) return EmptyLeaseOutcome(line);
  const TransactResult status =
      Transact(line.link(), StatusQuery(device_id_), reply, timeout::kConnectStatus, stop);
  if (stop.stop_requested()) return ConnectOutcome::Stopped;
  if (!IsReport(status, reply, kStatusKind)) {
    presenter_.ShowLinkText(kConnectStatusFailed);
    // Connect stays enabled, and a second Connect has to be able to open the port again; and a
    // closed port is no link, for the timer least of all.
    line.line().Close();
    SetLinkUp(false);
    return ConnectOutcome::NoStatus;
  }
  presenter_.ShowStatus(ParseStatusReply(reply), timer_running());
  return ConnectOutcome::Connected;
}

bool LinkSession::Reconnect(LineLease line, const std::function<LineLease()>& lease,
                            std::stop_token stop) {
  const bool opened = ReopenLine(line);
  line.Release();
  if (!opened) return false;
  const ConnectOutcome outcome = GreetDevice(lease, stop);
  // Its failure texts would hide that the link is still lost and the line tried again.
  if (outcome == ConnectOutcome::NoIdentity || outcome == ConnectOutcome::NoStatus) {
    DeclareLinkLost();
  }
  return outcome == ConnectOutcome::Connected;
}

bool LinkSession::LineDown() {
  const LineLease held = owner_.Within();
  return !held.line().IsOpen() || held.line().HungUp();
}

bool LinkSession::BringBack(std::stop_token stop) {
  const std::int64_t until_ms = clock_.NowMilliseconds() + kBringBackWaitMs;
  for (;;) {
    LineLease held = owner_.Within();
    CloseIfHungUp(held);
    if (held.line().IsOpen()) return !stop.stop_requested();
    if (Reconnect(
            std::move(held), [this] { return owner_.Within(); }, stop))
      return true;
    if (!clock_.SleepFor(kReopenPauseMs, stop) || clock_.NowMilliseconds() >= until_ms) {
      return false;
    }
  }
}

bool LinkSession::ReopenLine(const LineLease& turn) {
  // Quietly while it fails: the status line goes on saying that the link is lost.
  if (turn.line().Reopen() != 1) return false;
  presenter_.ShowLinkText(link_texts::kOpenPortSucceeded);
  return turn.line().Configure() == 1;
}

void LinkSession::CountFailure() {
  if (loss_count_ < kLossCountLimit) ++loss_count_;
}

void LinkSession::SetLinkUp(bool up) {
  if (link_up_.exchange(up) != up) presenter_.changes().Notify();
}

void LinkSession::DeclareLinkLost() {
  SetLinkUp(false);
  presenter_.StopBlinking();
  presenter_.ShowLinkText(link_texts::kLinkLost);
}

void LinkSession::CloseIfHungUp(const LineLease& turn) {
  if (!turn.line().HungUp()) return;
  turn.line().Close();
  loss_count_ = std::max(loss_count_, kLinkLostAfter);
  DeclareLinkLost();
}

void LinkSession::SenderCycle(std::stop_token stop) {
  // No pause between two commands: one stored meanwhile goes out as soon as the line is free.
  if (!pending_.Peek()) {
    pending_.WaitForCommand(stop);
    return;
  }
  Receipt command;
  CommandReceipt::Result result;
  {
    // The operator waits for this one: it goes before a poll that waits too.
    const LineLease turn = owner_.TakeTurn(stop, /*urgent=*/true);
    if (!turn) return;
    // Taken now, so that a command stored during the exchange is the next one sent.
    command = pending_.Take();
    if (!command) return;
    presenter_.EnablePanelControls(false);
    result = SendCommand(turn, command, stop);
    presenter_.EnablePanelControls(true);
    CloseIfHungUp(turn);
  }
  // Once the line is free, unless the answerer told it first: whoever learns the end (a remote
  // answer, its events) may take its time without holding up the next poll.
  command->Settle(result);
  presenter_.changes().Notify();
}

// The command and the status query that shows its effect, in one turn. The command's end is
// told the moment its reply is read, while the turn goes on with the status query: whoever waits
// for it (a remote client) has its answer half a second sooner, and the wire is the same.
CommandReceipt::Result LinkSession::SendCommand(const LineLease& turn, const Receipt& command,
                                                std::stop_token stop) {
  const PanelCommand sent = command->command();
  DeviceFrame reply{};
  CommandReceipt::Result ended;
  const TransactResult result =
      Transact(turn.link(), CommandFrame(device_id_, sent.command_byte, sent.parameter), reply,
               timeout::kCommand, stop, [&](const DeviceFrame& read) {
                 ended = OfCommandReply(sent, read);
                 {
                   std::lock_guard lock(answer_mutex_);
                   answer_ = Answer{command, ended};
                 }
                 answer_ready_.NotifyOne();
               });
  // The workers are ending (the timer takes the line, a disconnect): a reply in hand still
  // tells the command's end, and a frame on the wire was sent, whatever comes of it; neither is
  // the device's failure.
  if (stop.stop_requested() && result != TransactResult::Replied) {
    return {
        result == TransactResult::NotWritten ? CommandOutcome::LinkDown : CommandOutcome::NoReply,
        {}};
  }
  if (result != TransactResult::Replied) {
    CountFailure();
    presenter_.ShowLinkResult("", result);
    return {CommandOutcome::NoReply, {}};
  }
  if (ended.outcome != CommandOutcome::Answered) return ended;
  DeviceFrame status{};
  Transact(turn.link(), StatusQuery(device_id_), status, timeout::kPoll, stop,
           ShowStatusOnRead(/*hide_source_indicators=*/true));
  return ended;
}

CommandReceipt::Result LinkSession::OfCommandReply(const PanelCommand& sent,
                                                   const DeviceFrame& reply) {
  loss_count_ = 0;
  // A reply whose check byte is wrong may be anything: the command's fate is unknown.
  if (!HasValidCheck(reply)) return {CommandOutcome::NoReply, reply};
  if (IsBusyReply(reply)) {
    // The device did not take the command: nothing changed that a status could show.
    presenter_.ShowLinkText(link_texts::kDeviceBusy);
    return {CommandOutcome::Busy, reply};
  }
  presenter_.ShowLinkResult("", TransactResult::Replied);
  presenter_.ShowCommandTaken(sent.command_byte, sent.parameter);
  return {CommandOutcome::Answered, reply};
}

void LinkSession::AnswerCycle(std::stop_token stop) {
  std::optional<Answer> answer;
  {
    std::unique_lock lock(answer_mutex_);
    answer_ready_.Wait(lock, stop, [this] { return answer_.has_value(); });
    answer = std::exchange(answer_, std::nullopt);
  }
  if (answer) answer->receipt->SettleDuringTurn(answer->result);
}

// The identity and the status query each take a turn of their own, so that a command the
// operator is waiting for goes out between them.
void LinkSession::PollCycle(std::stop_token stop) {
  bool identified = false;
  {
    LineLease turn = owner_.TakeTurn(stop);
    if (!turn) return;
    if (!turn.line().IsOpen()) {
      // Only a line that hung up is closed while the workers run. A turn per exchange of the
      // greeting: a dialog or the notification area may take the line between them.
      Reconnect(
          std::move(turn), [this, stop] { return owner_.TakeTurn(stop); }, stop);
    } else {
      identified = PollIdentity(turn, stop);
      CloseIfHungUp(turn);
    }
  }
  if (identified) {
    const LineLease turn = owner_.TakeTurn(stop);
    if (!turn) return;
    PollStatus(turn, stop);
    CloseIfHungUp(turn);
  }
  clock_.SleepFor(kPollSleepMs, stop);
}

bool LinkSession::PollIdentity(const LineLease& turn, std::stop_token stop) {
  DeviceFrame reply{};
  const TransactResult result =
      Transact(turn.link(), IdentityQuery(device_id_), reply, timeout::kPoll, stop);
  if (stop.stop_requested()) return false;
  // A good reply of another kind answers some other request: the line is out of step.
  const bool answered =
      result == TransactResult::Replied && (!HasValidCheck(reply) || reply[2] == kIdentityKind);
  if (!answered) {
    CountFailure();
    if (loss_count_ >= kLinkLostAfter) DeclareLinkLost();
    return false;
  }
  if (loss_count_ >= kLinkLostAfter) {
    presenter_.ShowLinkResult(link_texts::kLinkBack, result);
    SetLinkUp(true);
  }
  loss_count_ = 0;
  if (!IsReport(result, reply, kIdentityKind)) return false;
  presenter_.ShowIdentity(ParseIdentityReply(reply));
  return true;
}

void LinkSession::PollStatus(const LineLease& turn, std::stop_token stop) {
  DeviceFrame status{};
  Transact(turn.link(), StatusQuery(device_id_), status, timeout::kPoll, stop,
           ShowStatusOnRead(/*hide_source_indicators=*/false));
}

// The status is shown the moment its reply is read, not after the pause that follows it on the
// line: the panel, the page and the events learn it 200 ms sooner, and the wire is the same.
ReplyRead LinkSession::ShowStatusOnRead(bool hide_source_indicators) {
  return [this, hide_source_indicators](const DeviceFrame& status) {
    if (!IsReport(TransactResult::Replied, status, kStatusKind)) return;
    if (hide_source_indicators) presenter_.HideSourceIndicators();
    presenter_.ShowStatus(ParseStatusReply(status), timer_running());
  };
}

// The blinker keeps off while the line is held, as the other workers do, but never uses it.
void LinkSession::BlinkCycle(std::stop_token stop) {
  if (!presenter_.WaitForBlinking(stop)) return;
  if (!owner_.WaitWhileHeld(stop)) return;
  presenter_.Blink(clock_, stop);
  clock_.SleepFor(kBlinkOffMs, stop);
}

}  // namespace tarvik
