/*
 * Holds one process-wide zone pointer, swapped atomically; the zone is not owned and must outlive
 * its use.
 */
#include "platform/local_zone.h"

#include <atomic>

namespace tarvik {
namespace {

std::atomic<const LocalZone*> replaced{nullptr};

}  // namespace

const LocalZone* ReplaceLocalZone(const LocalZone* zone) {
  return replaced.exchange(zone);
}

const LocalZone* ReplacedLocalZone() {
  return replaced.load();
}

}  // namespace tarvik
