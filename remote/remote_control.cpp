#include "remote/remote_control.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

#include "app/link_texts.h"
#include "app/main_window_ids.h"

namespace tarvik::remote {

namespace {

namespace ids = main_window;

// Indexed by SourceCode; code 3 is no source and has no button.
constexpr std::array<ControlId, kSourceCodes> kSourceButtons{
    ids::kV1Button,  ids::kV2Button,  ids::kDpButton,   0,
    ids::kVgaButton, ids::kDviButton, ids::kHdmiButton, ids::kSdiButton,
};
constexpr std::array kMosaicButtons{ids::kMode0Button, ids::kMode1Button, ids::kMode2Button};

std::string English(const Bilingual& text) {
  return std::string(text.In(Language::English));
}

std::string FrameText(const DeviceFrame& frame) {
  std::string text;
  for (std::uint8_t byte : frame) {
    char hex[4];
    std::snprintf(hex, sizeof hex, text.empty() ? "%02x" : " %02x", byte);
    text += hex;
  }
  return text;
}

Reply LineHeld(LineHolder holder) {
  const std::string name(HolderName(holder));
  Reply reply = Reply::Error(409, "line-held", "the line is held by the " + name);
  reply.detail["held_by"] = name;
  return reply;
}

Reply LinkDown(std::string message) {
  return Reply::Error(503, "link-down", std::move(message));
}

}  // namespace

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

Control::Control(LinkSession& session, ControlPanel& panel, Host& host, Clock& clock)
    : session_(session), panel_(panel), host_(host), clock_(clock) {}

Control::~Control() {
  StopWatching();
}

void Control::OnCommandEnded(std::function<void(const Call&, const Reply&)> listener) {
  ended_ = std::move(listener);
}

void Control::Finish(const Call& call, const Reply& reply, const ReplyDone& done) {
  if (call.verb != Verb::State && ended_) ended_(call, reply);
  done(reply);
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
    case Verb::Connect:
      host_.Connect(finish);
      return;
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
    case Verb::Source:
    case Verb::Effect:
    case Verb::Brightness:
    case Verb::MosaicMode:
      RunPress(call, std::move(done));
      return;
  }
}

std::optional<Reply> Control::LineRefusal() const {
  const std::optional<LineHolder> holder = session_.LineHolderNow();
  // The link's own holds last a moment (a disconnect, a reconnect): the command waits for them.
  if (holder && *holder != LineHolder::Link) return LineHeld(*holder);
  // Between the Start button and the scheduler's first hold.
  if (session_.timer_running()) return LineHeld(LineHolder::Timer);
  if (session_.Connecting()) return LinkDown("the program is connecting to the device");
  if (!session_.WorkersRunning()) return LinkDown("not connected");
  if (!session_.link_up())
    return LinkDown("the link is lost: " + session_.presenter().StatusText());
  return std::nullopt;
}

PanelPress Control::Press(const Call& call) {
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
    default:
      return {};
  }
}

void Control::RunPress(const Call& call, ReplyDone done) {
  if (std::optional<Reply> refusal = LineRefusal()) {
    Finish(call, *refusal, done);
    return;
  }
  // The panel greys POP out while the PIP window has no source; a remote press is held to it.
  if (call.verb == Verb::Effect && call.effect == DisplayMode::POP &&
      session_.panel_state().pip_active && !session_.panel_state().pop_offered) {
    Reply reply = Reply::Error(422, "refused", "POP is offered once the PIP window has a source");
    reply.detail["rule"] = "mode-interlock";
    Finish(call, reply, done);
    return;
  }
  PanelPress press = Press(call);
  if (press.kind == PanelPress::Kind::Refused) {
    Reply reply = Reply::Error(422, "refused", std::string(press.text));
    reply.detail["rule"] = std::string(press.rule);
    Finish(call, reply, done);
    return;
  }
  if (press.kind == PanelPress::Kind::Ignored) {
    // The panel takes no press while the link is down.
    Finish(call, LinkDown("not connected"), done);
    return;
  }
  Receipt receipt = std::move(press.receipt);
  {
    std::lock_guard lock(mutex_);
    waiting_.push_back({receipt, clock_.NowMilliseconds() + kTakeDeadlineMs});
  }
  command_waiting_.Notify();
  // Outside the lock: a receipt settled meanwhile runs this at once, on this thread.
  receipt->OnSettled([this, call, done, receipt](const CommandReceipt::Result& result) {
    {
      std::lock_guard lock(mutex_);
      std::erase_if(waiting_, [&receipt](const Waiting& w) { return w.receipt == receipt; });
    }
    std::optional<LineHolder> holder = session_.LineHolderNow();
    if (!holder && session_.timer_running()) holder = LineHolder::Timer;
    Finish(call, ReplyOfOutcome(result, holder), done);
  });
}

void Control::TakeBackOverdue() {
  const std::int64_t now = clock_.NowMilliseconds();
  const std::optional<LineHolder> holder = session_.LineHolderNow();
  // A dialog or the timer took the line: what waits in the slot would go out when it ends,
  // long after its caller gave up. The timer stops the workers before it holds the line.
  const bool taken = (holder && *holder != LineHolder::Link) || session_.timer_running();
  std::vector<Receipt> overdue;
  {
    std::lock_guard lock(mutex_);
    for (const Waiting& w : waiting_) {
      if (taken || now >= w.deadline_ms) overdue.push_back(w.receipt);
    }
  }
  for (const Receipt& receipt : overdue)
    session_.pending().Withdraw(receipt);
}

void Control::StartWatching() {
  if (watcher_.joinable()) return;
  watcher_ = std::jthread([this](std::stop_token stop) {
    std::uint64_t seen = command_waiting_.Count();
    while (!stop.stop_requested()) {
      bool none;
      {
        std::lock_guard lock(mutex_);
        none = waiting_.empty();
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
  watcher_.request_stop();
  watcher_.join();
  watcher_ = {};
}

}  // namespace tarvik::remote
