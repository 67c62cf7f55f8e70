// Under libFuzzer: the Qt application the readers expect, made once.
#include <QApplication>
#include <QTemporaryDir>
#include <cstdlib>

#include "Preferences.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static QApplication app(*argc, *argv);
  static QTemporaryDir data;
  Preferences::setDataDirectory(data.path());
  return 0;
}
