// The order of the port names: std::sort needs a strict weak order, or it may run off the end of
// the names. Any three names must keep its rules, and ordering never depends on more than values.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "link/serial_port_list.h"

namespace {

using tarvik::NaturalLess;

void Require(bool condition) {
  if (!condition) std::abort();
}

bool Equivalent(std::string_view a, std::string_view b) {
  return !NaturalLess(a, b) && !NaturalLess(b, a);
}

}  // namespace

// Three names, cut at the first two 0 bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::size_t first = std::min(text.find('\0'), text.size());
  const std::size_t second = std::min(text.find('\0', first + 1), text.size());
  const std::string_view a = text.substr(0, first);
  const std::string_view b = first < text.size() ? text.substr(first + 1, second - first - 1) : "";
  const std::string_view c = second < text.size() ? text.substr(second + 1) : "";

  Require(!NaturalLess(a, a));
  Require(!(NaturalLess(a, b) && NaturalLess(b, a)));
  if (NaturalLess(a, b) && NaturalLess(b, c)) Require(NaturalLess(a, c));
  if (Equivalent(a, b) && Equivalent(b, c)) Require(Equivalent(a, c));
  // Incomparability is transitive: what is below one of two equivalent names is below the other.
  if (Equivalent(a, b)) Require(NaturalLess(c, a) == NaturalLess(c, b));
  return 0;
}
