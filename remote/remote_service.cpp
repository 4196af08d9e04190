/*
 * Builds the call handler, the event feed and the HTTP and OSC transports on top of them, then
 * brings them up and down as one. Start runs Listen, which opens the transports before the watcher
 * and the feed. Stop closes the transports first too, and HTTP's port alone decides whether the
 * service counts as listening.
 */
#include "remote/remote_service.h"

#include <utility>

#include "remote/event_feed.h"
#include "remote/http_server.h"
#include "remote/osc_endpoint.h"
#include "remote/remote_control.h"

namespace tarvik::remote {

// The handler comes first because the feed and both transports keep to it; `refused` is copied for
// HTTP before OSC takes it by move.
Service::Service(LinkSession& session, ControlPanel& panel, Host& host, Clock& clock,
                 RefusalSink refused)
    : control_(std::make_unique<Control>(session, panel, host, clock)),
      feed_(std::make_unique<EventFeed>(*control_, session.presenter().changes())),
      http_(std::make_unique<HttpServer>(*control_, *feed_, clock, refused)),
      osc_(std::make_unique<OscEndpoint>(*control_, *feed_, clock, std::move(refused))) {}

Service::~Service() {
  Stop();
}

std::string Service::Start(const Settings& settings, const std::string& token) {
  start_problem_ = Listen(settings, token);
  return start_problem_;
}

std::string Service::Listen(const Settings& settings, const std::string& token) {
  if (Listening()) Stop();
  if (token.empty()) return "no token";
  HttpServer::Options http{settings.address, settings.http_port, token};
  http.allowed_hosts = settings.allowed_hosts;
  if (std::string error = http_->Start(http); !error.empty()) {
    return "HTTP: " + error;
  }
  // Skipping OSC is no error: Start still succeeds with HTTP alone.
  if (OscOpens(settings)) {
    OscEndpoint::Options osc{settings.address, settings.osc_port, settings.osc_allowed,
                             settings.feedback_host, settings.feedback_port};
    if (std::string error = osc_->Start(osc); !error.empty()) {
      // Neither watcher nor feed runs yet, so closing HTTP undoes the whole start.
      http_->Stop();
      return "OSC: " + error;
    }
  }
  control_->StartWatching();
  feed_->Start();
  return {};
}

void Service::Stop() {
  start_problem_.clear();
  osc_->Stop();
  http_->Stop();
  feed_->Stop();
  control_->StopWatching();
}

bool Service::Listening() const {
  return http_->Port() != 0;
}

int Service::HttpPort() const {
  return http_->Port();
}

int Service::OscPort() const {
  return osc_->Port();
}

ClientCounts Service::Clients() const {
  // Connections include the event sockets: 5 connections with 2 sockets count as 3 http and 2
  // websocket.
  const int sockets = http_->EventSockets();
  return {http_->Connections() - sockets, sockets, osc_->RecentSenders()};
}

int Service::SubscribeEvents(EventFeed::Subscriber send) {
  return feed_->Subscribe(std::move(send));
}

void Service::UnsubscribeEvents(int subscription) {
  feed_->Unsubscribe(subscription);
}

void Service::PublishEvent(const nlohmann::json& event) {
  feed_->Publish(event);
}

}  // namespace tarvik::remote
