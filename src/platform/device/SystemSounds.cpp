#include "SystemSounds.h"

#include <QFile>
#include <QHash>
#include <memory>

#include "AudioDevices.h"
#include "Dispatch.h"
#include "MultimediaModule.h"

namespace systemSoundsFile {
struct Registry {
  QHash<SystemSounds::SoundId, QUrl> files;
  QList<SystemSounds::SoundId> played;
  SystemSounds::SoundId next = 1;
};
Registry &registry() {
  static Registry r;
  return r;
}
}  // namespace systemSoundsFile

SystemSounds::SoundId SystemSounds::createSound(const QUrl &file) {
  const QString path = file.scheme() == QLatin1String("qrc") ? QLatin1Char(':') + file.path() : file.toLocalFile();
  if (!QFile::exists(path)) return 0;
  auto &r = systemSoundsFile::registry();
  if (r.next == kVibrate) ++r.next;
  const SoundId id = r.next++;
  r.files.insert(id, file);
  return id;
}

void SystemSounds::play(SoundId id, std::function<void()> done) {
  auto &r = systemSoundsFile::registry();
  r.played.append(id);
  if (id != kVibrate && r.files.contains(id) && AudioDevices::hasSystemSpeaker()) {
    if (const MultimediaModule::Functions *system = MultimediaModule::functions()) {
      system->playSound(r.files.value(id), std::move(done));
      return;
    }
  }
  if (done) Dispatch::mainAsync(std::move(done));
}

void SystemSounds::dispose(SoundId id) {
  auto &r = systemSoundsFile::registry();
  r.files.remove(id);
}

QList<SystemSounds::SoundId> SystemSounds::played() { return systemSoundsFile::registry().played; }
void SystemSounds::clearPlayed() { systemSoundsFile::registry().played.clear(); }

void ProximitySensor::setMonitoringEnabled(bool) {}
bool ProximitySensor::isMonitoringEnabled() { return false; }
bool ProximitySensor::proximityState() { return false; }
