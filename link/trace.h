#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace tarvik {

enum class TraceDirection { kSent, kReceived };

// "hh:mm:ss-mmm -> 7a 01 ...\n" for bytes sent, "<-" for bytes received.
std::string TraceLine(const LocalDateTime& at, TraceDirection direction,
                      std::span<const std::uint8_t> bytes);

// Writes one whole line and flushes it, so the line survives the program being stopped even when
// the stream is a file or a pipe.
void EmitLine(std::FILE* out, std::string_view line);

// "<call> Error\n", then "GetLastError: <system text of error>\n".
void EmitCallError(std::FILE* out, std::string_view call, int error);

// Bytes that were waiting on the line before a request and were thrown away, in the error-line
// form: "PurgeComm Error\n", then "GetLastError: stale input discarded: 7a 01 ...\n".
void EmitDiscarded(std::FILE* out, std::span<const std::uint8_t> bytes);

}  // namespace tarvik
