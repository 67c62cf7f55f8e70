// The program as a member starts it: up to its first frame it maps none of
// the libraries it loads only when first needed (FFmpeg with its codecs,
// OpenSSL's cipher, the web engine, Qt Multimedia with the sound libraries).
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "BuiltProgram.h"

namespace {

// The shared objects mapped by the running process pid.
QStringList mappedLibraries(qint64 pid) {
  QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
  if (!maps.open(QIODevice::ReadOnly)) return {};
  QStringList names;
  for (const QByteArray &line : maps.readAll().split('\n')) {
    const qsizetype slash = line.lastIndexOf('/');
    if (slash >= 0 && line.contains(".so")) names << QString::fromUtf8(line.mid(slash + 1));
  }
  names.removeDuplicates();
  return names;
}

TEST(ProgramLibraries, AStartLoadsNoFfmpegOpensslWebEngineNorMultimedia) {
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("HOME", home.path());
  env.insert("XDG_DATA_HOME", home.filePath("data"));
  env.insert("XDG_CONFIG_HOME", home.filePath("config"));
  env.insert("XDG_CACHE_HOME", home.filePath("cache"));
  env.insert("APP_REPORT_STARTUP", "1");
  env.insert("QT_QPA_PLATFORM", "offscreen");
  // No run setting names a clip: nothing at start has a video to look at.
  env.remove("APP_CAMERA_MOVIE");
  QProcess app;
  app.setProcessEnvironment(env);
  app.setStandardErrorFile(QProcess::nullDevice());
  app.start(builtProgram(APP_BINARY), {});
  ASSERT_TRUE(app.waitForStarted(10000));
  QByteArray out;
  while (!out.contains("startup ") && app.waitForReadyRead(30000)) out += app.readAllStandardOutput();
  ASSERT_TRUE(out.contains("startup ")) << out.constData();
  const QStringList libraries = mappedLibraries(app.processId());
  app.kill();
  app.waitForFinished(5000);

  ASSERT_TRUE(libraries.join(QLatin1Char(' ')).contains(QStringLiteral("libQt6Widgets.so"))) << libraries.join(' ').toStdString();
  for (const char *lazy : {"libavcodec", "libavformat", "libswscale", "libswresample", "libcreditcircle_ffmpeg",
                           "libcrypto.so", "libcreditcircle_crypto",
                           "libQt6WebEngineCore", "libcreditcircle_webengine",
                           "libQt6Multimedia", "libcreditcircle_multimedia", "libpulse", "libsndfile"}) {
    for (const QString &name : libraries) EXPECT_FALSE(name.startsWith(lazy)) << name.toStdString();
  }
}

}  // namespace
