#include "programs/layout_jobs.h"

#include <chrono>
#include <utility>

#include "layouts/wall_layouts.h"
#include "layouts/wall_layouts_texts.h"
#include "programs/remote_verbs.h"

namespace tarvik {

using nlohmann::json;
using remote::Reply;
namespace texts = wall_layouts::texts;

namespace {

std::string_view JobName(remote::LayoutJob job) {
  return job == remote::LayoutJob::Save ? "save" : "recall";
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
  const WallLayouts layouts(settings_file_);
  json listed = json::array();
  for (const LayoutListing& listing : layouts.List()) {
    json entry = {{"name", listing.name}};
    if (listing.outcome) {
      entry["model"] = texts::ModelText(listing.layout.model_code);
      entry["read_at"] = listing.layout.read_at;
      const std::vector<int> missing = listing.layout.MissingChannels();
      entry["complete"] = missing.empty();
      if (!missing.empty()) entry["missing_channels"] = missing;
    } else {
      entry["problem"] = texts::FailureText(Language::English, listing.name, listing.outcome);
    }
    listed.push_back(std::move(entry));
  }
  Reply reply;
  reply.detail["layouts"] = std::move(listed);
  return reply;
}

Reply LayoutJobs::Start(remote::LayoutJob job, const std::string& name,
                        const std::optional<Reply>& refusal) {
  const WallLayouts layouts(settings_file_);
  if (const NameCheck check = CheckLayoutName(name); !check) {
    return Reply::Error(400, "bad-name", texts::NameProblemText(Language::English, check));
  }
  if (job == remote::LayoutJob::Recall && !layouts.Exists(LayoutAddress::Named(name))) {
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
  if (job_.joinable()) job_.join();  // the last one, ended
  {
    // The job's end waits until a cancel can reach it.
    std::lock_guard current(current_mutex_);
    running_ = true;
    current_progress_ = nullptr;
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
    {
      std::lock_guard lock(current_mutex_);
      current_progress_ = event;
    }
    tell_(event);
  };
  const auto seconds = [&started] {
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started)
            .count());
  };
  json end;
  if (job == remote::LayoutJob::Save) {
    const SavedWall saved = layouts.ReadAndSave(line.link(), address, stop, progress);
    const bool cancelled = saved.outcome.failure == LayoutFailure::kCancelled;
    end = LayoutEvent(job, name, saved.outcome ? "done" : cancelled ? "cancelled" : "failed");
    end["message"] = saved.outcome
                         ? texts::SavedText(Language::English, name, saved.read, seconds())
                         : texts::FailureText(Language::English, name, saved.outcome);
    end["silent_channels"] = saved.read.silent_channels;
    if (saved.outcome) {
      // Kept, and listed, as not complete: never silently.
      const std::vector<int> missing = saved.read.layout.MissingChannels();
      end["complete"] = missing.empty();
      if (!missing.empty()) end["missing_channels"] = missing;
    }
  } else {
    const RecalledLayout recalled = layouts.Recall(line.link(), address, stop, progress);
    const bool cancelled = recalled.report.end == WallEnd::kCancelled;
    const bool stopped_answering = recalled.report.end == WallEnd::kStoppedAnswering;
    const bool ran = recalled.outcome || cancelled || stopped_answering;
    // Done also when some values could not be put back: "holds_layout" says whether the device
    // was read back holding the whole layout.
    end = LayoutEvent(job, name,
                      !ran || stopped_answering ? "failed"
                      : cancelled               ? "cancelled"
                                                : "done");
    end["message"] = ran ? texts::RecalledText(Language::English, name, recalled.report, seconds())
                         : texts::FailureText(Language::English, name, recalled.outcome);
    end["holds_layout"] = recalled.report.HoldsLayout();
    end["sent"] = recalled.report.sent.size();
    end["refused"] = recalled.report.refused.size();
    end["not_on_model"] = recalled.report.not_on_model;
    end["silent_channels"] = recalled.report.silent_channels;
  }
  return end;
}

}  // namespace tarvik
