/*
 * Builds the text of trace lines and error reports and writes it to a stream. The functions that
 * take a time return a finished line for the caller to write. The Emit functions write at once,
 * and all of them end in EmitLine, which flushes.
 */
#include "link/trace.h"

#include <cstring>

#include "link/device_frame.h"

namespace tarvik {

namespace {

// "hh:mm:ss-mmm <marker> <text>\n".
std::string StampedLine(const LocalDateTime& at, std::string_view marker, std::string_view text) {
  // Room for any four 32-bit ints: up to 11 characters each, four separators and the terminator
  // make 49.
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d-%03d ", at.hour, at.minute, at.second,
                at.millisecond);
  std::string line = stamp;
  line += marker;
  line += ' ';
  line += text;
  line += '\n';
  return line;
}

}  // namespace

std::string TraceLine(const LocalDateTime& at, TraceDirection direction,
                      std::span<const std::uint8_t> bytes) {
  return StampedLine(at, direction == TraceDirection::kSent ? "->" : "<-", HexBytes(bytes));
}

std::string TraceNote(const LocalDateTime& at, std::string_view text) {
  return StampedLine(at, "--", text);
}

void EmitLine(std::FILE* out, std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), out);
  std::fflush(out);
}

void EmitCallFailure(std::FILE* out, std::string_view call, std::string_view reason) {
  std::string line(call);
  line += " Error\n";
  // Each line is flushed by itself, so this one is out even if the program stops before the next.
  EmitLine(out, line);
  line = "GetLastError: ";
  line += reason;
  line += '\n';
  EmitLine(out, line);
}

void EmitCallError(std::FILE* out, std::string_view call, int error) {
  EmitCallFailure(out, call, std::strerror(error));
}

void EmitDiscarded(std::FILE* out, std::span<const std::uint8_t> bytes) {
  EmitCallFailure(out, "PurgeComm", "stale input discarded: " + HexBytes(bytes));
}

std::string AbandonedReplyNote(const LocalDateTime& at, std::span<const std::uint8_t> bytes) {
  return TraceNote(at, "late reply to an abandoned request discarded: " + HexBytes(bytes));
}

}  // namespace tarvik
