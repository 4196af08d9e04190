#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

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
//    "done":12,"total":72,"mode":0,"channel":7}
//   {"event":"layout","job":"save","layout":"Stage A","state":"done"|"failed"|"cancelled",
//    "message":"..."}                      (recall adds "holds_layout", "sent", "refused")
class LayoutJobs {
 public:
  using Tell = std::function<void(const nlohmann::json& event)>;

  LayoutJobs(LinkSession& session, std::filesystem::path settings_file, Tell tell);
  ~LayoutJobs();  // Stop()
  LayoutJobs(const LayoutJobs&) = delete;
  LayoutJobs& operator=(const LayoutJobs&) = delete;

  // {"layouts":[{"name":...,"model":...,"resolution":...,"read_at":...}]}; any thread.
  remote::Reply List() const;
  // 202 once the job runs, holding the line from here on; else why not: `refusal` (the link
  // down), a job under way, the line held (LineOwner decides), a name refused, no such layout to
  // put back. Any thread.
  remote::Reply Start(remote::LayoutJob job, const std::string& name,
                      const std::optional<remote::Reply>& refusal);
  bool Running() const { return running_; }
  // Cancels the job under way, between two exchanges, and waits for its end.
  void Stop();

 private:
  // On the line Start claimed, which it gives back when the job ends.
  void Run(std::stop_token stop, LineLease& line, remote::LayoutJob job, const std::string& name);

  LinkSession& session_;
  std::filesystem::path settings_file_;
  Tell tell_;
  std::mutex mutex_;  // held while a job is started or joined
  std::atomic<bool> running_{false};
  std::jthread job_;
};

}  // namespace tarvik
