/*
 * Turns the running recorder's peak level from decibels into a linear value: 0 gives 1, -20 gives
 * 0.1, and without a recorder the result is 0.
 */
#include <cmath>

#include "AudioRecorder.h"
#include "EMAudioRecorderUtil.h"
#include "EMCDDeviceManager.h"

double EMCDDeviceManager::emPeekRecorderVoiceMeter() {
  const auto recorder = EMAudioRecorderUtil::sharedInstance().recorder();
  if (!recorder) return 0;
  recorder->updateMeters();
  return std::pow(10.0, 0.05 * recorder->peakPowerForChannel(0));
}
