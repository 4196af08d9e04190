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
// The same with the program's own reason in place of the system's text.
void EmitCallFailure(std::FILE* out, std::string_view call, std::string_view reason);

// "hh:mm:ss-mmm -- <text>\n": something worth seeing in the trace that is neither a transfer nor a
// fault.
std::string TraceNote(const LocalDateTime& at, std::string_view text);

// Bytes that were waiting on the line before a request and were thrown away, in the error-line
// form: "PurgeComm Error\n", then "GetLastError: stale input discarded: 7a 01 ...\n".
void EmitDiscarded(std::FILE* out, std::span<const std::uint8_t> bytes);
// Bytes of the reply to a request this program stopped waiting for, thrown away as expected:
// "hh:mm:ss-mmm -- late reply to an abandoned request discarded: 7a 01 ...\n".
std::string AbandonedReplyNote(const LocalDateTime& at, std::span<const std::uint8_t> bytes);

}  // namespace tarvik
