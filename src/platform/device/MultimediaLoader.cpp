#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <atomic>

#include "Log.h"
#include "MultimediaModule.h"

// Where the build put the module (DeviceModulePaths.cpp).
extern const char kMultimediaModuleBuilt[];

namespace MultimediaModule {

namespace {
std::atomic<bool> multimediaLoaded{false};
}  // namespace

// Next to the program first (an installed app), then where the build put it.
const Functions *functions() {
  static const Functions *loaded = [] {
    const QString name = QStringLiteral("libcreditcircle_multimedia.so");
    QStringList places;
    if (QCoreApplication::instance()) places << QDir(QCoreApplication::applicationDirPath()).filePath(name);
    places << QString::fromUtf8(kMultimediaModuleBuilt);
    for (const QString &path : places) {
      QLibrary module(path);
      if (!module.load()) continue;
      if (auto entry = reinterpret_cast<CreditCircleMultimediaEntry>(module.resolve("creditcircle_multimedia_functions"))) {
        multimediaLoaded = true;
        return entry();
      }
    }
    Log::line(QStringLiteral("media: the multimedia module cannot be loaded"));
    return static_cast<const Functions *>(nullptr);
  }();
  return loaded;
}

bool isLoaded() { return multimediaLoaded; }

}  // namespace MultimediaModule
