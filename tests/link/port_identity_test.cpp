#include "link/linux/port_identity.h"

#include <sys/sysmacros.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tarvik {
namespace {

// Whether a name that led to one device may be opened again for what it leads to now, for the
// devices a real machine makes hard to have in a test: USB adapters plugged in and out.
TEST(PortIdentity, ANameIsOpenedAgainOnlyForTheDeviceItLedTo) {
  const dev_t usb0 = makedev(188, 0);
  const dev_t usb1 = makedev(188, 1);
  const dev_t pts3 = makedev(136, 3);
  const timespec earlier{100, 0};
  const timespec later{200, 0};
  const PortIdentity::Link by_id{makedev(0, 5), 41, earlier};
  const PortIdentity::Link by_id_made_anew{makedev(0, 5), 41, later};
  struct Case {
    const char* what;
    PortIdentity before;
    PortIdentity now;
    const char* refusal;  // nullptr: the same device
  };
  const Case cases[] = {
      {"an adapter plugged back: its node is made anew",
       {usb0, earlier, {}},
       {usb0, later, {}},
       nullptr},
      {"another adapter's number by the same node name",
       {usb0, earlier, {}},
       {usb1, later, {}},
       "/dev/x leads to another device now (188:1, not 188:0 as when it was opened)"},
      {"a by-id link made anew for its adapter at another number",
       {usb0, earlier, by_id},
       {usb1, later, by_id_made_anew},
       nullptr},
      {"the same link leading to another number",
       {usb0, earlier, by_id},
       {usb1, later, by_id},
       "/dev/x leads to another device now (188:1, not 188:0 as when it was opened)"},
      {"a link where a node was", {usb0, earlier, {}}, {usb1, later, by_id}, nullptr},
      {"the same pseudo-terminal", {pts3, earlier, {}}, {pts3, earlier, {}}, nullptr},
      {"a pseudo-terminal given the number of one that ended",
       {pts3, earlier, {}},
       {pts3, later, {}},
       "/dev/x is another pseudo-terminal now: the one opened before has ended"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(WhyAnotherDevice(c.before, c.now, "/dev/x"),
              c.refusal == nullptr ? "" : std::string(c.refusal));
  }
}

}  // namespace
}  // namespace tarvik
