#pragma once
// Exports a recorded video as an MPEG-4 file with its index at the front, so
// a receiver can start playing before the whole file has arrived. Streams the
// MPEG-4 container can carry are copied as they are; others are converted
// (pictures to H.264, sound to AAC). A file without pictures, or one that
// cannot be read, is not exported. The export never writes over an existing file:
// the new file takes the source's name with the extension "mp4", or a
// numbered variant of it when that name is taken (a source already ending in
// "mp4" included).
#include <QObject>
#include <QString>
#include <functional>

class VideoExportSession {
 public:
  // The path the export of `source` would write now.
  static QString outputPathFor(const QString &source);

  // Exports on the calling thread and answers the new file's path, or an
  // empty text when no file came out (a partial file is removed). `error`,
  // when given, gets a line for the log.
  static QString exportNow(const QString &source, QString *error = nullptr);

  // Exports on a global queue; the completion runs on the main thread with
  // the new file's path or an empty text. It is dropped when `guard` is gone
  // by then (the file is still written).
  using Completion = std::function<void(const QString &outputPath)>;
  static void exportAsynchronously(const QString &source, QObject *guard, Completion completion);

 private:
  VideoExportSession() = delete;
};
