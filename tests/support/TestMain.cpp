// Shared main of every test executable: an offscreen application, a private
// data folder for the preferences store, and GoogleTest.
#include <QApplication>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include "Preferences.h"
#include "UnservedPathsCheck.h"

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
  testing::InitGoogleMock(&argc, argv);
  testing::UnitTest::GetInstance()->listeners().Append(new UnservedPathsCheck);
  QApplication app(argc, argv);
  QTemporaryDir dataDir;
  Preferences::setDataDirectory(dataDir.path());
  return RUN_ALL_TESTS();
}
