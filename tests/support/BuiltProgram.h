#pragma once
// A program of the build that a test or a benchmark starts. The build names it
// by its path from the running program's folder (app_starts_program,
// CMakeLists.txt), which is the same in every clone: an absolute path would
// compile every file of the program again in a clone at another path.
// Header only (the benchmarks use it without the test support library).
#include <QCoreApplication>
#include <QDir>
#include <QString>

inline QString builtProgram(const char *pathFromHere) {
  return QDir::cleanPath(QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromUtf8(pathFromHere)));
}
