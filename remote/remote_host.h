#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "remote/remote_call.h"
#include "remote/web_assets.h"

namespace tarvik::remote {

// A plan as the timer panel shows it; `time` is empty when the half shows none.
struct PlanView {
  std::string time;    // "hh:mm:ss"
  std::string effect;  // "Cut", "Fade" or "Brightness"
  std::string value;   // the source's caption, or the level
  std::string status;  // "waiting", "executing" or "done"
  bool operator==(const PlanView&) const = default;
};

// The Timer group as remote control reports it.
struct TimerView {
  bool running = false;
  TimerKinds kinds{};
  PlanView current;
  PlanView next;
  std::uint64_t carried_out = 0;  // plans carried out since the program started
  bool operator==(const TimerView&) const = default;
};

using ReplyDone = std::function<void(Reply)>;

enum class LayoutJob { Save, Recall, Compare };

// A change to the timed plans: a plan added to its kind, or the plan of row `key` replaced or
// deleted. `plan` is the request's body, which the program judges as strictly as any other.
struct PlanEdit {
  enum class Op { Add, Modify, Delete };
  Op op = Op::Add;
  int kind = 0;  // the TimerKinds index
  int key = 0;
  nlohmann::json plan;
};

// Where the page's words are served beside its files: like them they hold no secret and need no
// token, as the token's own prompt is among them.
inline constexpr std::string_view kPageTextsPath = "/texts.json";

// AutoConnect and StartTimer, as the CONNECT section keeps them.
struct ConnectFlags {
  bool auto_connect = false;
  bool start_timer = false;
  bool operator==(const ConnectFlags&) const = default;
};

// A change to them: only what it names changes.
struct ConnectFlagsChange {
  std::optional<bool> auto_connect;
  std::optional<bool> start_timer;
};

// The verbs that belong to the program rather than to the panel: connecting, the timer. The
// window program carries them out on its interface thread as the buttons would; each returns
// at once and calls `done` once, on any thread, when it has ended.
class Host {
 public:
  virtual ~Host() = default;
  // On `port`, or, when it is empty, on the port the program shows (the port list's text, the
  // service's port).
  virtual void Connect(std::string port, ReplyDone done) = 0;
  virtual void Disconnect(ReplyDone done) = 0;
  // `kinds`, when given, are ticked in the Timer group first.
  virtual void StartTimer(std::optional<TimerKinds> kinds, ReplyDone done) = 0;
  virtual void StopTimer(ReplyDone done) = 0;
  // Any thread.
  virtual TimerView Timer() const = 0;
  // The page's words in both languages from the program's text tables, at kPageTextsPath. Any
  // thread.
  virtual const WebAsset& PageTexts() const = 0;
  // {"auto_connect":...,"start_timer":...} as the program keeps them.
  virtual void ReadConnectFlags(ReplyDone done) = 0;
  // The change made as the boxes make it, to the file at once.
  virtual void KeepConnectFlags(ConnectFlagsChange change, ReplyDone done) = 0;
  // The wall layouts kept: {"layouts":[{"name":...,"saved":...,"model":...},...]}.
  virtual void ListLayouts(ReplyDone done) = 0;
  // The wall read and kept as `name`, or the layout `name` put back. Either takes long (a wall
  // is some 70 exchanges): `done` answers 202 once the job has started, or why it did not; the
  // job's progress and end are "layout" events.
  virtual void StartLayoutJob(LayoutJob job, std::string name, ReplyDone done) = 0;
  // The layout job under way cancelled: `done` answers with its end once it has ended, or at
  // once that none runs.
  virtual void CancelLayoutJob(ReplyDone done) = 0;
  // A layout verb on the layout `name` with its body's fields: compare (with the device, a job
  // as above, or with another layout), delete, download, upload.
  virtual void RunLayouts(Verb verb, std::string name, const nlohmann::json& fields,
                          ReplyDone done) = 0;
  // The plans of the four kinds as the Program dialog's pages list them.
  virtual void ListPlans(ReplyDone done) = 0;
  // The change made as the Program dialog's page makes it, to the store and the file at once.
  virtual void EditPlans(PlanEdit edit, ReplyDone done) = 0;
  // A Mosaic Setup verb (mosaic/hold, release, read, set, save, file) or Fast Mosaic's
  // calculation: the call whole, as its client's address names a browser's hold. A read or a set
  // holds the line for its exchanges, some seconds at most, and answers once they have ended.
  virtual void RunMosaic(const Call& call, ReplyDone done) = 0;
  // A verb of Fast Mosaic opened in a browser (fast-mosaic/texts, hold, release, detect, mode,
  // set): the call whole, as its client's address names the holder. An exchange holds up the caller
  // some seconds at most, as a Mosaic Setup read does.
  virtual void RunFastMosaic(const Call& call, ReplyDone done) = 0;
};

}  // namespace tarvik::remote
