#include "remote/remote_control.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

#include "app/line_holder_texts.h"
#include "app/link_texts.h"
#include "app/main_window_ids.h"
#include "remote/capabilities.h"
#include "remote/connect_flags.h"
#include "remote/port_json.h"

namespace tarvik::remote {

namespace {

namespace ids = main_window;

// Indexed by SourceCode; code 3 is no source and has no button.
constexpr std::array<ControlId, kSourceCodes> kSourceButtons{
    ids::kV1Button,  ids::kV2Button,  ids::kDpButton,   0,
    ids::kVgaButton, ids::kDviButton, ids::kHdmiButton, ids::kSdiButton,
};
// Indexed by the mosaic mode, 0 to 2; Press looks it up with at(), which throws for a number
// outside that.
constexpr std::array kMosaicButtons{ids::kMode0Button, ids::kMode1Button, ids::kMode2Button};

std::string English(const Bilingual& text) {
  return std::string(text.In(Language::English));
}

// Lowercase hex, two digits a byte with single spaces between: the bytes 0x0a and 0xff give "0a
// ff".
std::string FrameText(const DeviceFrame& frame) {
  std::string text;
  for (std::uint8_t byte : frame) {
    // Room for a space, two digits and the terminating zero.
    char hex[4];
    std::snprintf(hex, sizeof hex, text.empty() ? "%02x" : " %02x", byte);
    text += hex;
  }
  return text;
}

Reply LinkDown(std::string message) {
  return Reply::Error(503, "link-down", std::move(message));
}

Reply QueueFull() {
  Reply reply = Reply::Error(503, "queue-full", "too many commands are waiting: send it again");
  reply.retry_after_s = 1;
  return reply;
}

// Who keeps a command off the line, for its answer: the timer holds nothing yet between the
// Start button and its first hold.
std::optional<LineHolder> HolderToTell(LinkSession& session) {
  std::optional<LineHolder> holder = session.LineHolderNow();
  if ((!holder || *holder == LineHolder::Link) && session.timer_running())
    holder = LineHolder::Timer;
  return holder;
}

}  // namespace

Reply LineHeld(LineHolder holder, std::string_view place) {
  Reply reply = Reply::Error(
      409, "line-held", "the line is held by " + LineHolderText(holder, place, Language::English));
  reply.detail["held_by"] = std::string(HolderName(holder));
  if (!place.empty()) {
    reply.detail["held_at"] = std::string(place);
    reply.detail["holder_en"] = LineHolderText(holder, place, Language::English);
    reply.detail["holder_zh"] = LineHolderText(holder, place, Language::Chinese);
    reply.detail["message_en"] = LineHeldText(holder, Language::English, place);
    reply.detail["message_zh"] = LineHeldText(holder, Language::Chinese, place);
  }
  return reply;
}

std::optional<Reply> LineRefusal(LinkSession& session) {
  // The link's own holds last a moment (a disconnect, a reconnect): nothing waits for them.
  if (const std::optional<LineHolder> holder = session.LineHolderNow();
      holder && *holder != LineHolder::Link) {
    return LineHeld(*holder, session.HolderPlace());
  }
  if (session.Connecting()) {
    return Reply::Error(409, "connecting", "a connect sequence is under way");
  }
  return std::nullopt;
}

// The holder matters only for a withdrawn command: one other than the link explains the withdrawal
// as 409 line-held, while none, or the link itself, gives 504 not-sent.
Reply ReplyOfOutcome(const CommandReceipt::Result& result, std::optional<LineHolder> holder) {
  switch (result.outcome) {
    case CommandOutcome::Answered: {
      Reply reply;
      reply.message = "the device answered";
      reply.detail["reply"] = FrameText(result.reply);
      return reply;
    }
    case CommandOutcome::Busy: {
      Reply reply = Reply::Error(503, "device-busy", English(link_texts::kDeviceBusy));
      reply.retry_after_s = 1;
      reply.detail["reply"] = FrameText(result.reply);
      return reply;
    }
    case CommandOutcome::NoReply:
      return Reply::Error(504, "no-reply", "the device did not answer");
    case CommandOutcome::Superseded:
      return Reply::Error(409, "superseded",
                          "a later command took this one's place before it was sent");
    case CommandOutcome::Withdrawn:
      if (holder && *holder != LineHolder::Link) return LineHeld(*holder);
      return Reply::Error(504, "not-sent", "the line stayed busy: the command was not sent");
    case CommandOutcome::LinkDown:
      break;
  }
  return LinkDown("the link ended before the command was sent");
}

// Only references are kept, so the session, panel, host and clock must outlive this object. The
// watcher is not started here.
Control::Control(LinkSession& session, ControlPanel& panel, Host& host, Clock& clock)
    : session_(session), panel_(panel), host_(host), clock_(clock) {}

// The watcher's loop uses this object's members, so it is joined before they go.
Control::~Control() {
  StopWatching();
}

void Control::OnCommandEnded(std::function<void(const Call&, const Reply&)> listener) {
  ended_ = std::move(listener);
}

void Control::Finish(const Call& call, Reply reply, const ReplyDone& done) {
  if (!call.id.empty()) reply.detail["id"] = call.id;
  // Reads of the state are no commands: nobody else is told of them.
  const bool read = call.verb == Verb::State || call.verb == Verb::Capabilities;
  if (!read && ended_) ended_(call, reply);
  done(std::move(reply));
}

void Control::Run(const Call& call, ReplyDone done) {
  const auto finish = [this, call, done](Reply reply) { Finish(call, reply, done); };
  switch (call.verb) {
    case Verb::State: {
      Reply reply;
      reply.detail = StateJson(CurrentState());
      finish(reply);
      return;
    }
    case Verb::Capabilities: {
      Reply reply;
      reply.detail = CapabilitiesJson(CurrentState());
      finish(reply);
      return;
    }
    case Verb::Connect:
      host_.Connect(call.port, finish);
      return;
    case Verb::DeviceId: {
      // As the Device_ID group, which a dialog's hold or the connecting box keeps out of reach.
      if (std::optional<Reply> refusal = LineRefusal(session_)) return finish(*refusal);
      panel_.ChooseDeviceId(call.number);
      Reply reply;
      reply.detail["device_id"] = call.number;
      finish(reply);
      return;
    }
    case Verb::ConnectFlags:
      host_.ReadConnectFlags(finish);
      return;
    case Verb::ConnectFlagsKeep: {
      auto change = ParseConnectFlags(call.fields);
      if (auto* reply = std::get_if<Reply>(&change)) return finish(*reply);
      host_.KeepConnectFlags(std::get<ConnectFlagsChange>(change), finish);
      return;
    }
    case Verb::Disconnect:
      host_.Disconnect(finish);
      return;
    case Verb::TimerStart:
      host_.StartTimer(call.kinds, finish);
      return;
    case Verb::TimerStop:
      host_.StopTimer(finish);
      return;
    case Verb::LayoutList:
      host_.ListLayouts(finish);
      return;
    case Verb::LayoutSave:
    case Verb::LayoutRecall:
      host_.StartLayoutJob(call.verb == Verb::LayoutSave ? LayoutJob::Save : LayoutJob::Recall,
                           call.layout, finish);
      return;
    case Verb::LayoutCancel:
      host_.CancelLayoutJob(finish);
      return;
    case Verb::LayoutCompare:
    case Verb::LayoutDelete:
    case Verb::LayoutDownload:
    case Verb::LayoutUpload:
      host_.RunLayouts(call.verb, call.layout, call.fields, finish);
      return;
    case Verb::PlanList:
      host_.ListPlans(finish);
      return;
    case Verb::PortList: {
      // The same in both programs: what the system has, read now.
      Reply reply;
      reply.detail = PortsJson(ListSerialPorts());
      finish(reply);
      return;
    }
    case Verb::PlanAdd:
    case Verb::PlanModify:
    case Verb::PlanDelete: {
      PlanEdit edit;
      edit.op = call.verb == Verb::PlanAdd      ? PlanEdit::Op::Add
                : call.verb == Verb::PlanModify ? PlanEdit::Op::Modify
                                                : PlanEdit::Op::Delete;
      edit.kind = call.plan_kind;
      edit.key = call.plan_key;
      edit.plan = call.fields;
      host_.EditPlans(std::move(edit), finish);
      return;
    }
    case Verb::MosaicRead:
    case Verb::MosaicSet:
    case Verb::MosaicSave:
    case Verb::MosaicFile:
    case Verb::MosaicRelease:
    case Verb::MosaicSwitch:
    case Verb::SpliceCalculate:
      host_.RunMosaic(call, finish);
      return;
    case Verb::MosaicHold:
      host_.RunMosaic(call, std::move(done));
      return;
    case Verb::FastMosaicTexts:
    case Verb::FastMosaicHold:
      // Words asked for, and a lease the page renews its lease every few seconds: no news for the
      // events, and the hold's answer is that page's alone.
      host_.RunFastMosaic(call, std::move(done));
      return;
    case Verb::FastMosaicRelease:
    case Verb::FastMosaicDetect:
    case Verb::FastMosaicMode:
    case Verb::FastMosaicSet:
      host_.RunFastMosaic(call, finish);
      return;
    case Verb::Source:
    case Verb::Effect:
    case Verb::Brightness:
    case Verb::MosaicMode:
    case Verb::SetId:
      Enqueue(call, std::move(done));
      return;
  }
}

std::optional<Reply> Control::PressRefusal(Verb verb) {
  if (std::optional<Reply> refusal = LineRefusal(session_)) return refusal;
  // A port never opened is the panel's own refusal of Set ID, with its notice's text.
  if (verb == Verb::SetId && !session_.port_opened()) return std::nullopt;
  if (!session_.WorkersRunning()) return LinkDown("not connected");
  // Set ID is what brings back a device that no longer answers to the id in use.
  if (verb == Verb::SetId) return std::nullopt;
  if (!session_.link_up())
    return LinkDown("the link is lost: " + session_.presenter().StatusText());
  return std::nullopt;
}

PanelPress Control::PressOnPanel(const Call& call) {
  switch (call.verb) {
    case Verb::Source:
      return panel_.OnSourceButton(kSourceButtons[static_cast<std::size_t>(call.source)]);
    case Verb::Effect:
      switch (call.effect) {
        case DisplayMode::Cut:
          return panel_.OnCut();
        case DisplayMode::Fade:
          return panel_.OnFade();
        case DisplayMode::PIP:
          return panel_.OnPip();
        case DisplayMode::POP:
          return panel_.OnPop();
        case DisplayMode::Text:
          return panel_.OnText();
      }
      return {};
    case Verb::Brightness:
      return panel_.OnBrightnessSelected(call.number);
    case Verb::MosaicMode:
      return panel_.OnMosaicButton(kMosaicButtons.at(static_cast<std::size_t>(call.number)));
    case Verb::SetId:
      return panel_.OnSetIdConfirmed();
    default:
      return {};
  }
}

void Control::Enqueue(const Call& call, ReplyDone done) {
  std::optional<Press> replaced;
  Receipt replaced_in_slot;
  bool full = false;
  {
    std::lock_guard lock(mutex_);
    // Only the last one waiting: a level replaced across a source would change the cue's order.
    if (!queue_.empty() && queue_.back().call.verb == call.verb) {
      replaced = std::move(queue_.back());
      queue_.pop_back();
    } else if (queue_.empty() && on_way_ && on_way_->receipt && on_way_->call.verb == call.verb) {
      replaced_in_slot = on_way_->receipt;
    }
    full = queue_.size() >= kQueueLength;
    if (!full) queue_.push_back({call, done, clock_.NowMilliseconds() + kTakeDeadlineMs, {}});
  }
  if (full) {
    Finish(call, QueueFull(), done);
    return;
  }
  if (replaced) {
    Finish(replaced->call, ReplyOfOutcome({CommandOutcome::Superseded, {}}, std::nullopt),
           replaced->done);
  }
  // Not taken by the command sender yet: it was not sent, and its end lets the next one go.
  if (replaced_in_slot) session_.pending().Withdraw(replaced_in_slot, CommandOutcome::Superseded);
  command_waiting_.Notify();
  SendNext();
}

void Control::SendNext() {
  for (;;) {
    Call call;
    ReplyDone done;
    {
      std::lock_guard lock(mutex_);
      if (on_way_ || queue_.empty()) return;
      // A press of the window's waits in the slot: one from afar does not replace it.
      if (session_.pending().Peek()) return;
      on_way_ = std::move(queue_.front());
      queue_.pop_front();
      call = on_way_->call;
      done = on_way_->done;
    }
    // The panel's rules judge it now, after the press before it has ended.
    std::optional<Reply> refusal = PressRefusal(call.verb);
    PanelPress press;
    if (!refusal) press = PressOnPanel(call);
    if (!refusal && press.kind == PanelPress::Kind::Refused) {
      refusal = Reply::Error(422, "refused", std::string(press.text));
      refusal->detail["rule"] = std::string(press.rule);
    } else if (!refusal && press.kind == PanelPress::Kind::Ignored) {
      // The panel takes no press while the link is down.
      refusal = LinkDown("not connected");
    }
    if (refusal) {
      {
        std::lock_guard lock(mutex_);
        on_way_.reset();
      }
      Finish(call, *refusal, done);
      continue;
    }
    const Receipt receipt = std::move(press.receipt);
    {
      std::lock_guard lock(mutex_);
      on_way_->receipt = receipt;
    }
    // Outside the lock: a receipt settled meanwhile runs these at once, on this thread. The
    // answer goes as soon as the device took the command; the next press waits for the end of
    // its turn, so that the panel's rules judge it on the status that showed this one's effect.
    receipt->OnSettled([this, call, done](const CommandReceipt::Result& result) {
      Reply reply = ReplyOfOutcome(result, HolderToTell(session_));
      // What the device took, named as the call named it: its "source", "effect", "level" or
      // "mode".
      if (result.outcome == CommandOutcome::Answered) {
        nlohmann::json applied = CallFields(call);
        applied.erase("verb");
        reply.detail.update(applied);
      }
      Finish(call, reply, done);
    });
    receipt->OnTurnEnded([this, receipt] {
      {
        std::lock_guard lock(mutex_);
        if (on_way_ && on_way_->receipt == receipt) on_way_.reset();
      }
      SendNext();
    });
    return;
  }
}

std::size_t Control::Waiting() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

void Control::TakeBackOverdue() {
  const std::int64_t now = clock_.NowMilliseconds();
  const std::optional<LineHolder> holder = HolderToTell(session_);
  // A dialog or the timer took the line: what waits would go out when it ends, long after its
  // caller gave up. The timer stops the workers before it holds the line.
  const bool taken = holder && *holder != LineHolder::Link;
  std::vector<Press> overdue;
  Receipt in_slot;
  {
    std::lock_guard lock(mutex_);
    for (auto press = queue_.begin(); press != queue_.end();) {
      if (taken || now >= press->deadline_ms) {
        overdue.push_back(std::move(*press));
        press = queue_.erase(press);
      } else {
        ++press;
      }
    }
    if (on_way_ && on_way_->receipt && (taken || now >= on_way_->deadline_ms)) {
      in_slot = on_way_->receipt;
    }
  }
  for (const Press& press : overdue)
    Finish(press.call, ReplyOfOutcome({CommandOutcome::Withdrawn, {}}, holder), press.done);
  // Only while it is still in the slot: one the command sender has is on the wire.
  if (in_slot) session_.pending().Withdraw(in_slot);
  SendNext();
}

void Control::StartWatching() {
  if (watcher_.joinable()) return;
  watcher_ = std::jthread([this](std::stop_token stop) {
    std::uint64_t seen = command_waiting_.Count();
    while (!stop.stop_requested()) {
      bool none;
      {
        std::lock_guard lock(mutex_);
        none = queue_.empty() && !on_way_;
      }
      if (none) {
        // Nothing to take back: asleep until a command waits.
        seen = command_waiting_.WaitPast(seen, clock_, kIdleWatchMs, stop);
        continue;
      }
      clock_.SleepFor(kWatchStepMs, stop);
      seen = command_waiting_.Count();
      TakeBackOverdue();
    }
  });
}

void Control::StopWatching() {
  if (!watcher_.joinable()) return;
  // Both sleeps in the loop take the stop token; without it the join could last as long as the
  // idle sleep of an hour.
  watcher_.request_stop();
  watcher_.join();
  watcher_ = {};
}

}  // namespace tarvik::remote
