/*
 * Opens a mail draft by running xdg-email as a child process, and provides a folder for the files
 * handed to it. The outcome of a request goes through one shared closure, reached from the early
 * check, the process's exit or its failure to start. No state is kept between requests, and each
 * process object is deleted once its outcome is known.
 */
#include "MailComposer.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>

#include "Preferences.h"
#include "PrivateFiles.h"

void MailComposer::composeWithAttachment(const QString &file, QObject *context, std::function<void(bool)> done) {
  if (!context) return;
  QPointer<QObject> guard(context);
  auto finish = [guard, done](bool opened) {
    if (guard && done) done(opened);
  };
  const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
  if (program.isEmpty() || !QFileInfo(file).isFile()) {
    QMetaObject::invokeMethod(context, [finish] { finish(false); }, Qt::QueuedConnection);
    return;
  }
  // Not owned by the caller: closing the viewer must not kill a composer
  // that is still starting.
  auto *process = new QProcess;
  process->setProgram(program);
  process->setArguments({QStringLiteral("--attach"), QFileInfo(file).absoluteFilePath()});
  process->setStandardInputFile(QProcess::nullDevice());
  process->setStandardOutputFile(QProcess::nullDevice());
  process->setStandardErrorFile(QProcess::nullDevice());
  QObject::connect(process, &QProcess::finished, process, [process, finish](int code, QProcess::ExitStatus status) {
    process->deleteLater();
    finish(status == QProcess::NormalExit && code == 0);
  });
  // A crash raises errorOccurred as well as finished, so only a failed start, after which finished
  // never comes, is handled here; otherwise `done` would run twice.
  QObject::connect(process, &QProcess::errorOccurred, process, [process, finish](QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart) return;
    process->deleteLater();
    finish(false);
  });
  process->start();
}

QString MailComposer::attachmentFolder() {
  const QString folder = QDir(Preferences::dataDirectory()).filePath(QStringLiteral("mail-attachments"));
  if (!PrivateFiles::makePrivateDir(folder)) return QString();
  const QDateTime dayAgo = QDateTime::currentDateTimeUtc().addDays(-1);
  // A file modified 25 hours ago goes, one from 23 hours ago stays; subfolders are left alone.
  for (const QFileInfo &info : QDir(folder).entryInfoList(QDir::Files))
    if (info.lastModified().toUTC() < dayAgo) QFile::remove(info.absoluteFilePath());
  return folder;
}
