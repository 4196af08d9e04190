#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/link_session.h"
#include "remote/remote_call.h"
#include "remote/remote_host.h"

namespace tarvik {

// Remote control's wall-layout verbs, for both programs: the list of the layouts kept, and one
// job at a time (the wall read and kept under a name, or a layout put back) on a thread of its
// own, holding the line for the job's length as the Wall layouts dialog does. A job's progress
// and end are "layout" events:
//   {"event":"layout","job":"save","layout":"Stage A","state":"running","step":"reading",
//    "done":12,"total":72,"mode":0,"channel":7,"silent_channels":[3]}
//   {"event":"layout","job":"save","layout":"Stage A","state":"done"|"failed"|"cancelled",
//    "message":"..."}     (save adds "silent_channels", "complete", "missing_channels";
//                          recall adds "holds_layout", "sent", "refused", "not_on_model";
//                          compare adds "same")
// The texts a browser shows come in both languages (layout_verbs.h): "progress" with each step,
// "info" and, for a put-back or a comparison that reached the device, "rows" at the end.
// A channel that did not answer is in "silent_channels" from the event told as it fell silent;
// a device that stops answering ends the job "failed". The end is told once the line is free.
class LayoutJobs {
 public:
  using Tell = std::function<void(const nlohmann::json& event)>;

  LayoutJobs(LinkSession& session, std::filesystem::path settings_file, Tell tell);
  ~LayoutJobs();  // Stop()
  LayoutJobs(const LayoutJobs&) = delete;
  LayoutJobs& operator=(const LayoutJobs&) = delete;

  // The layouts kept, as layout_verbs.h lists them; any thread.
  remote::Reply List() const;
  // 202 once the job runs, holding the line from here on; else why not: `refusal` (the link
  // down), a job under way, the line held (LineOwner decides), a name refused, no such layout to
  // put back or compare. Any thread.
  remote::Reply Start(remote::LayoutJob job, const std::string& name,
                      const std::optional<remote::Reply>& refusal);
  // Compare (a job with the device, `refusal` as for Start; at once with another layout),
  // delete, download, upload. The layout of the job under way is neither deleted nor replaced.
  // Any thread.
  remote::Reply RunVerb(remote::Verb verb, const std::string& name, const nlohmann::json& fields,
                        const std::optional<remote::Reply>& refusal);
  // Cancels the job under way between two exchanges; `done` is answered once its end has been
  // told, with the end and how far the job came. 404 no-job at once when none runs. Any thread;
  // nothing waits meanwhile.
  void Cancel(remote::ReplyDone done);
  bool Running() const { return running_; }
  // The end of the program: cancels the job under way, between two exchanges, and waits for its
  // end to be told; no job starts after it.
  void Stop();

 private:
  // On the line Start claimed: the job's work, then the line given back, then its end told.
  void Run(std::stop_token stop, LineLease& line, remote::LayoutJob job, const std::string& name);
  // The job's work while it holds `line`; its end event.
  nlohmann::json Work(const LineLease& line, std::stop_token stop, remote::LayoutJob job,
                      const std::string& name);

  LinkSession& session_;
  std::filesystem::path settings_file_;
  Tell tell_;
  std::mutex mutex_;    // held while a job is started or joined
  bool ended_ = false;  // guarded by mutex_
  std::atomic<bool> running_{false};
  std::jthread job_;

  // The job under way as a cancel sees it: set by Start, read and cleared by the job's end.
  std::mutex current_mutex_;
  std::stop_source current_stop_;              // guarded by current_mutex_
  std::string current_name_;                   // guarded by current_mutex_
  nlohmann::json current_progress_;            // guarded by current_mutex_: the last told
  std::vector<remote::ReplyDone> cancellers_;  // guarded by current_mutex_
};

}  // namespace tarvik
