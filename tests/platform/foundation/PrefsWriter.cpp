// Writes one preference and then dies with SIGKILL, with no chance to flush.
#include <QCoreApplication>
#include <csignal>
#include <unistd.h>
#include "Preferences.h"

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  if (argc < 4) return 2;
  Preferences::setDataDirectory(QString::fromLocal8Bit(argv[1]));
  Preferences::standard().setObject(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
  ::kill(::getpid(), SIGKILL);
  return 0;
}
