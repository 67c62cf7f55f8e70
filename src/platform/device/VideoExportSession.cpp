/*
 * Exports a video through the FFmpeg module into a new file beside its source. exportNow() does
 * the work on the calling thread: it claims a name by creating an empty file, has the module write
 * over it, and removes it on failure. exportAsynchronously() runs the same on a global queue and
 * answers on the main thread.
 */
#include "VideoExportSession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <memory>

#include "Dispatch.h"
#include "FfmpegModule.h"
#include "Log.h"

namespace {

// Claims a file name nobody uses yet by creating the file empty.
QString videoExportClaimOutput(const QString &source) {
  // Another export can take the name between the look and the open; NewOnly then fails and the
  // next round finds another. The limit ends the loop where no file can be created at all.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const QString path = VideoExportSession::outputPathFor(source);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return path;
  }
  return {};
}

}  // namespace

QString VideoExportSession::outputPathFor(const QString &source) {
  const QFileInfo info(source);
  const QString stem = info.dir().filePath(info.completeBaseName());
  const QString sourcePath = info.absoluteFilePath();
  QString candidate = stem + QStringLiteral(".mp4");
  // "clip.mov" gives "clip.mp4", or "clip-1.mp4" if that exists; "clip.mp4" as the source gives
  // "clip-1.mp4".
  for (int n = 1; QFileInfo(candidate).absoluteFilePath() == sourcePath || QFileInfo::exists(candidate); ++n)
    candidate = QStringLiteral("%1-%2.mp4").arg(stem, QString::number(n));
  return candidate;
}

QString VideoExportSession::exportNow(const QString &source, QString *error) {
  QString why;
  QString target;
  const FfmpegModule::Functions *ffmpeg = nullptr;
  // The name is claimed last, so a missing source or module leaves no empty file behind.
  if (!QFileInfo(source).isFile()) {
    why = QStringLiteral("no such file");
  } else if (!(ffmpeg = FfmpegModule::functions())) {
    why = QStringLiteral("the FFmpeg module cannot be loaded");
  } else if ((target = videoExportClaimOutput(source)).isEmpty()) {
    why = QStringLiteral("no free file name");
  } else if (!ffmpeg->remux(source, target, &why) || QFileInfo(target).size() == 0) {
    if (why.isEmpty()) why = QStringLiteral("empty result");
    QFile::remove(target);
    target.clear();
  }
  if (target.isEmpty()) {
    Log::line(QStringLiteral("video export: ") + why);
    if (error) *error = why;
  }
  return target;
}

void VideoExportSession::exportAsynchronously(const QString &source, QObject *guard, Completion completion) {
  // The guard is watched on the main thread only, where it lives.
  QPointer<QObject> watched(guard);
  // A null QPointer alone cannot tell a guard that is gone from one never given.
  const bool guarded = guard != nullptr;
  Dispatch::globalAsync([source, watched, guarded, completion = std::move(completion)]() {
    const QString output = exportNow(source);
    Dispatch::mainAsync([output, watched, guarded, completion]() {
      if (guarded && !watched) return;
      if (completion) completion(output);
    });
  });
}
