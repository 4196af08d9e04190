#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/language.h"

namespace tarvik::tray {

// The processor's link as the icon tells it.
enum class LinkState : std::uint8_t {
  kNotConnected,  // never connected since the start, or the operator disconnected
  kConnected,     // the device answers
  kLinkLost,      // it answered, and no longer does: the service is bringing it back
};

// The state after a look at the service: `link_up` as the session has it, `link_wanted` unless
// the operator disconnected. A link that is down after having been up is lost, not absent.
LinkState NextLinkState(LinkState previous, bool link_up, bool link_wanted);

struct Colour {
  std::uint8_t red, green, blue;
  bool operator==(const Colour&) const = default;
};

struct Look {
  Colour colour;        // of the icon's disc
  std::string tooltip;  // within the 127 characters a notification icon's tip holds
};
Look LookOf(LinkState state, Language language);

// A balloon when the link is lost and when it is back; none for the first connect or a
// disconnect the operator asked for.
struct Balloon {
  std::string title;
  std::string text;
  bool warning = false;
  bool operator==(const Balloon&) const = default;
};
std::optional<Balloon> BalloonFor(LinkState before, LinkState now, Language language);

}  // namespace tarvik::tray
