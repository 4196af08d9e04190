#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "layouts/wall_layout.h"
#include "link/transact.h"
#include "tests/support/scripted_port.h"
#include "tests/support/virtual_clock.h"
#include "tools/tarvik-sim/sim_device.h"

namespace tarvik::testing {

// A processor with a whole wall on a scripted port in virtual time: the simulator's device model
// answers 20 ms after each request, except for what a test silences or makes busy.
class ScriptedWall {
 public:
  using Hook = std::function<void(const DeviceFrame& request)>;

  explicit ScriptedWall(sim::DeviceSettings settings = {});

  const Link& link() const { return link_; }
  VirtualClock& clock() { return clock_; }

  // Gives the device a value, as a set frame would.
  void Set(WallPlace place, GeometryField field, std::int32_t value);
  // What the device holds, read as the program would read it.
  ChannelGeometry Holds(WallPlace place);

  // Requests that name the channel (its reads and its sets) go unanswered.
  void SilenceChannel(int channel);
  void SilenceAll();
  // The next `count` requests get the busy reply.
  void BusyNext(int count);
  // Runs on the exchange's thread for every request, before it is answered.
  void OnRequest(Hook hook);

  // Every request written so far, bytes 2 to 7 in hexadecimal ("9f 00 00 00 00 00").
  std::vector<std::string> Requests() const;
  // Those whose byte 2 is a set command of the geometry.
  std::vector<std::string> SetRequests() const;

 private:
  void Respond(ScriptedPort& port, const DeviceFrame& request);

  VirtualClock clock_ = VirtualClock::AtLocal(2026, 3, 14, 19, 30, 0);
  ScriptedPort port_{clock_};
  std::atomic<std::uint8_t> device_id_{1};
  Link link_{port_, clock_, device_id_};

  std::mutex mutex_;
  sim::SimDevice device_;
  std::set<int> silent_channels_;
  bool all_silent_ = false;
  int busy_ = 0;
  Hook hook_;
};

}  // namespace tarvik::testing
