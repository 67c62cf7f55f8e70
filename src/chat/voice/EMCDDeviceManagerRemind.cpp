/*
 * Plays the new-message sound and the vibration as system sounds and returns their ids; the
 * message sound is created anew for each call and disposed of through play's callback.
 */
#include <QUrl>

#include "EMCDDeviceManager.h"
#include "SystemSounds.h"

quint32 EMCDDeviceManager::playNewMessageSound() {
  const SystemSounds::SoundId id = SystemSounds::createSound(QUrl(QStringLiteral("qrc:/ImResources.bundle/in.caf")));
  SystemSounds::play(id, [id] { SystemSounds::dispose(id); });
  return id;
}

quint32 EMCDDeviceManager::playVibration() {
  SystemSounds::play(SystemSounds::kVibrate, [] { SystemSounds::dispose(SystemSounds::kVibrate); });
  return SystemSounds::kVibrate;
}
