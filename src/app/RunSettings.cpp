/*
 * Turns environment settings into simulated devices. apply() handles picture, movie, position and
 * microphone independently: a usable value is handed to the class that plays the device, a bad one
 * adds a line to the answer and the rest still run. The two helpers check a movie and decode
 * samples without changing any setting.
 */
#include "RunSettings.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QtEndian>
#include <algorithm>
#include <memory>

#include "AudioDevices.h"
#include "CameraPicker.h"
#include "FfmpegModule.h"
#include "GeoLocator.h"
#include "LocationManager.h"
#include "WholeText.h"

QStringList RunSettings::apply(const QProcessEnvironment &environment) {
  QStringList problems;
  const QString picture = environment.value(QString::fromLatin1(kCameraPicture));
  if (!picture.isEmpty()) {
    QImageReader reader(picture);
    // canRead checks the format without decoding the whole picture, so a file damaged further in
    // can still pass.
    if (reader.canRead()) CameraPicker::setPictureSource(picture);
    else problems << QStringLiteral("%1: 无法读取图片 %2").arg(QString::fromLatin1(kCameraPicture), picture);
  }

  const QString movie = environment.value(QString::fromLatin1(kCameraMovie));
  if (!movie.isEmpty()) {
    if (isReadableMovie(movie)) CameraPicker::setMovieSource(movie);
    else problems << QStringLiteral("%1: 无法读取视频 %2").arg(QString::fromLatin1(kCameraMovie), movie);
  }

  const QString position = environment.value(QString::fromLatin1(kFixedPosition)).trimmed();
  if (!position.isEmpty()) {
    static const QRegularExpression pair =
        wholeTextPattern(QStringLiteral("(-?\\d{1,2}(?:\\.\\d+)?)\\s*,\\s*(-?\\d{1,3}(?:\\.\\d+)?)"));
    const QRegularExpressionMatch m = pair.match(position);
    // "39.9, 116.4" gives 39.9 and 116.4. "95,10" fits the pattern but fails the range test; the
    // zeros of a failed match are never used.
    const double latitude = m.hasMatch() ? m.captured(1).toDouble() : 0;
    const double longitude = m.hasMatch() ? m.captured(2).toDouble() : 0;
    if (m.hasMatch() && latitude >= -90 && latitude <= 90 && longitude >= -180 && longitude <= 180) {
      // Both the device's location manager and the map SDK's locator report it.
      LocationManager::simulatePosition(latitude, longitude);
      GeoLocator::simulatePosition({latitude, longitude});
    } else
      problems << QStringLiteral("%1: 位置应为\"纬度,经度\"，收到 %2").arg(QString::fromLatin1(kFixedPosition), position);
  }

  const QString microphone = environment.value(QString::fromLatin1(kMicrophonePcm));
  if (!microphone.isEmpty()) {
    // The read stops at 8000 × 2 × 600 = 9,600,000 bytes, plus 4096 for a WAV header.
    QFile file(microphone);
    // More than ten minutes of samples is more than a call test needs.
    const QVector<qint16> heard =
        file.open(QIODevice::ReadOnly) ? microphoneSamples(file.read(8000 * 2 * 600 + 4096)) : QVector<qint16>();
    // The repeat loop below ends only because heard is not empty.
    if (!heard.isEmpty()) {
      // Heard over and over, ten minutes at most, then silence.
      QVector<qint16> looped;
      looped.reserve(8000 * 600);
      while (looped.size() + heard.size() <= 8000 * 600) looped += heard;
      // Only whole copies are added: 7 seconds, 56,000 samples, fit 85 times. A recording just
      // over ten minutes fits not even once and is used as it is.
      if (looped.isEmpty()) looped = heard;
      AudioDevices::setMicrophoneFactory([looped] { return std::make_unique<SimulatedMicrophone>(looped); });
    } else
      problems << QStringLiteral("%1: 无法读取 8 kHz 单声道 16 位声音 %2").arg(QString::fromLatin1(kMicrophonePcm), microphone);
  }
  return problems;
}

QVector<qint16> RunSettings::microphoneSamples(const QByteArray &file) {
  const auto *bytes = reinterpret_cast<const uchar *>(file.constData());
  qsizetype begin = 0, length = file.size();
  if (file.startsWith("RIFF")) {
    // Chunks after "RIFF", size, "WAVE": "fmt " must say PCM, mono, 8 kHz, 16 bit.
    if (file.size() < 12 || file.mid(8, 4) != "WAVE") return {};
    bool format = false;
    qsizetype at = 12;
    length = 0;
    // Eight bytes must remain for a chunk's id and size.
    while (at + 8 <= file.size()) {
      const QByteArray id = file.mid(at, 4);
      const quint32 size = qFromLittleEndian<quint32>(bytes + at + 4);
      const qsizetype body = at + 8;
      if (id == "data") {
        // Only what was read of a long recording.
        begin = body;
        length = std::min<qsizetype>(size, file.size() - body);
        break;
      }
      // Keeps the reads below inside the file; only "data" may claim more than was read.
      if (qsizetype(size) > file.size() - body) return {};
      if (id == "fmt ") {
        // The fields read next end at byte 16 of the chunk.
        if (size < 16) return {};
        format = qFromLittleEndian<quint16>(bytes + body) == 1 && qFromLittleEndian<quint16>(bytes + body + 2) == 1 &&
                 qFromLittleEndian<quint32>(bytes + body + 4) == 8000 &&
                 qFromLittleEndian<quint16>(bytes + body + 14) == 16;
      }
      // Chunks are padded to an even length: a size of 17 moves on by 18.
      at = body + size + (size & 1);
    }
    // Also refuses a file whose "data" comes before "fmt ", as the walk stops at "data".
    if (!format) return {};
  }
  // An odd last byte is dropped: 5 bytes give 2 samples.
  QVector<qint16> samples(length / 2);
  for (qsizetype i = 0; i < samples.size(); ++i) samples[i] = qint16(qFromLittleEndian<quint16>(bytes + begin + 2 * i));
  return samples;
}

bool RunSettings::isReadableMovie(const QString &path) {
  // Only a clip that names a file loads the FFmpeg module (a start without
  // the setting does not).
  if (!QFileInfo(path).isFile()) return false;
  const FfmpegModule::Functions *ffmpeg = FfmpegModule::functions();
  // Without the module the answer is false, so the movie is reported as unreadable.
  return ffmpeg && ffmpeg->hasPictures(path);
}
