/*
 * Creates the shared device manager, probing once for a proximity sensor, and switches the audio
 * session between recording, playback and ambient use, calling the session only for what differs
 * from the remembered state.
 */
#include "EMCDDeviceManager.h"

#include "SystemSounds.h"

EMCDDeviceManager &EMCDDeviceManager::sharedInstance() {
  static EMCDDeviceManager manager;
  return manager;
}

EMCDDeviceManager::EMCDDeviceManager() {
  // Whether the sensor exists shows in whether monitoring switches on.
  ProximitySensor::setMonitoringEnabled(true);
  isSupportProximitySensor_ = ProximitySensor::isMonitoringEnabled();
  if (isSupportProximitySensor_) ProximitySensor::setMonitoringEnabled(false);
}

EMVoiceResult EMCDDeviceManager::setupAudioSessionCategory(int category, bool isActive) {
  // After a successful (1, true), the same request again finds nothing to change and leaves the
  // session alone. Categories other than 1 and 2 mean ambient.
  bool changeActivity = false;
  if (isActive != currActive_) {
    currActive_ = isActive;
    changeActivity = true;
  }
  const AudioSession::Category wanted = category == 2   ? AudioSession::Category::Record
                                        : category == 1 ? AudioSession::Category::Playback
                                                        : AudioSession::Category::Ambient;
  AudioSession &session = AudioSession::sharedInstance();
  if (wanted != currCategory_) session.setCategory(wanted);
  if (changeActivity && !session.setActive(isActive, true)) return EMVoiceErrors::deviceFailed();
  currCategory_ = wanted;
  return std::nullopt;
}
