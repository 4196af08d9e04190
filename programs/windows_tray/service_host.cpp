#include "programs/windows_tray/service_host.h"

#include <utility>

#include "programs/headless/headless_service.h"
#include "programs/headless/run_service.h"
#include "remote/remote_token.h"

namespace tarvik::tray {

namespace {

// The system's requests are taken by one thread for the whole process, which hands them to the
// host of the moment. It waits for ever and is left to the process's end, as the system's own
// threads are.
std::mutex current_mutex;
ServiceHost* current = nullptr;  // guarded by current_mutex

void ForwardSystemRequests() {
  static std::once_flag started;
  std::call_once(started, [] {
    // Before the service's threads, which leave the requests to it.
    static SystemRequests system;
    std::thread([] {
      while (true) {
        SystemRequest request = system.Next();
        std::lock_guard lock(current_mutex);
        if (current) current->Ask(std::move(request));
      }
    }).detach();
  });
}

}  // namespace

ServiceHost::ServiceHost(std::span<const std::string_view> arguments, std::string_view version,
                         std::filesystem::path settings_file, Clock& clock)
    : settings_file_(std::move(settings_file)) {
  ForwardSystemRequests();
  {
    std::lock_guard lock(current_mutex);
    current = this;
  }
  runner_ = std::thread([this, arguments, version, &clock] {
    const int status = RunService(
        arguments, version, clock, [this] { return NextRequest(); },
        [this](HeadlessService* service) { Attach(service); });
    std::lock_guard lock(mutex_);
    exit_status_ = status;
    ended_ = true;
  });
}

ServiceHost::~ServiceHost() {
  {
    std::lock_guard lock(current_mutex);
    if (current == this) current = nullptr;
  }
  End();
}

void ServiceHost::Ask(SystemRequest request) {
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(std::move(request));
  }
  asked_.notify_all();
}

SystemRequest ServiceHost::NextRequest() {
  std::unique_lock lock(mutex_);
  asked_.wait(lock, [this] { return !requests_.empty(); });
  SystemRequest request = std::move(requests_.front());
  requests_.pop_front();
  return request;
}

void ServiceHost::Attach(HeadlessService* service) {
  std::lock_guard lock(mutex_);
  service_ = service;
}

TrayHost::Status ServiceHost::CurrentStatus() {
  std::lock_guard lock(mutex_);
  if (!service_) return {false, true, {}, 0, ended_};
  const HeadlessService::Outlook look = service_->Look();
  return {look.link_up, look.link_wanted, look.listen_address, look.http_port, false};
}

std::string ServiceHost::Token() {
  return remote::EnsureToken(remote::TokenPathBeside(settings_file_)).token.value_or("");
}

void ServiceHost::SetRemote(bool on) {
  std::lock_guard lock(mutex_);
  if (service_) service_->SetRemote(on);
}

void ServiceHost::End() {
  if (!runner_.joinable()) return;
  Ask({SystemRequest::Kind::kStop, "Exit"});
  runner_.join();
}

}  // namespace tarvik::tray
