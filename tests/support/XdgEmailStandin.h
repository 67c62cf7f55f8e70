#pragma once
// A stand-in `xdg-email` first on PATH for one test: it keeps the arguments
// it was given (NUL-separated, so any character survives) and exits with the
// code asked for, as a desktop with or without a mail composer. Header only.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

class XdgEmailStandin {
 public:
  // exitCode < 0: no xdg-email at all on PATH.
  explicit XdgEmailStandin(int exitCode) : oldPath_(qgetenv("PATH")) {
    const QString bin = dir_.filePath(QStringLiteral("bin"));
    QDir().mkpath(bin);
    if (exitCode >= 0) {
      QFile script(QDir(bin).filePath(QStringLiteral("xdg-email")));
      script.open(QIODevice::WriteOnly);
      script.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > '%1'\nexit %2\n")
                       .arg(logPath())
                       .arg(exitCode)
                       .toUtf8());
      script.close();
      script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
      qputenv("PATH", QFile::encodeName(bin) + ":" + oldPath_);
    } else {
      qputenv("PATH", QFile::encodeName(bin));
    }
  }
  ~XdgEmailStandin() { qputenv("PATH", oldPath_); }

  bool ran() const { return QFile::exists(logPath()); }
  QStringList arguments() const {
    QFile log(logPath());
    if (!log.open(QIODevice::ReadOnly)) return {};
    QStringList out;
    for (const QByteArray &a : log.readAll().split('\0')) out << QString::fromUtf8(a);
    out.removeLast();  // after the last NUL
    return out;
  }

 private:
  QString logPath() const { return dir_.filePath(QStringLiteral("arguments")); }
  QTemporaryDir dir_;
  QByteArray oldPath_;
};
