#pragma once

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>

#include "platform/clock.h"
#include "platform/system_requests.h"
#include "programs/windows_tray/tray_host.h"

namespace tarvik {
class HeadlessService;
}

namespace tarvik::tray {

// The service of the program without a window, run on a thread of its own for the icon. It ends
// on the icon's Exit, the user's session ending, or whatever the system asks (SystemRequests);
// one host at a time takes the system's requests.
class ServiceHost final : public TrayHost {
 public:
  // `arguments` as the service takes them; they must outlive the host.
  ServiceHost(std::span<const std::string_view> arguments, std::string_view version,
              std::filesystem::path settings_file, Clock& clock);
  ~ServiceHost() override;  // End()
  ServiceHost(const ServiceHost&) = delete;
  ServiceHost& operator=(const ServiceHost&) = delete;

  Status CurrentStatus() override;
  std::string Token() override;
  void SetRemote(bool on) override;
  void End() override;
  // The service's exit status, once End has returned.
  int ExitStatus() const { return exit_status_; }

  // A request for the service, as the system's are: Exit, and the system's own handed on.
  void Ask(SystemRequest request);

 private:
  SystemRequest NextRequest();
  void Attach(HeadlessService* service);

  const std::filesystem::path settings_file_;
  std::mutex mutex_;
  std::condition_variable asked_;
  std::deque<SystemRequest> requests_;  // guarded by mutex_
  HeadlessService* service_ = nullptr;  // guarded by mutex_; set while the service runs
  bool ended_ = false;                  // guarded by mutex_
  int exit_status_ = 0;
  std::thread runner_;
};

}  // namespace tarvik::tray
