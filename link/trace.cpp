#include "link/trace.h"

#include <cstring>

#include "link/device_frame.h"

namespace tarvik {

std::string TraceLine(const LocalDateTime& at, TraceDirection direction,
                      std::span<const std::uint8_t> bytes) {
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d-%03d %s ", at.hour, at.minute, at.second,
                at.millisecond, direction == TraceDirection::kSent ? "->" : "<-");
  std::string line = stamp;
  line += HexBytes(bytes);
  line += '\n';
  return line;
}

void EmitLine(std::FILE* out, std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), out);
  std::fflush(out);
}

namespace {

void EmitErrorLines(std::FILE* out, std::string_view call, std::string_view text) {
  std::string line(call);
  line += " Error\n";
  EmitLine(out, line);
  line = "GetLastError: ";
  line += text;
  line += '\n';
  EmitLine(out, line);
}

}  // namespace

void EmitCallError(std::FILE* out, std::string_view call, int error) {
  EmitErrorLines(out, call, std::strerror(error));
}

void EmitDiscarded(std::FILE* out, std::span<const std::uint8_t> bytes) {
  EmitErrorLines(out, "PurgeComm", "stale input discarded: " + HexBytes(bytes));
}

}  // namespace tarvik
