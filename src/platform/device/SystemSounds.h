#pragma once
// Short alert sounds and the vibration. Sounds play through the speaker when
// the machine has one; a vibration is only recorded, since nothing here vibrates.
#include <QList>
#include <QUrl>
#include <functional>

namespace SystemSounds {
using SoundId = quint32;
constexpr SoundId kVibrate = 4095;

// 0 when the file does not exist.
SoundId createSound(const QUrl &file);
// done runs on the main thread once the sound has played.
void play(SoundId id, std::function<void()> done = {});
void dispose(SoundId id);
// Sounds and vibrations asked for, oldest first.
QList<SoundId> played();
void clearPlayed();
}  // namespace SystemSounds

// This system has no proximity sensor: monitoring never switches on.
namespace ProximitySensor {
void setMonitoringEnabled(bool enabled);
bool isMonitoringEnabled();
bool proximityState();
}  // namespace ProximitySensor
