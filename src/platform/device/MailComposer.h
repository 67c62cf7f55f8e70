#pragma once
// The desktop's mail composer, as the phone's mail sheet: a new message with
// a file attached, through xdg-email (xdg-utils). The program and the file
// go to it as an argument vector, never through a shell. A desktop without
// xdg-email, or whose xdg-email finds no composer, cannot send mail.
#include <QString>
#include <functional>

class QObject;

class MailComposer {
 public:
  // Starts the composer with the file attached. `done` comes on the main
  // thread, unless `context` has gone: true once the composer took the
  // message, false where none is set up. It never blocks: a composer that
  // keeps xdg-email running until it closes reports only then.
  static void composeWithAttachment(const QString &file, QObject *context, std::function<void(bool opened)> done);

  // A private folder of the app for files handed to the composer, with the
  // files older than a day removed; empty where it cannot be made.
  static QString attachmentFolder();

 private:
  MailComposer() = delete;
};
