#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>

#include "platform/clock.h"

namespace tarvik {

// What became of `bytes` thrown away from the line before a request, on `out`: the rest of a
// reply this program gave up waiting for (`abandoned_unread` bytes of it still to come, counted
// down here) is noted as expected; only what follows it is stray and an error line. Never throws:
// the bytes are gone whatever the trace says.
void ReportDiscarded(std::FILE* out, const LocalDateTime& at, std::span<const std::uint8_t> bytes,
                     std::size_t& abandoned_unread);

}  // namespace tarvik
