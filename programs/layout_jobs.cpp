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
  if (running_) return Reply::Error(409, "layout-busy", "a layout job is under way");
  if (refusal) return *refusal;
  // Decided here, before the answer: a job is refused at once while another holder has the line.
  LineLease line = session_.ClaimLine(LineHolder::WallLayouts);
  if (!line) return LineHeldReply(*line.held_by());
  if (job_.joinable()) job_.join();  // the last one, ended
  running_ = true;
  job_ = std::jthread([this, job, name, line = std::move(line)](std::stop_token stop) mutable {
    Run(stop, line, job, name);
  });
  Reply reply;
  reply.status = 202;
  reply.code = "started";
  reply.message = "the job runs: its progress and end come as \"layout\" events";
  reply.detail["job"] = JobName(job);
  reply.detail["layout"] = name;
  return reply;
}

void LayoutJobs::Stop() {
  std::lock_guard lock(mutex_);
  if (!job_.joinable()) return;
  job_.request_stop();
  job_.join();
}

void LayoutJobs::Run(std::stop_token stop, LineLease& line, remote::LayoutJob job,
                     const std::string& name) {
  const auto started = std::chrono::steady_clock::now();
  line.Ready();
  const WallLayouts layouts(settings_file_);
  const LayoutAddress address = LayoutAddress::Named(name);
  const LayoutProgressFn progress = [this, job, &name](const LayoutProgress& at) {
    json event = LayoutEvent(job, name, "running");
    event["step"] = StepName(at.step);
    event["done"] = at.done;
    event["total"] = at.total;
    event["mode"] = at.place.mode;
    event["channel"] = at.place.channel;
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
  } else {
    const RecalledLayout recalled = layouts.Recall(line.link(), address, stop, progress);
    const bool cancelled = recalled.report.end == WallEnd::kCancelled;
    const bool ran = recalled.outcome || cancelled;
    // Done also when some values could not be put back: "holds_layout" says whether the device
    // was read back holding the whole layout.
    end = LayoutEvent(job, name, !ran ? "failed" : cancelled ? "cancelled" : "done");
    end["message"] = ran ? texts::RecalledText(Language::English, name, recalled.report, seconds())
                         : texts::FailureText(Language::English, name, recalled.outcome);
    end["holds_layout"] = recalled.report.HoldsLayout();
    end["sent"] = recalled.report.sent.size();
    end["refused"] = recalled.report.refused.size();
    end["not_on_model"] = recalled.report.not_on_model;
  }
  running_ = false;
  tell_(end);
}

}  // namespace tarvik
