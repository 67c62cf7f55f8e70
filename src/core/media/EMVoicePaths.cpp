/*
 * Builds voice file paths by string work alone, without touching the disk.
 */
#include "EMVoicePaths.h"

#include "Preferences.h"

QString EMVoicePaths::recordingPath(const QString &fileName) {
  return QStringLiteral("%1/Library/appdata/chatbuffer/%2").arg(Preferences::dataDirectory(), fileName);
}

QString EMVoicePaths::withExtension(const QString &path, const QString &extension) {
  const int slash = path.lastIndexOf(QLatin1Char('/'));
  const int dot = path.lastIndexOf(QLatin1Char('.'));
  // A dot that starts the file name is no extension: "a/.amr" has slash 1 and dot 2, so the whole
  // path stays the stem. A dot in a folder name is passed over too.
  const QString stem = dot > slash + 1 ? path.left(dot) : path;
  return stem + QLatin1Char('.') + extension;
}
