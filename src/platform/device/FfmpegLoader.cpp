#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <atomic>

#include "FfmpegModule.h"
#include "Log.h"

// Where the build put the module (DeviceModulePaths.cpp).
extern const char kFfmpegModuleBuilt[];

namespace FfmpegModule {

namespace {
std::atomic<bool> ffmpegLoaded{false};
}  // namespace

// Next to the program first (an installed app), then where the build put it.
const Functions *functions() {
  static const Functions *loaded = [] {
    const QString name = QStringLiteral("libcreditcircle_ffmpeg.so");
    QStringList places;
    if (QCoreApplication::instance()) places << QDir(QCoreApplication::applicationDirPath()).filePath(name);
    places << QString::fromUtf8(kFfmpegModuleBuilt);
    for (const QString &path : places) {
      QLibrary module(path);
      if (!module.load()) continue;
      if (auto entry = reinterpret_cast<CreditCircleFfmpegEntry>(module.resolve("creditcircle_ffmpeg_functions"))) {
        ffmpegLoaded = true;
        return entry();
      }
    }
    Log::line(QStringLiteral("video: the FFmpeg module cannot be loaded"));
    return static_cast<const Functions *>(nullptr);
  }();
  return loaded;
}

bool isLoaded() { return ffmpegLoaded; }

}  // namespace FfmpegModule
