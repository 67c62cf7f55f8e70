#pragma once
// FFmpeg (the MPEG-4 export, the check of a sample clip) lives in a module of
// its own, loaded the first time one of these is needed: linked with the
// program, FFmpeg and the libraries it pulls in loaded before main() at every
// start.
#include <QString>

namespace FfmpegModule {

struct Functions {
  // Copies (or converts) the streams of source into an MPEG-4 file at target;
  // false with a reason when that cannot be done.
  bool (*remux)(const QString &source, const QString &target, QString *why);
  // True when the file at path can be read and has pictures.
  bool (*hasPictures)(const QString &path);
};

// The module's functions; null when it cannot be loaded. Safe on any thread.
const Functions *functions();

// Whether the module is loaded in this process (for tests of its laziness).
bool isLoaded();

}  // namespace FfmpegModule

// The module's one entry.
using CreditCircleFfmpegEntry = const FfmpegModule::Functions *(*)();
