#include "ImVideoThumbnail.h"
#include <QEventLoop>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>

QImage ImVideoThumbnail::firstFrame(const QString &path) {
  // The GStreamer back end of this Qt crashes on a file it cannot read; the
  // FFmpeg one reports an error. Only takes effect before the first player.
  if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND")) qputenv("QT_MEDIA_BACKEND", "ffmpeg");
  QMediaPlayer player;
  QVideoSink sink;
  player.setVideoSink(&sink);
  QImage frame;
  QEventLoop loop;
  QObject::connect(&sink, &QVideoSink::videoFrameChanged, &loop, [&](const QVideoFrame &f) {
    if (!frame.isNull() || !f.isValid()) return;
    frame = f.toImage();
    if (!frame.isNull()) loop.quit();
  });
  QObject::connect(&player, &QMediaPlayer::errorOccurred, &loop, [&]() { loop.quit(); });
  QObject::connect(&player, &QMediaPlayer::mediaStatusChanged, &loop, [&](QMediaPlayer::MediaStatus s) {
    if (s == QMediaPlayer::InvalidMedia || s == QMediaPlayer::EndOfMedia) loop.quit();
  });
  // Real time on purpose: a decoder that never answers must not hold the send.
  QTimer::singleShot(3000, &loop, &QEventLoop::quit);
  player.setSource(QUrl::fromLocalFile(path));
  player.play();
  if (frame.isNull()) loop.exec();
  player.stop();
  return frame;
}
