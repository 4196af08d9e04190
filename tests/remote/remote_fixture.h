/*
 * Runs remote-control calls end to end without hardware: RemoteFixture puts a Control over a real
 * session and panel, which talk to a scripted line, port and device, while FakeHost stands in for
 * the rest of the program. A test sets the host's reply, connects, sends a Call through RunCall,
 * then looks at the reply, the verbs the host recorded or the frames the port wrote. FakeHost
 * guards its scripted and recorded state with one mutex, so a test can read it while another
 * thread is calling. The helpers at the end build calls with one argument set and the other fields
 * left at their defaults.
 */
#pragma once

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "app/control_panel.h"
#include "app/link_session.h"
#include "remote/remote_control.h"
#include "remote/remote_host.h"
#include "tests/support/fake_view.h"
#include "tests/support/paced_clock.h"
#include "tests/support/scripted_device.h"
#include "tests/support/scripted_line.h"
#include "tests/support/scripted_port.h"
#include "tests/support/thread_sync.h"
#include "tests/support/virtual_clock.h"

namespace tarvik::remote::testing {

// The program's side of connecting and the timer, as a test scripts it: each verb answers with
// the reply set for it and counts its calls.
class FakeHost final : public Host {
 public:
  // A call that names no port is recorded as plain "connect", so a test can tell it from one that
  // does: "COM3" gives "connect COM3".
  void Connect(std::string port, ReplyDone done) override {
    Answer(done, port.empty() ? "connect" : "connect " + port);
  }
  void Disconnect(ReplyDone done) override { Answer(done, "disconnect"); }
  void StartTimer(std::optional<TimerKinds> kinds, ReplyDone done) override {
    {
      // The inner block lets go of the lock before Answer takes the same mutex; holding it across
      // that call would deadlock.
      std::lock_guard lock(mutex_);
      started_with_ = kinds;
    }
    Answer(done, "timer/start");
  }
  void StopTimer(ReplyDone done) override { Answer(done, "timer/stop"); }
  void ListLayouts(ReplyDone done) override { Answer(done, "layouts"); }
  void StartLayoutJob(LayoutJob job, std::string name, ReplyDone done) override {
    Answer(done, std::string(job == LayoutJob::Save ? "layouts/save " : "layouts/recall ") + name);
  }
  void CancelLayoutJob(ReplyDone done) override { Answer(done, "layouts/jobs/current/cancel"); }
  void RunLayouts(Verb verb, std::string name, const nlohmann::json& fields,
                  ReplyDone done) override {
    // dump() writes an object's keys in sorted order, so the recorded text doesn't depend on the
    // order in which a test set the fields.
    Answer(done, std::string(VerbName(verb)) + " " + name + " " + fields.dump());
  }
  void ListPlans(ReplyDone done) override { Answer(done, "plans"); }
  void EditPlans(PlanEdit edit, ReplyDone done) override {
    // Indexed by the numeric value of edit.op, so the names must stay in the order of its
    // enumerators, with one for each.
    static constexpr const char* kOps[] = {"add", "modify", "delete"};
    Answer(done, std::string("plans/") + kOps[static_cast<int>(edit.op)] + " " +
                     std::to_string(edit.kind) + " " + std::to_string(edit.key) + " " +
                     edit.plan.dump());
  }
  void RunMosaic(const Call& call, ReplyDone done) override {
    Answer(done, std::string(VerbName(call.verb)) + " " + call.fields.dump());
  }
  void ReadConnectFlags(ReplyDone done) override { Answer(done, "connect-flags"); }
  void KeepConnectFlags(ConnectFlagsChange change, ReplyDone done) override {
    // Three answers for an optional flag: "-" when the change leaves it out, otherwise "1" or "0".
    // Setting only auto_connect to true is recorded as "connect-flags/keep 1 -".
    const auto flag = [](const std::optional<bool>& value) {
      return value ? (*value ? "1" : "0") : "-";
    };
    Answer(done, std::string("connect-flags/keep ") + flag(change.auto_connect) + " " +
                     flag(change.start_timer));
  }
  void RunFastMosaic(const Call& call, ReplyDone done) override {
    Answer(done, std::string(VerbName(call.verb)) + " " + call.client + " " + call.fields.dump());
  }
  const WebAsset& PageTexts() const override {
    // Static because a reference is returned, which must stay good after the call.
    static const WebAsset texts{kPageTextsPath, "application/json; charset=utf-8", R"({"page":{}})",
                                "\"0123456789abcdef\""};
    return texts;
  }
  TimerView Timer() const override {
    std::lock_guard lock(mutex_);
    return timer_;
  }

  void SetTimer(TimerView timer) {
    std::lock_guard lock(mutex_);
    timer_ = std::move(timer);
  }
  // One reply serves every verb until the next SetReply; before the first, a default Reply is
  // given.
  void SetReply(Reply reply) {
    std::lock_guard lock(mutex_);
    reply_ = std::move(reply);
  }
  std::vector<std::string> Calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  std::optional<TimerKinds> StartedWith() const {
    std::lock_guard lock(mutex_);
    return started_with_;
  }

 private:
  // Records the verb and copies the reply under the lock, then calls done without it, so a
  // callback may read Calls() or set another reply without deadlock. The callback runs on the
  // calling thread, before the verb returns.
  void Answer(const ReplyDone& done, std::string verb) {
    Reply reply;
    {
      std::lock_guard lock(mutex_);
      calls_.push_back(std::move(verb));
      reply = reply_;
    }
    done(reply);
  }

  mutable std::mutex mutex_;
  TimerView timer_;
  Reply reply_;
  std::vector<std::string> calls_;
  // Empty both before the first StartTimer and after one that named no kinds; Calls() tells the
  // two apart.
  std::optional<TimerKinds> started_with_;
};

// A connected session with its workers running on paced virtual time over a scripted device,
// the panel over it, and remote control's calls over both.
class RemoteFixture {
 public:
  static constexpr std::uint8_t kDeviceId = 1;

  RemoteFixture() { session.device_id() = kDeviceId; }
  // The gate opens first, so that nothing a test left waiting there is still held when the session
  // shuts down. Both steps run before any member is destroyed.
  ~RemoteFixture() {
    gate.Open();
    session.Shutdown();
  }

  bool Connect() { return session.RunConnectSequence("COM1") == ConnectOutcome::Connected; }

  // Carries out `call` and waits for its reply (a few seconds at most).
  std::optional<Reply> RunCall(const Call& call) {
    // Shared with the callback, because a reply may come after the wait below has given up and
    // this function has returned; the promise must still exist then. The wait itself runs on real
    // time, not on the virtual clock.
    auto promise = std::make_shared<std::promise<Reply>>();
    std::future<Reply> reply = promise->get_future();
    control.Run(call, [promise](Reply r) { promise->set_value(std::move(r)); });
    if (reply.wait_for(std::chrono::seconds(5)) != std::future_status::ready) return std::nullopt;
    return reply.get();
  }

  int Written(std::uint8_t command_byte) const {
    int count = 0;
    // Counts the frames whose third byte is the command; every frame written must therefore hold
    // at least three bytes.
    for (const auto& written : port.Writes())
      count += written.frame[2] == command_byte;
    return count;
  }

  ::tarvik::testing::VirtualClock time;
  ::tarvik::testing::PacedClock clock{time};
  ::tarvik::testing::ScriptedPort port{time};
  ::tarvik::testing::ScriptedLine line{port};
  ::tarvik::testing::ScriptedDevice device{port};
  ::tarvik::testing::FakeView view;
  ::tarvik::testing::Gate gate;
  // The members' order matters: each is built from ones declared above it, and destruction runs
  // the other way, from control back to time.
  LanguageFlag language{Language::English};
  LinkSession session{line, clock, view, language};
  ControlPanel panel{LinksOf(session), view, language};
  FakeHost host;
  Control control{session, panel, host, clock};
};

inline Call SourceCall(SourceCode source) {
  Call call;
  call.verb = Verb::Source;
  call.source = source;
  return call;
}

inline Call EffectCall(DisplayMode effect) {
  Call call;
  call.verb = Verb::Effect;
  call.effect = effect;
  return call;
}

inline Call NumberCall(Verb verb, int number) {
  Call call;
  call.verb = verb;
  call.number = number;
  return call;
}

}  // namespace tarvik::remote::testing
