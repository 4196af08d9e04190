/*
 * Runs one wall-layout job at a time on its own thread and answers the verbs around it. Start
 * refuses or claims the line, then hands the lease to the thread; there Run calls Work, gives the
 * line back, clears the running state, tells the end and last answers the cancellers. mutex_
 * orders starting and stopping, while current_mutex_ guards what a cancel and the job share. Of
 * the two, the job's own code takes only current_mutex_, which is why Start and Stop can join it
 * while they hold mutex_.
 */
#include "programs/layout_jobs.h"

#include <chrono>
#include <utility>

#include "layouts/wall_layouts.h"
#include "layouts/wall_layouts_texts.h"
#include "programs/layout_verbs.h"
#include "programs/remote_verbs.h"

namespace tarvik {

using nlohmann::json;
using remote::Reply;
namespace texts = wall_layouts::texts;

namespace {

// These names go out in events and in the reply of Start, so clients depend on them. A value
// outside the enumeration gives an empty name.
std::string_view JobName(remote::LayoutJob job) {
  switch (job) {
    case remote::LayoutJob::Save:
      return "save";
    case remote::LayoutJob::Recall:
      return "recall";
    case remote::LayoutJob::Compare:
      return "compare";
  }
  return "";
}

std::string_view StepName(LayoutStep step) {
  switch (step) {
    case LayoutStep::kIdentity:
      return "identity";
    case LayoutStep::kReading:
      return "reading";
    case LayoutStep::kSending:
      return "sending";
    case LayoutStep::kReadingBack:
      return "reading-back";
  }
  return "";
}

// The fields common to all layout events; callers add their own to the object it returns.
json LayoutEvent(remote::LayoutJob job, const std::string& name, std::string_view state) {
  return {{"event", "layout"}, {"job", JobName(job)}, {"layout", name}, {"state", state}};
}

// What a cancel answers: the job's end and how far it came (its last progress).
Reply CancelReply(const json& end, const json& progress) {
  Reply reply;
  // A job that ended by itself before the cancel reached it says so.
  reply.code = end.value("state", "") == "cancelled" ? "cancelled" : "ended";
  reply.message = end.value("message", "");
  reply.detail = end;
  reply.detail.erase("event");
  reply.detail.erase("message");
  // Null when the job ended before its first progress: the three fields are then left out.
  if (progress.is_object()) {
    for (const char* key : {"step", "done", "total"})
      reply.detail[key] = progress[key];
  }
  return reply;
}

}  // namespace

LayoutJobs::LayoutJobs(LinkSession& session, std::filesystem::path settings_file, Tell tell)
    : session_(session), settings_file_(std::move(settings_file)), tell_(std::move(tell)) {}

LayoutJobs::~LayoutJobs() {
  Stop();
}

Reply LayoutJobs::List() const {
  return ListLayouts(settings_file_);
}

// Refusals come in a fixed order: name, layout there, program ending, job under way, link, file
// writable, line held. A bad name is thus answered with 400 even while the link is down.
Reply LayoutJobs::Start(remote::LayoutJob job, const std::string& name,
                        const std::optional<Reply>& refusal) {
  const WallLayouts layouts(settings_file_);
  if (std::optional<Reply> refused = NameRefusal(name)) return *refused;
  // A save may make a new layout; the other two jobs need one that is there.
  if (job != remote::LayoutJob::Save && !layouts.Exists(LayoutAddress::Named(name))) {
    return Reply::Error(404, "no-such-layout", "no layout is kept as \"" + name + "\"");
  }
  std::lock_guard lock(mutex_);
  if (ended_) return EndingReply();
  if (running_) return Reply::Error(409, "layout-busy", "a layout job is under way");
  if (refusal) return *refusal;
  // Said now, not after half a minute of reading.
  if (job == remote::LayoutJob::Save) {
    if (const LayoutOutcome writable = layouts.CheckSave(LayoutAddress::Named(name)); !writable) {
      return Reply::Error(507, "not-writable",
                          texts::FailureText(Language::English, name, writable));
    }
  }
  // Decided here, before the answer: a job is refused at once while another holder has the line.
  LineLease line = session_.ClaimLine(LineHolder::WallLayouts);
  if (!line) return remote::LineHeld(*line.held_by());
  // running_ is already false here, but the old thread may still be telling its end; joining waits
  // for that, so the events of two jobs do not mix.
  if (job_.joinable()) job_.join();  // the last one, ended
  {
    // The job's end waits until a cancel can reach it.
    std::lock_guard current(current_mutex_);
    running_ = true;
    current_progress_ = nullptr;
    current_name_ = name;
    // The lease moves into the closure, so it lives as long as the thread's work; jthread passes
    // its own stop token as the first argument.
    job_ = std::jthread([this, job, name, line = std::move(line)](std::stop_token stop) mutable {
      Run(stop, line, job, name);
    });
    current_stop_ = job_.get_stop_source();
  }
  Reply reply;
  reply.status = 202;
  reply.code = "started";
  reply.message = "the job runs: its progress and end come as \"layout\" events";
  reply.detail["job"] = JobName(job);
  reply.detail["layout"] = name;
  return reply;
}

// Only a comparison with the device becomes a job; the rest is answered on the caller's thread.
Reply LayoutJobs::RunVerb(remote::Verb verb, const std::string& name, const json& fields,
                          const std::optional<Reply>& refusal) {
  if (verb == remote::Verb::LayoutCompare) {
    auto with = CompareWith(fields);
    if (auto* reply = std::get_if<Reply>(&with)) return *reply;
    const std::optional<std::string>& other = std::get<std::optional<std::string>>(with);
    if (!other) return Start(remote::LayoutJob::Compare, name, refusal);
    return CompareTwoLayouts(settings_file_, name, *other);
  }
  // A download only reads, so it is let through during a job; the check below is for the two verbs
  // that change a layout.
  if (verb == remote::Verb::LayoutDownload) return DownloadLayout(settings_file_, name);
  {
    std::lock_guard lock(current_mutex_);
    // A job on "Stage A" blocks deleting or replacing "Stage A", but not "Stage B".
    if (running_ && current_name_ == name) {
      return Reply::Error(409, "layout-busy", "a layout job on \"" + name + "\" is under way");
    }
  }
  if (verb == remote::Verb::LayoutDelete) return DeleteLayout(settings_file_, name);
  return UploadLayout(settings_file_, name, fields);
}

// The check and the push share one lock with the swap in Run: a canceller is either in the list
// that the job's end takes or gets 404 here, and none is left waiting.
void LayoutJobs::Cancel(remote::ReplyDone done) {
  {
    std::lock_guard lock(current_mutex_);
    if (running_) {
      cancellers_.push_back(std::move(done));
      current_stop_.request_stop();
      return;
    }
  }
  done(Reply::Error(404, "no-job", "no layout job is under way"));
}

// A later call finds job_ joined and returns. A Start waiting on mutex_ meanwhile sees ended_ once
// it gets in.
void LayoutJobs::Stop() {
  std::lock_guard lock(mutex_);
  ended_ = true;
  if (!job_.joinable()) return;
  job_.request_stop();
  job_.join();
}

void LayoutJobs::Run(std::stop_token stop, LineLease& line, remote::LayoutJob job,
                     const std::string& name) {
  line.Ready();
  const json end = Work(line, std::move(stop), job, name);
  // Given back before the end is told: a client that starts the next job as it hears of the end
  // finds the line free.
  line.Release();
  std::vector<remote::ReplyDone> cancellers;
  json progress;
  {
    // After this block a new job may be accepted, so the cancellers and the progress are moved
    // into locals that belong to this one.
    std::lock_guard lock(current_mutex_);
    running_ = false;
    cancellers.swap(cancellers_);
    progress = std::move(current_progress_);
  }
  tell_(end);
  for (const remote::ReplyDone& done : cancellers)
    done(CancelReply(end, progress));
}

json LayoutJobs::Work(const LineLease& line, std::stop_token stop, remote::LayoutJob job,
                      const std::string& name) {
  const auto started = std::chrono::steady_clock::now();
  const WallLayouts layouts(settings_file_);
  const LayoutAddress address = LayoutAddress::Named(name);
  const LayoutProgressFn progress = [this, job, &name](const LayoutProgress& at) {
    json event = LayoutEvent(job, name, "running");
    event["step"] = StepName(at.step);
    event["done"] = at.done;
    event["total"] = at.total;
    event["mode"] = at.place.mode;
    event["channel"] = at.place.channel;
    event["silent_channels"] = at.silent_channels;
    event["progress"] =
        BothLanguages([&at](Language language) { return texts::ProgressText(language, at); });
    {
      // The lock covers only the copy: tell_ runs without it, so a listener can call Cancel from
      // the event.
      std::lock_guard lock(current_mutex_);
      current_progress_ = event;
    }
    tell_(event);
  };
  // Whole seconds, cut off rather than rounded: 31.9 s gives 31.
  const auto seconds = [&started] {
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started)
            .count());
  };
  // Each branch below assigns this a whole new object, so `say` and the extra fields must come
  // after that assignment, or they would be lost.
  json end;
  // The information line as the dialog would write it: "message" in English, "info" in both.
  const auto say = [&end](const std::function<std::string(Language)>& text) {
    end["message"] = text(Language::English);
    end["info"] = BothLanguages(text);
  };
  if (job == remote::LayoutJob::Save) {
    const SavedWall saved = layouts.ReadAndSave(line.link(), address, stop, progress);
    const bool cancelled = saved.outcome.failure == LayoutFailure::kCancelled;
    end = LayoutEvent(job, name, saved.outcome ? "done" : cancelled ? "cancelled" : "failed");
    // Taken once, so that the texts, which are made language by language, name the same time.
    const int took = seconds();
    say([&](Language language) {
      if (saved.outcome) return texts::SavedText(language, name, saved.read, took);
      if (cancelled) return std::string(texts::kReadCancelled.In(language));
      return texts::FailureText(language, name, saved.outcome);
    });
    end["silent_channels"] = saved.read.silent_channels;
    if (saved.outcome) {
      // Kept, and listed, as not complete: never silently.
      const std::vector<int> missing = saved.read.layout.MissingChannels();
      end["complete"] = missing.empty();
      if (!missing.empty()) end["missing_channels"] = missing;
    }
  } else if (job == remote::LayoutJob::Compare) {
    const ComparedWithDevice compared = layouts.Compare(line.link(), address, stop, progress);
    const bool cancelled = compared.outcome.failure == LayoutFailure::kCancelled;
    end = LayoutEvent(job, name, compared.outcome ? "done" : cancelled ? "cancelled" : "failed");
    const int took = seconds();
    say([&](Language language) {
      if (compared.outcome) return texts::ComparedText(language, name, compared.report, took);
      if (cancelled) return std::string(texts::kCompareCancelled.In(language));
      return texts::FailureText(language, name, compared.outcome);
    });
    if (compared.outcome) {
      // Equal values are not enough: with no difference found but channel 3 silent this is false,
      // as a channel that did not answer proves nothing.
      end["same"] = compared.report.comparison.Same() && compared.report.not_on_model.empty() &&
                    compared.report.silent_channels.empty();
      end["rows"] = RowsJson([&](Language language) {
        return texts::DeviceComparisonRows(language, compared.report);
      });
    }
  } else {
    const RecalledLayout recalled = layouts.Recall(line.link(), address, stop, progress);
    const bool cancelled = recalled.report.end == WallEnd::kCancelled;
    const bool stopped_answering = recalled.report.end == WallEnd::kStoppedAnswering;
    // A cancelled or broken-off recall still has a report to tell, so it gets RecalledText and
    // rows instead of a failure text. A device that stops answering therefore ends "failed" and
    // yet has rows.
    const bool ran = recalled.outcome || cancelled || stopped_answering;
    // Done also when some values could not be put back: "holds_layout" says whether the device
    // was read back holding the whole layout.
    end = LayoutEvent(job, name,
                      !ran || stopped_answering ? "failed"
                      : cancelled               ? "cancelled"
                                                : "done");
    const int took = seconds();
    say([&](Language language) {
      return ran ? texts::RecalledText(language, name, recalled.report, took)
                 : texts::FailureText(language, name, recalled.outcome);
    });
    if (ran) {
      end["rows"] =
          RowsJson([&](Language language) { return texts::RecallRows(language, recalled.report); });
    }
    // Added even when nothing ran, so that a client finds these fields at the end of each recall.
    end["holds_layout"] = recalled.report.HoldsLayout();
    end["sent"] = recalled.report.sent.size();
    end["refused"] = recalled.report.refused.size();
    end["not_on_model"] = recalled.report.not_on_model;
    end["silent_channels"] = recalled.report.silent_channels;
  }
  return end;
}

}  // namespace tarvik
