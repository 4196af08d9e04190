/*
 * Runs the program without a window: it brings the link up, retries it, and carries out what
 * remote control asks. Start loads the settings, opens remote control, queues the first connect
 * and starts the retrying thread. Work that changes settings_ or remote_running_ afterwards goes
 * through the verbs_ queue, one task at a time, so neither has a lock. A connect ends on another
 * thread, which queues ConnectEnded; a failure there wakes Retry, which queues the next attempt
 * while want_link_ holds. Stop closes the queue first and then ends the parts in a fixed order.
 */
#include "programs/headless/headless_service.h"

#include <utility>

#include "app/settings_texts.h"
#include "link/serial_port_list.h"
#include "programs/connection_verbs.h"
#include "programs/headless/settings_file_note.h"
#include "programs/page_texts.h"
#include "programs/plan_verbs.h"
#include "programs/remote_verbs.h"
#include "remote/connect_flags.h"
#include "remote/remote_token.h"

namespace tarvik {

using remote::Reply;
using remote::ReplyDone;

namespace {

// How long the retrying thread sleeps while the link is up or not wanted; a change wakes it.
constexpr std::int64_t kWatchIdleMs = 3'600'000;

// The address comes from the settings but the ports from the running service, so call it once
// StartRemote has succeeded.
std::string RemoteWhere(const remote::Service& service, const remote::Settings& settings) {
  std::string text = "remote control on http://" + settings.address + ":" +
                     std::to_string(service.HttpPort()) + "/";
  if (service.OscPort() != 0) text += ", OSC on UDP port " + std::to_string(service.OscPort());
  return text;
}

// A text field of an event; empty when it is null or missing.
std::string TextOf(const nlohmann::json& event, const char* key) {
  const auto found = event.find(key);
  return found != event.end() && found->is_string() ? found->get<std::string>() : std::string();
}

bool FlagOf(const nlohmann::json& event, const char* key) {
  const auto found = event.find(key);
  return found != event.end() && found->is_boolean() && found->get<bool>();
}

}  // namespace

// Members are built in the header's declaration order. The callbacks given to remote_ and layouts_
// use log_ and remote_, which must therefore stay declared before them.
HeadlessService::HeadlessService(Options options, Clock& clock)
    : options_(std::move(options)),
      clock_(clock),
      log_(options_.log, clock),
      port_(clock, options_.trace),
      profile_(options_.settings_file, PrivateProfile::MissingFolders::kMake),
      session_(port_, clock, view_, language_),
      panel_(LinksOf(session_), view_, language_),
      plans_(profile_, clock),
      scheduler_(session_, plans_, clock, view_, language_),
      remote_(
          session_, panel_, *this, clock,
          [this](const std::string& client, std::string_view why) { log_.Refused(client, why); }),
      layouts_(session_, options_.settings_file,
               [this](const nlohmann::json& event) { TellLayoutEvent(event); }) {
  session_.SetBlinking(false);
  plans_.LoadCounts();
}

HeadlessService::~HeadlessService() {
  Stop();
}

std::string HeadlessService::port_name() const {
  std::lock_guard lock(port_mutex_);
  return port_name_;
}

std::string HeadlessService::Start() {
  const LoadedConnectSettings loaded = LoadConnectSettings(profile_);
  settings_ = loaded.settings;
  if (!loaded.read) log_.Line("the settings file " + profile_.path().string() + " cannot be read");
  log_.Line(SettingsFileNote(profile_.path()));
  session_.device_id() = settings_.device_id;
  mosaic_.StartWatching();
  fast_mosaic_.StartWatching();
  {
    std::lock_guard lock(port_mutex_);
    port_name_ = StartPort(options_.port_name, settings_.port, FindSerialPort(ListSerialPorts()));
  }
  want_timer_ = options_.timer || settings_.start_timer_flag;
  // On failure Start leaves here, before the subscription, the first connect and the retrying
  // thread exist.
  if (std::string error = StartRemote(remote::LoadSettings(profile_).settings); !error.empty()) {
    return error;
  }
  log_.Line(RemoteWhere(remote_, remote_running_));
  subscription_ = remote_.SubscribeEvents([this](const nlohmann::json& event) { OnEvent(event); });
  // Queued rather than called, so that connecting is the verbs thread's work from the first
  // attempt on.
  verbs_.Post({[this] { ConnectNow(nullptr); }, nullptr});
  retrier_ = std::jthread([this](std::stop_token stop) { Retry(stop); });
  return {};
}

std::string HeadlessService::StartRemote(remote::Settings settings) {
  settings.enabled = true;
  const remote::TokenRead token = remote::EnsureToken(remote::TokenPathBeside(profile_.path()));
  if (!token.token) return "remote control could not start: " + token.error;
  if (!token.notice.empty()) log_.Line(token.notice);
  if (const std::string error = remote_.Start(settings, *token.token); !error.empty()) {
    return "remote control could not start: " + error;
  }
  // Kept only after a successful start, with enabled forced on: ReloadNow compares against it and
  // falls back to it.
  remote_running_ = settings;
  std::lock_guard lock(listening_mutex_);
  listen_address_ = settings.address;
  listen_port_ = remote_.HttpPort();
  return {};
}

void HeadlessService::StopRemote() {
  remote_.Stop();
  std::lock_guard lock(listening_mutex_);
  // Look reports 0 as not listening. remote_running_ keeps the last settings that worked.
  listen_port_ = 0;
}

HeadlessService::Outlook HeadlessService::Look() const {
  std::lock_guard lock(listening_mutex_);
  return {session_.link_up(), want_link_, listen_address_, listen_port_};
}

void HeadlessService::SetRemote(bool on) {
  verbs_.Post({[this, on] {
                 // Judged when its turn comes, not when asked: of two quick requests to switch
                 // off, the second finds nothing to do.
                 if (ending_ || on == remote_.Listening()) return;
                 StopRemote();
                 if (!on) return log_.Line("remote control off");
                 const std::string error = StartRemote(remote::LoadSettings(profile_).settings);
                 log_.Line(error.empty() ? RemoteWhere(remote_, remote_running_) : error);
               },
               nullptr});
}

void HeadlessService::ConnectNow(const ReplyDone& ended) {
  // The attempt has its own copy, so its outcome is logged and stored under the port it tried even
  // if Connect names another meanwhile.
  const std::string port = port_name();
  last_attempt_ms_ = clock_.NowMilliseconds();
  const bool started = session_.StartConnect(port, [this, port, ended](ConnectOutcome outcome) {
    // On the connect sequence's thread: what follows is a verb of its own.
    verbs_.Post({[this, outcome, port] { ConnectEnded(outcome, port); }, nullptr});
    // Answered straight from the connect's thread, so the client may hear before ConnectEnded has
    // had its turn. The start-up connect and the retries pass nullptr and have nobody to tell.
    if (ended) ended(ReplyOfConnect(outcome, session_.presenter().StatusText()));
  });
  if (!started && ended) {
    ended(Reply::Error(409, "connecting", "a connect sequence is under way"));
  }
}

void HeadlessService::ConnectEnded(ConnectOutcome outcome, const std::string& port) {
  if (outcome == ConnectOutcome::Stopped || ending_) return;
  if (outcome != ConnectOutcome::Connected) {
    log_.Line("connect on " + port + " failed: " + session_.presenter().StatusText() +
              "; trying again in " + std::to_string(kRetryMs / 1000) + " s");
    retry_wake_.Notify();
    return;
  }
  log_.Line("connected on " + port + ": " + session_.presenter().StatusText());
  if (port != settings_.port) {
    ConnectSettings kept = settings_;
    kept.port = port;
    // settings_ takes the port only once the file has it, so after a failed save the next
    // successful connect on that port tries to keep it again.
    if (SaveConnectSettings(profile_, kept)) {
      settings_ = kept;
    } else {
      log_.Line("the port could not be kept in " + profile_.path().string());
    }
  }
  // The sequence has ended before its end is told (LinkSession::StartConnect): one under way
  // now is a newer one, whose own end starts the timer.
  if (want_timer_ && !scheduler_.TimerRunning() && !session_.Connecting()) {
    // want_timer_ outlasts one connect: a timer that is not running is started after later
    // connects too, until StopTimer clears the wish.
    const Scheduler::StartOutcome started = scheduler_.StartTimer();
    if (started == Scheduler::StartResult::NoKindTicked) {
      log_.Line("the timer did not start: no plan kind is ticked");
    } else if (started == Scheduler::StartResult::LineHeld) {
      log_.Line("the timer did not start: " + remote::LineHeld(*started.held_by).message);
    }
  }
}

void HeadlessService::Reload() {
  verbs_.Post({[this] { ReloadNow(); }, nullptr});
}

void HeadlessService::ReloadNow() {
  if (ending_) return;
  // The plans: the timer builds today's list from the file again; the line stays open.
  const bool running = scheduler_.TimerRunning();
  if (running) scheduler_.StopTimer();
  scheduler_.ForgetPlans();
  if (running) scheduler_.StartTimer();
  std::string text = "settings read again";
  const remote::Settings now = remote::LoadSettings(profile_).settings;
  remote::Settings wanted = now;
  // remote_running_ was stored with enabled on, so the file's settings are compared the same way.
  // Otherwise a file with that key off would look changed at each reload and restart remote
  // control for nothing.
  wanted.enabled = true;
  if (!(wanted == remote_running_)) {
    StopRemote();
    if (const std::string error = StartRemote(now); !error.empty()) {
      // Its clients keep what they had rather than lose remote control altogether.
      const std::string again = StartRemote(remote_running_);
      text += "; " + error + (again.empty() ? "; kept as it was" : "; " + again);
    }
    text += "; " + RemoteWhere(remote_, remote_running_);
  }
  log_.Line(text);
}

void HeadlessService::Stop() {
  std::call_once(stopped_, [this] {
    // Set before the queue closes, so a verb whose turn comes meanwhile answers with the ending
    // instead of starting work.
    ending_ = true;
    // The verbs still waiting are answered "ending"; the one under way ends with the line.
    verbs_.Close();
    // The job first, so that its clients hear its end ("cancelled") before remote control ends.
    layouts_.Stop();
    if (subscription_) remote_.UnsubscribeEvents(*subscription_);
    StopRemote();
    mosaic_.Stop();
    fast_mosaic_.Stop();
    if (retrier_.joinable()) {
      retrier_.request_stop();
      retrier_.join();
    }
    scheduler_.Shutdown();
    session_.Shutdown();
  });
}

void HeadlessService::OnEvent(const nlohmann::json& event) {
  if (!event.is_object() || event.value("event", "") != "state") return;
  const bool lost = FlagOf(event, "link_lost");
  const bool running = FlagOf(event, "timer_running");
  const auto count = event.find("timer_carried_out");
  const std::uint64_t carried_out =
      count != event.end() && count->is_number_unsigned() ? count->get<std::uint64_t>() : 0;
  std::lock_guard lock(told_mutex_);
  // State events repeat what is already known, so only a difference from the last one is logged.
  // Both flags start as false: a first event with the link not lost and the timer off logs nothing
  // here.
  if (lost != lost_told_) {
    // port_name() takes port_mutex_ while told_mutex_ is held, so code holding port_mutex_ must
    // not wait for told_mutex_.
    log_.Line((lost ? "link lost on " : "link back on ") + port_name() + ": " +
              TextOf(event, "status_text"));
    lost_told_ = lost;
  }
  if (running != timer_told_) {
    log_.Line(running ? "timer started" : "timer stopped");
    timer_told_ = running;
  }
  const std::string plan = TextOf(event, "plan_current_time").empty()
                               ? std::string()
                               : TextOf(event, "plan_current_time") + " " +
                                     TextOf(event, "plan_current_effect") + " " +
                                     TextOf(event, "plan_current_value");
  // A rise is told once, however large: 3 to 5 gives one line, with the plan this event names. A
  // fall, as when the count is missing and read as 0, is taken over without a line.
  if (carried_out > carried_out_) log_.Line("plan carried out: " + plan);
  carried_out_ = carried_out;
  log_.CurrentPlan(plan, TextOf(event, "plan_current_status"), carried_out, running);
}

void HeadlessService::TellLayoutEvent(const nlohmann::json& event) {
  remote_.PublishEvent(event);
  const std::string state = TextOf(event, "state");
  if (state == "running") return;
  log_.Line("layout " + TextOf(event, "job") + " \"" + TextOf(event, "layout") + "\" " + state +
            ": " + TextOf(event, "message"));
}

// True when the link is wanted and nothing else is at work on it. Retry asks on its own thread and
// once more on the verbs thread.
bool HeadlessService::GivenUp() const {
  // A line lost while connected the workers open again by themselves; the timer and the
  // service's own verbs hold it meanwhile.
  return want_link_ && !session_.link_up() && !session_.Connecting() &&
         !session_.WorkersRunning() && !scheduler_.TimerRunning();
}

void HeadlessService::Retry(std::stop_token stop) {
  // The count is taken before the wishes are looked at, so that a change told between the look and
  // the wait is not slept through.
  std::uint64_t seen = retry_wake_.Count();
  while (!stop.stop_requested()) {
    std::int64_t sleep_ms = kWatchIdleMs;
    if (want_link_ && !session_.link_up()) {
      // Looked at again now and then while the link is down: a connect under way may fail.
      sleep_ms = kRetryMs;
      // Counted from the start of the last attempt: if that one failed after 2000 ms, 3000 ms
      // remain.
      const std::int64_t due = last_attempt_ms_ + kRetryMs - clock_.NowMilliseconds();
      if (GivenUp() && due <= 0) {
        // Moved on before posting, so a slow verbs queue does not collect another attempt at each
        // pass.
        last_attempt_ms_ = clock_.NowMilliseconds();
        verbs_.Post({[this] {
                       // Asked again at its turn: while this waited, another connect may have
                       // begun or a Disconnect may have withdrawn the wish.
                       if (GivenUp()) ConnectNow(nullptr);
                     },
                     nullptr});
      } else if (due > 0) {
        sleep_ms = due;
      }
    }
    seen = retry_wake_.WaitPast(seen, clock_, sleep_ms, stop);
  }
}

void HeadlessService::OnVerbsThread(ReplyDone done, std::function<void(const ReplyDone&)> verb) {
  // The first function answers if the verb gets its turn, the second if the queue closes before
  // that. The verb itself must answer on each of its paths, or the client is left waiting.
  verbs_.Post({[this, done, verb] {
                 if (ending_) return done(EndingReply());
                 verb(done);
               },
               [done] { done(EndingReply()); }});
}

void HeadlessService::Connect(std::string port, ReplyDone done) {
  OnVerbsThread(std::move(done), [this, port](const ReplyDone& answer) {
    if (std::optional<Reply> refusal = ConnectRefusal(session_, port)) return answer(*refusal);
    if (!port.empty()) {
      std::lock_guard lock(port_mutex_);
      port_name_ = port;
    }
    // As the window's Connect button, which keeps the device id chosen meanwhile.
    settings_.device_id = session_.device_id();
    // A failed save is only logged and the connect goes on. A new port is not stored here;
    // ConnectEnded does that once it has worked.
    if (!SaveConnectSettings(profile_, settings_)) {
      log_.Line("the device id could not be kept in " + profile_.path().string());
    }
    // Set before the attempt, so that Retry goes on if it fails. The answer is handed to
    // ConnectNow and given when the sequence ends, without holding up the verbs thread.
    want_link_ = true;
    ConnectNow(answer);
  });
}

void HeadlessService::Disconnect(ReplyDone done) {
  OnVerbsThread(std::move(done), [this](const ReplyDone& answer) {
    if (std::optional<Reply> refusal = remote::LineRefusal(session_)) return answer(*refusal);
    const bool connected = session_.WorkersRunning();
    // The owner of the line decides: a job that has it keeps it, and the link stays wanted.
    if (connected) {
      if (const std::optional<LineHolder> holder = session_.Disconnect()) {
        return answer(remote::LineHeld(*holder));
      }
    }
    // Also reached without a connection: between two retries the client hears "not connected", yet
    // the retrying ends here.
    want_link_ = false;
    retry_wake_.Notify();
    if (!connected) return answer(AlreadyReply("not connected"));
    log_.Line("disconnected by remote control");
    answer(Reply{});
  });
}

void HeadlessService::StartTimer(std::optional<remote::TimerKinds> kinds, ReplyDone done) {
  OnVerbsThread(std::move(done), [this, kinds](const ReplyDone& answer) {
    if (std::optional<Reply> refusal = TimerStartRefusal(session_, scheduler_)) {
      return answer(*refusal);
    }
    if (kinds) {
      for (int kind = 0; kind < kPlanKinds; ++kind)
        scheduler_.SetKindTicked(static_cast<PlanKind>(kind), (*kinds)[kind]);
    }
    const Scheduler::StartOutcome started = scheduler_.StartTimer();
    // Only a start that worked becomes a lasting wish; a refused one leaves the earlier wish as it
    // was.
    if (started == Scheduler::StartResult::Started) want_timer_ = true;
    answer(ReplyOfTimerStart(started));
  });
}

void HeadlessService::StopTimer(ReplyDone done) {
  OnVerbsThread(std::move(done), [this](const ReplyDone& answer) {
    // Cleared before the check, so a timer still waiting for the link is called off even though
    // the reply says it is not running.
    want_timer_ = false;
    if (!scheduler_.TimerRunning()) return answer(AlreadyReply("the timer is not running"));
    scheduler_.StopTimer();
    answer(Reply{});
  });
}

remote::TimerView HeadlessService::Timer() const {
  return TimerViewOf(scheduler_.Panel());
}

const remote::WebAsset& HeadlessService::PageTexts() const {
  return PageTextsAsset();
}

void HeadlessService::ReadConnectFlags(ReplyDone done) {
  // Goes through the queue although it only reads, because settings_ has no lock.
  OnVerbsThread(std::move(done), [this](const ReplyDone& answer) {
    Reply reply;
    reply.detail = remote::ConnectFlagsJson({settings_.connect_flag, settings_.start_timer_flag});
    answer(reply);
  });
}

void HeadlessService::KeepConnectFlags(remote::ConnectFlagsChange change, ReplyDone done) {
  OnVerbsThread(std::move(done), [this, change](const ReplyDone& answer) {
    auto after = remote::FlagsAfter({settings_.connect_flag, settings_.start_timer_flag}, change);
    if (auto* refusal = std::get_if<Reply>(&after)) return answer(*refusal);
    const auto wanted = std::get<remote::ConnectFlags>(after);
    ConnectSettings kept = settings_;
    kept.connect_flag = wanted.auto_connect;
    kept.start_timer_flag = wanted.start_timer;
    const ProfileResult saved = SaveConnectSettings(profile_, kept);
    // After a failed save settings_ keeps the old flags, and the reply shows those beside the
    // fault. want_timer_ is not touched, so the timer flag acts at the next Start.
    if (saved) settings_ = kept;
    answer(ReplyOfKeptFlags({settings_.connect_flag, settings_.start_timer_flag}, saved,
                            saved ? std::string()
                                  : SettingsFaultText(saved.fault(), Language::English,
                                                      profile_.path().filename().string())));
  });
}

void HeadlessService::ListLayouts(ReplyDone done) {
  done(layouts_.List());
}

void HeadlessService::StartLayoutJob(remote::LayoutJob job, std::string name, ReplyDone done) {
  OnVerbsThread(std::move(done), [this, job, name](const ReplyDone& answer) {
    if (ending_) return answer(EndingReply());
    answer(layouts_.Start(job, name, LayoutJobRefusal(session_)));
  });
}

void HeadlessService::CancelLayoutJob(ReplyDone done) {
  // Not queued, so a cancel does not wait behind the verbs before it.
  layouts_.Cancel(std::move(done));
}

void HeadlessService::RunLayouts(remote::Verb verb, std::string name, const nlohmann::json& fields,
                                 ReplyDone done) {
  // The lambda captures fields as a copy, since the caller's object may be gone when the turn
  // comes.
  OnVerbsThread(std::move(done), [this, verb, name, fields](const ReplyDone& answer) {
    if (ending_) return answer(EndingReply());
    answer(layouts_.RunVerb(verb, name, fields, LayoutJobRefusal(session_)));
  });
}

void HeadlessService::ListPlans(ReplyDone done) {
  // The qualifier is needed: unqualified, the name would find this member function, not the free
  // one.
  done(tarvik::ListPlans(profile_, clock_));
}

void HeadlessService::EditPlans(remote::PlanEdit edit, ReplyDone done) {
  OnVerbsThread(std::move(done), [this, edit](const ReplyDone& answer) {
    // Queued, so an edit does not overlap ReloadNow while that stops the timer, forgets the plans
    // and starts it again.
    answer(tarvik::EditPlans(edit, scheduler_, plans_, profile_, clock_));
  });
}

void HeadlessService::RunMosaic(const remote::Call& call, ReplyDone done) {
  done(mosaic_.Run(call));
}

void HeadlessService::RunFastMosaic(const remote::Call& call, ReplyDone done) {
  // Runs on the caller's thread, which waits for the exchange, while the verbs queue stays free
  // for other work.
  done(fast_mosaic_.Run(call));
}

}  // namespace tarvik
