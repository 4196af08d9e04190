/*
 * Turns the link's condition into what the icon shows: a state, then its colour and tooltip, then
 * a balloon for some changes of state. Nothing is kept here between calls, so the caller holds the
 * last state and passes it in at the next look.
 */
#include "programs/windows_tray/tray_look.h"

#include "programs/windows_tray/tray_texts.h"

namespace tarvik::tray {
namespace {

const Bilingual& TextOf(LinkState state) {
  switch (state) {
    case LinkState::kConnected:
      return texts::kConnected;
    case LinkState::kLinkLost:
      return texts::kLinkLost;
    case LinkState::kNotConnected:
      break;
  }
  return texts::kNotConnected;
}

}  // namespace

LinkState NextLinkState(LinkState previous, bool link_up, bool link_wanted) {
  if (link_up) return LinkState::kConnected;
  // Down counts as lost only after kConnected or kLinkLost. A start without a device stays grey,
  // and a lost link stays red at each later look until it is up or no longer wanted.
  if (!link_wanted || previous == LinkState::kNotConnected) return LinkState::kNotConnected;
  return LinkState::kLinkLost;
}

Look LookOf(LinkState state, Language language) {
  static constexpr Colour kGreen{0x2e, 0xa0, 0x43};
  static constexpr Colour kRed{0xd0, 0x30, 0x30};
  static constexpr Colour kGrey{0x80, 0x80, 0x80};
  const Colour colour = state == LinkState::kConnected  ? kGreen
                        : state == LinkState::kLinkLost ? kRed
                                                        : kGrey;
  std::string tooltip(tarvik::texts::kTrayTooltip);
  tooltip.append(": ").append(TextOf(state).In(language));
  return {colour, tooltip};
}

std::optional<Balloon> BalloonFor(LinkState before, LinkState now, Language language) {
  const bool lost = before == LinkState::kConnected && now == LinkState::kLinkLost;
  const bool back = before == LinkState::kLinkLost && now == LinkState::kConnected;
  // Past this line `lost` alone tells the two cases apart, so it also serves as the warning flag.
  if (!lost && !back) return std::nullopt;
  return Balloon{std::string(tarvik::texts::kTrayTooltip), std::string(TextOf(now).In(language)),
                 lost};
}

}  // namespace tarvik::tray
