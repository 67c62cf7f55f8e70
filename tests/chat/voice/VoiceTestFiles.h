#pragma once
// Voice files for the tests: speech-like PCM and the common 44-byte WAV.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QVector>
#include <QtEndian>
#include <cmath>

namespace VoiceTestFiles {

// A voice-like signal: a gliding tone with harmonics and a syllable envelope.
inline QVector<qint16> speechSamples(int count, int seed = 1) {
  QVector<qint16> out(count);
  double phase = 0;
  for (int i = 0; i < count; ++i) {
    const double t = i / 8000.0;
    const double f0 = 140 + 40 * std::sin(2 * M_PI * 0.7 * t + seed);
    phase += 2 * M_PI * f0 / 8000.0;
    const double env = 0.55 + 0.45 * std::sin(2 * M_PI * 3.0 * t);
    const double v = env * (0.5 * std::sin(phase) + 0.3 * std::sin(2 * phase) + 0.15 * std::sin(3 * phase));
    out[i] = qint16(std::lround(v * 12000));
  }
  return out;
}

inline QByteArray le32(quint32 v) {
  QByteArray b(4, '\0');
  qToLittleEndian<quint32>(v, b.data());
  return b;
}
inline QByteArray le16(quint16 v) {
  QByteArray b(2, '\0');
  qToLittleEndian<quint16>(v, b.data());
  return b;
}

inline QByteArray pcmBytes(const QVector<qint16> &samples) {
  QByteArray b(samples.size() * 2, '\0');
  for (int i = 0; i < samples.size(); ++i) qToLittleEndian<qint16>(samples[i], b.data() + 2 * i);
  return b;
}

// 8 kHz mono 16-bit WAV with a format chunk of fmtSize bytes (16 or more).
inline QByteArray wavBytes(const QVector<qint16> &samples, quint32 fmtSize = 16, const QByteArray &extraChunk = {}) {
  const QByteArray pcm = pcmBytes(samples);
  QByteArray fmt = le16(1) + le16(1) + le32(8000) + le32(16000) + le16(2) + le16(16);
  fmt.append(QByteArray(int(fmtSize) - fmt.size(), '\0'));
  QByteArray body = QByteArray("WAVE") + "fmt " + le32(fmtSize) + fmt + extraChunk + "data" + le32(pcm.size()) + pcm;
  return QByteArray("RIFF") + le32(body.size()) + body;
}

inline bool writeFile(const QString &path, const QByteArray &bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

inline QByteArray readFile(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Samples of a WAV with a 44- or 48-byte header (the data chunk's contents).
inline QVector<qint16> wavSamples(const QByteArray &wav) {
  const int at = wav.indexOf("data");
  QVector<qint16> out;
  if (at < 0 || at + 8 > wav.size()) return out;
  const quint32 size = qFromLittleEndian<quint32>(wav.constData() + at + 4);
  const int n = int(qMin<qint64>(size, wav.size() - at - 8) / 2);
  out.resize(n);
  for (int i = 0; i < n; ++i) out[i] = qFromLittleEndian<qint16>(wav.constData() + at + 8 + 2 * i);
  return out;
}

}  // namespace VoiceTestFiles
