/*
 * Keeps one process-wide optional answer that setAnswer writes and recordPermissionAnswer reads
 * back; it starts out as nullopt.
 */
#include "RecordPermissionTestSeam.h"

#include "RecordPermissionAnswer.h"

namespace {
std::optional<bool> &recordPermissionSeamAnswer() {
  static std::optional<bool> granted;
  return granted;
}
}  // namespace

std::optional<bool> recordPermissionAnswer() { return recordPermissionSeamAnswer(); }

void RecordPermissionTestSeam::setAnswer(std::optional<bool> granted) { recordPermissionSeamAnswer() = granted; }
