// The desktop's mail composer behind the photo browser's "邮件": xdg-email
// gets the file as one argument whatever characters its path holds, and only
// a desktop without a composer (no xdg-email, or one that finds none) is
// reported as unable to send mail.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QTemporaryDir>
#include <optional>

#include "MailComposer.h"
#include "Preferences.h"
#include "TestSupport.h"
#include "XdgEmailStandin.h"

namespace {

// The seven bytes stand in for a picture and are not read back here; the composer cases only need
// a path that exists. The QFile closes when it goes out of scope, so the content is written out
// before the caller passes the path on.
QString mailComposerFile(const QTemporaryDir &dir, const QString &name) {
  const QString path = dir.filePath(name);
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write("picture");
  return path;
}

// Turns the callback into a return value. The optional stays empty until the callback runs, so a
// composer that answers false differs from one that never answers: after 5 seconds without an
// answer the wait fails and the empty optional equals neither true nor false.
std::optional<bool> composeAndWait(const QString &file) {
  QObject context;
  std::optional<bool> opened;
  MailComposer::composeWithAttachment(file, &context, [&](bool ok) { opened = ok; });
  EXPECT_TRUE(TestSupport::waitUntil([&] { return opened.has_value(); }, 5000)) << "the composer's answer";
  return opened;
}

TEST(MailComposer, TheFileGoesToXdgEmailAsOneArgumentNeverThroughAShell) {
  QTemporaryDir dir;
  // Blanks, quotes and a command substitution a shell would run.
  const QString file = mailComposerFile(dir, QStringLiteral("a b'\";$(touch pwned) 图.jpg"));
  XdgEmailStandin standin(0);
  EXPECT_EQ(composeAndWait(file), std::optional<bool>(true));
  EXPECT_EQ(standin.arguments(), (QStringList{QStringLiteral("--attach"), file}));
  // A shell would create "pwned" in its working directory, so both the picture's folder and the
  // test's own current directory are checked.
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("pwned"))));
  EXPECT_FALSE(QFile::exists(QStringLiteral("pwned")));
}

TEST(MailComposer, OnlyADesktopWithoutAComposerCannotSendMail) {
  QTemporaryDir dir;
  const QString file = mailComposerFile(dir, QStringLiteral("IMG_1.jpg"));
  struct Case {
    const char *name;
    int exitCode;  // < 0: no xdg-email on PATH
    bool opened;
  };
  const Case cases[] = {{"composer opened", 0, true},
                        {"no composer found", 3, false},
                        {"composer failed", 4, false},
                        {"no xdg-email", -1, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    XdgEmailStandin standin(c.exitCode);
    EXPECT_EQ(composeAndWait(file), std::optional<bool>(c.opened));
  }
}

TEST(MailComposer, AMissingFileNeverStartsTheComposer) {
  QTemporaryDir dir;
  XdgEmailStandin standin(0);
  EXPECT_EQ(composeAndWait(dir.filePath(QStringLiteral("gone.jpg"))), std::optional<bool>(false));
  EXPECT_FALSE(standin.ran());
}

TEST(MailComposer, TheAttachmentFolderIsPrivateAndForgetsFilesAfterADay) {
  const QString folder = MailComposer::attachmentFolder();
  ASSERT_FALSE(folder.isEmpty());
  EXPECT_TRUE(folder.startsWith(Preferences::dataDirectory()));
  EXPECT_EQ(QFileInfo(folder).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther), 0);
  const QString old = QDir(folder).filePath(QStringLiteral("old.jpg"));
  const QString recent = QDir(folder).filePath(QStringLiteral("recent.jpg"));
  for (const QString &path : {old, recent}) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
  }
  QFile oldFile(old);
  ASSERT_TRUE(oldFile.open(QIODevice::ReadWrite));
  // Only the modification time moves. At two days old this file is past the one-day limit, while
  // the other, just written, is well within it.
  ASSERT_TRUE(oldFile.setFileTime(QDateTime::currentDateTime().addDays(-2), QFileDevice::FileModificationTime));
  oldFile.close();
  // Called again for its side effect: asking for the folder is what clears out the old files.
  MailComposer::attachmentFolder();
  EXPECT_FALSE(QFile::exists(old));
  EXPECT_TRUE(QFile::exists(recent));
  // The folder belongs to the application's data directory and not to a QTemporaryDir, so the test
  // removes what the purge left.
  QFile::remove(recent);
}

}  // namespace
