// The app's data folder and the files in it hold the session token, the key
// pieces and the saved password: the user's alone from the moment they
// exist, and no temporary of a killed write keeps an older secret.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <sys/stat.h>

#include "Preferences.h"
#include "PrivateFiles.h"
#include "SecureStore.h"

namespace {

// Answers the permission bits, or 07777 when stat fails. The mask 0777 cannot give that value, so
// a missing file does not pass for one with the expected mode.
mode_t privateFileMode(const QString &path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 0777) : 07777;
}

class PrivateFilesTest : public ::testing::Test {
 protected:
  // With mask 022 a plainly created file gets 0644 and a folder 0755. The 0600 and 0700 checked
  // below therefore cannot come from a strict mask the suite was started with.
  void SetUp() override { previousMask = ::umask(022); }
  void TearDown() override {
    ::umask(previousMask);
    Preferences::setDataDirectory(QTemporaryDir().path());
  }
  QString file(const QString &name) const { return QDir(data).filePath(name); }

  mode_t previousMask = 022;
  QTemporaryDir root;
  // Declared after root, since members are initialised in order and this needs its path. The
  // folder does not exist yet, so the store has to create it.
  const QString data = QDir(root.path()).filePath("app/data");
};

TEST_F(PrivateFilesTest, StoreFolderAndFilesAreCreatedForTheOwnerOnly) {
  Preferences::setDataDirectory(data);
  Preferences::standard().setObject("token", QStringLiteral("0123456789abcdef"));
  ASSERT_TRUE(SecureStore::setSecret("password", "zhangwei123"));
  EXPECT_EQ(privateFileMode(data), 0700u);
  // The -wal and -shm files belong to SQLite's write-ahead log and are checked while the store is
  // still open.
  for (const char *name : {"preferences.sqlite", "preferences.sqlite-wal", "preferences.sqlite-shm", "secrets.bin"}) {
    ASSERT_TRUE(QFile::exists(file(name))) << name;
    EXPECT_EQ(privateFileMode(file(name)), 0600u) << name;
  }
  EXPECT_EQ(QDir(data).entryList(QDir::Files).filter("tmp").size(), 0) << "no temporary stays behind";
}

TEST_F(PrivateFilesTest, AFolderOfAnOlderVersionIsNarrowedWhenOpened) {
  ASSERT_TRUE(QDir().mkpath(data));
  ::chmod(QFile::encodeName(data).constData(), 0755);
  {
    // An empty file is enough: SQLite takes one of zero length as a new database, so the write
    // below works.
    QFile old(file("preferences.sqlite"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  }
  ::chmod(QFile::encodeName(file("preferences.sqlite")).constData(), 0644);
  Preferences::setDataDirectory(data);
  Preferences::standard().setObject("k", 1);
  EXPECT_EQ(privateFileMode(data), 0700u);
  EXPECT_EQ(privateFileMode(file("preferences.sqlite")), 0600u);
  EXPECT_EQ(Preferences::standard().integerForKey("k"), 1);
}

TEST_F(PrivateFilesTest, TemporariesOfAKilledSecretWriteAreSweptWhenTheStoreOpens) {
  ASSERT_TRUE(PrivateFiles::makePrivateDir(data));
  // Both forms end in six characters, while the notes file below has five after the dot and must
  // stay.
  const QStringList stale = {"secrets.bin.Xy12Ab", "secrets.bin.tmp-Q1w2E3"};
  for (const QString &name : stale) {
    QFile f(file(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("token of a member who signed out");
  }
  QFile other(file("secrets.bin.notes"));
  ASSERT_TRUE(other.open(QIODevice::WriteOnly));
  other.close();
  Preferences::setDataDirectory(data);
  // The old files must be gone by the time the first secret has been read.
  EXPECT_EQ(SecureStore::secret("password"), "");
  for (const QString &name : stale) EXPECT_FALSE(QFile::exists(file(name))) << name.toStdString();
  EXPECT_TRUE(QFile::exists(file("secrets.bin.notes"))) << "only the temporaries' names are swept";
}

TEST_F(PrivateFilesTest, AtomicWriteReplacesWholeAndFailsCleanly) {
  ASSERT_TRUE(PrivateFiles::makePrivateDir(data));
  ASSERT_TRUE(PrivateFiles::writeAtomically(file("a.bin"), "first"));
  ASSERT_TRUE(PrivateFiles::writeAtomically(file("a.bin"), "second, longer"));
  QFile f(file("a.bin"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), "second, longer");
  EXPECT_EQ(privateFileMode(file("a.bin")), 0600u);
  // The folder is missing, so the write reports failure; the listing after it shows that none of
  // the three writes left a temporary behind.
  EXPECT_FALSE(PrivateFiles::writeAtomically(file("missing/a.bin"), "x"));
  EXPECT_EQ(QDir(data).entryList(QDir::Files), QStringList{"a.bin"});
}

}  // namespace
