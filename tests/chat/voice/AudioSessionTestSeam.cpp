/*
 * Keeps one atomic flag, false at first, that setHeldElsewhere stores and
 * audioSessionHeldElsewhere loads.
 */
#include "AudioSessionTestSeam.h"

#include <atomic>

#include "AudioSessionHolder.h"

namespace {
std::atomic<bool> audioSessionSeamHeld{false};
}  // namespace

bool audioSessionHeldElsewhere() { return audioSessionSeamHeld.load(); }

void AudioSessionTestSeam::setHeldElsewhere(bool held) { audioSessionSeamHeld.store(held); }
