#pragma once

#include <memory>
#include <string>

#include "app/control_panel.h"
#include "app/link_session.h"
#include "platform/clock.h"
#include "remote/event_feed.h"
#include "remote/refusal_sink.h"
#include "remote/remote_host.h"
#include "remote/remote_settings.h"

namespace tarvik::remote {

class Control;
class HttpServer;
class OscEndpoint;

// How many clients remote control has now.
struct ClientCounts {
  int http = 0;       // HTTP connections open
  int websocket = 0;  // event sockets
  int osc = 0;        // OSC senders heard from in the last minute
};

// Remote control as a whole: the calls, the events, the HTTP and WebSocket server and the OSC
// endpoint, started and stopped together. What the programs wire in.
class Service {
 public:
  // `refused`, when given, is told of every client turned away.
  Service(LinkSession& session, ControlPanel& panel, Host& host, Clock& clock,
          RefusalSink refused = {});
  ~Service();  // Stop()
  Service(const Service&) = delete;
  Service& operator=(const Service&) = delete;

  // Listens as `settings` say, taking clients that show `token`. Empty when it listens, else
  // what kept it from listening (nothing listens then).
  std::string Start(const Settings& settings, const std::string& token);
  void Stop();
  bool Listening() const;
  // What kept the last Start from listening, for whoever looks later; empty once one listens
  // and after Stop. On the thread that starts and stops it, or after it.
  const std::string& StartProblem() const { return start_problem_; }
  // The HTTP port and the OSC port bound (the ones chosen when 0 was asked); 0 when none.
  int HttpPort() const;
  int OscPort() const;
  ClientCounts Clients() const;
  // The events remote clients get, for the program itself (its log); as EventFeed::Subscribe.
  // They flow while the service listens.
  int SubscribeEvents(EventFeed::Subscriber send);
  void UnsubscribeEvents(int subscription);
  // An event of the program's own to every client of the events socket and the OSC feedback.
  void PublishEvent(const nlohmann::json& event);

 private:
  std::string Listen(const Settings& settings, const std::string& token);

  std::unique_ptr<Control> control_;
  std::unique_ptr<EventFeed> feed_;
  std::unique_ptr<HttpServer> http_;
  std::unique_ptr<OscEndpoint> osc_;
  std::string start_problem_;
};

}  // namespace tarvik::remote
