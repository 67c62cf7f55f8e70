/*
 * Registers sound files under numeric ids and plays them through the multimedia module, logging
 * each id asked for. play looks up the file and either goes ahead at once or first has the module
 * loaded in the background.
 */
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
  // QFile knows resources by a colon path: qrc:/a.mp3 becomes :/a.mp3.
  const QString path = file.scheme() == QLatin1String("qrc") ? QLatin1Char(':') + file.path() : file.toLocalFile();
  if (!QFile::exists(path)) return 0;
  auto &r = systemSoundsFile::registry();
  // Ids start at 1 and skip kVibrate, so the 0 above can mean failure.
  if (r.next == kVibrate) ++r.next;
  const SoundId id = r.next++;
  r.files.insert(id, file);
  return id;
}

namespace systemSoundsFile {
void playFile(const QUrl &file, const std::function<void()> &done) {
  if (!file.isEmpty() && AudioDevices::hasSystemSpeaker()) {
    if (const MultimediaModule::Functions *system = MultimediaModule::functions()) {
      system->playSound(file, done);
      return;
    }
  }
  // With nothing to play, done is still called, through the main queue.
  if (done) Dispatch::mainAsync(done);
}
}  // namespace systemSoundsFile

void SystemSounds::play(SoundId id, std::function<void()> done) {
  auto &r = systemSoundsFile::registry();
  r.played.append(id);
  const QUrl file = id == kVibrate ? QUrl() : r.files.value(id);
  // An unknown or disposed id gives an empty URL, which needs no module.
  if (file.isEmpty() || MultimediaModule::isLoaded()) {
    systemSoundsFile::playFile(file, done);
    return;
  }
  // The first sound of a run (a new message's alert) loads the multimedia
  // module off the main thread, so the window does not wait for its libraries.
  Dispatch::globalAsync([file, done] {
    MultimediaModule::functions();
    // The URL was copied, so disposing of the id meanwhile does not cancel the sound.
    Dispatch::mainAsync([file, done] { systemSoundsFile::playFile(file, done); });
  });
}

void SystemSounds::dispose(SoundId id) {
  auto &r = systemSoundsFile::registry();
  r.files.remove(id);
}

QList<SystemSounds::SoundId> SystemSounds::played() { return systemSoundsFile::registry().played; }
void SystemSounds::clearPlayed() { systemSoundsFile::registry().played.clear(); }

// No sensor is behind these: enabling does nothing and both queries answer false.
void ProximitySensor::setMonitoringEnabled(bool) {}
bool ProximitySensor::isMonitoringEnabled() { return false; }
bool ProximitySensor::proximityState() { return false; }
