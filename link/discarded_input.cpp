/*
 * Splits discarded bytes into the owed rest of an abandoned reply and strays, tracing each part
 * its own way.
 */
#include "link/discarded_input.h"

#include <algorithm>
#include <new>

#include "link/trace.h"

namespace tarvik {

void ReportDiscarded(std::FILE* out, const LocalDateTime& at, std::span<const std::uint8_t> bytes,
                     std::size_t& abandoned_unread) {
  const std::size_t expected = std::min(bytes.size(), abandoned_unread);
  // Counted down before tracing, so a failed allocation there cannot leave it stale.
  abandoned_unread -= expected;
  try {
    if (expected > 0) EmitLine(out, AbandonedReplyNote(at, bytes.first(expected)));
    if (expected < bytes.size()) EmitDiscarded(out, bytes.subspan(expected));
  } catch (const std::bad_alloc&) {
  }
}

}  // namespace tarvik
