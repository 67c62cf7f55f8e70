#pragma once
// Where voice recordings live, and the WAV and AMR files beside a voice file.
#include <QString>

namespace EMVoicePaths {
// "<home>/Library/appdata/chatbuffer/<fileName>" under the app's data folder.
QString recordingPath(const QString &fileName);
// The path with its last extension replaced (or added).
QString withExtension(const QString &path, const QString &extension);
}  // namespace EMVoicePaths
