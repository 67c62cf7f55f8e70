// The stand-in's data folder holds members, card numbers and card photos:
// only the user who runs the host may read it, and temporaries of writes a
// kill interrupted do not outlive the next start.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <sys/stat.h>

#include "Standin.h"
#include "StandinStore.h"

namespace {

// Returns the permission bits alone. On failure it gives 07777, which no masked mode can equal, so
// a missing file fails the comparison instead of passing.
mode_t standinFileMode(const QString &path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 0777) : 07777;
}

TEST(StandinPrivateState, FolderAndEveryFileAreTheOwnersAlone) {
  QTemporaryDir root;
  const QString data = QDir(root.path()).filePath("state");
  // Under this mask a file created with the usual 0666 would be readable by everyone (0644), so
  // 0600 must come from the host itself. The mask belongs to the whole process, which is why the
  // old one is put back.
  const mode_t before = ::umask(022);
  {
    Standin standin(data);
    ASSERT_TRUE(standin.start(0, 0));
    standin.store().update("captchas", [](QJsonObject &doc) {
      doc.insert("x", 1);
      return true;
    });
    QDir(data).mkpath("idcards");
  }
  ::umask(before);
  // The host is gone by now, so files written while it closed are checked as well.
  EXPECT_EQ(standinFileMode(data), 0700u);
  int files = 0;
  QDirIterator it(data, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    EXPECT_EQ(standinFileMode(path), 0600u) << path.toStdString();
    ++files;
  }
  // Without a minimum, an empty folder would pass the loop above.
  EXPECT_GE(files, 2) << "members and captchas at least";
}

TEST(StandinPrivateState, TemporariesOfInterruptedWritesAreRemovedAtStart) {
  QTemporaryDir data;
  // Both forms of temporary name: a document's name followed by six random characters, with or
  // without "tmp-" before them.
  const QStringList stale = {"members.json.AbC123", "sessions.json.tmp-x1Y2z3", "supply-favourites.json.tmp-Q9w8E7",
                             "supply-post-state.json.a1B2c3"};
  const QStringList kept = {"members.json.corrupt-1700000000000", "supply-favourites.json.corrupt-1700000000000",
                            "supply-favourites.json", "notes.txt"};
  for (const QString &name : stale + kept) {
    QFile f(QDir(data.path()).filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{\"old\": \"secret state\"}");
  }
  // Constructing the store is enough to clear them; nothing is read or updated first.
  StandinStore store(data.path());
  for (const QString &name : stale) EXPECT_FALSE(QFile::exists(QDir(data.path()).filePath(name))) << name.toStdString();
  for (const QString &name : kept) EXPECT_TRUE(QFile::exists(QDir(data.path()).filePath(name))) << name.toStdString();
}

}  // namespace
