/*
 * Checks that preferences keep their values and types across a reopen and a killed writer, and
 * what happens to a store file that is damaged, unopenable or locked. Pointing the data directory
 * at another folder closes the open store, and pointing it back reads the file again; most tests
 * work by such switches. Damage is told by a report and a renamed copy beside the store. Reports
 * gather in shared state until taken, so a test clears them before the step it checks.
 */
#include <gtest/gtest.h>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include "BuiltProgram.h"
#include "DamagedStores.h"
#include "Preferences.h"
#include "Value.h"
#include <sqlite3.h>

class PreferencesTest : public ::testing::Test {
 protected:
  void SetUp() override { Preferences::setDataDirectory(dir.path()); }
  // Moves the store off dir before the fixture's member deletes that folder.
  void TearDown() override { Preferences::setDataDirectory(QTemporaryDir().path()); }
  QTemporaryDir dir;
};

TEST_F(PreferencesTest, TypedValuesSurviveReopen) {
  auto &p = Preferences::standard();
  const QDateTime when = QDateTime::fromSecsSinceEpoch(1700000000);
  p.setObject("text", QString("中文"));
  // Larger than 32 bits can hold, so a value cut to int on the way would show.
  p.setObject("num", qint64(13800138000));
  p.setObject("flag", true);
  // The length is given because the zero byte would otherwise end the text.
  p.setObject("data", QByteArray("\x00\x01", 2));
  p.setObject("date", when);
  // The null inside the record must come back as a null, not as a missing key.
  p.setObject("record", QVariantMap{{"cruID", "123"}, {"list", QVariantList{1, "a"}}, {"n", Value::null()}});
  Preferences::setDataDirectory(dir.path());  // reopen from disk
  EXPECT_EQ(p.stringForKey("text"), "中文");
  EXPECT_EQ(p.integerForKey("num"), 13800138000LL);
  EXPECT_TRUE(p.boolForKey("flag"));
  EXPECT_EQ(p.objectForKey("data").toByteArray(), QByteArray("\x00\x01", 2));
  EXPECT_EQ(p.objectForKey("date").toDateTime(), when);
  const QVariantMap rec = p.dictionaryForKey("record");
  EXPECT_EQ(rec["cruID"].toString(), "123");
  EXPECT_EQ(rec["list"].toList().size(), 2);
  EXPECT_TRUE(Value::isNull(rec["n"]));
}

TEST_F(PreferencesTest, RemoveAndMissingReads) {
  auto &p = Preferences::standard();
  p.setObject("k", QString("v"));
  p.removeObject("k");
  p.setObject("n", 5);
  p.setObject("n", QVariant());  // a missing value removes
  Preferences::setDataDirectory(dir.path());
  EXPECT_FALSE(p.contains("k"));
  EXPECT_FALSE(p.contains("n"));
  EXPECT_FALSE(p.objectForKey("k").isValid());
  EXPECT_EQ(p.stringForKey("k"), "");
  p.setObject("num", 5);
  EXPECT_EQ(p.stringForKey("num"), "") << "stringForKey reads texts only";
  EXPECT_TRUE(p.dictionaryForKey("num").isEmpty());
}

TEST_F(PreferencesTest, KilledWriterLosesNothing) {
  QProcess child;
  child.start(builtProgram(PREFS_WRITER_PATH), {dir.path(), "afterKill", "written-before-kill"});
  ASSERT_TRUE(child.waitForFinished(20000));
  // Qt reports death by a signal as CrashExit. A normal exit would mean that the writer returned
  // early, for example for too few arguments.
  EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << "the writer kills itself right after the write";
  Preferences::setDataDirectory(dir.path());
  EXPECT_EQ(Preferences::standard().stringForKey("afterKill"), "written-before-kill");
}

namespace {
// Overwrites part of a closed store file; answers the whole file after.
QByteArray prefsDamage(const QString &file, qint64 offset, qint64 length) {
  QFile f(file);
  if (!f.open(QIODevice::ReadWrite)) return {};
  if (length < 0) {
    f.resize(offset);
  } else {
    f.seek(offset);
    f.write(QByteArray(int(length), '\xa5'));
  }
  // The position is wherever the write ended, and readAll starts from the position, so it goes
  // back to the start for the whole file.
  f.seek(0);
  return f.readAll();
}
}  // namespace

TEST_F(PreferencesTest, ADamagedStoreIsSetAsideOnceAndTheNextSignInIsKept) {
  struct Case {
    const char *name;
    qint64 offset, length;  // a negative length truncates at offset
  };
  // Page 2 is the root of the values table.
  const Case cases[] = {{"header", 0, 100}, {"values page", 4096, 4096}, {"truncated", 4096 * 3, -1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir data;
    const QString file = QDir(data.path()).filePath("preferences.sqlite");
    auto &p = Preferences::standard();
    Preferences::setDataDirectory(data.path());
    // 40 values of 400 characters make 16000, more than the 4096 * 3 = 12288 bytes the truncated
    // case leaves, so that cut removes stored content.
    for (int i = 0; i < 40; ++i) p.setObject(QStringLiteral("filler%1").arg(i), QString(400, QChar(u'x')));
    p.setString("token", "old-session");
    Preferences::setDataDirectory(dir.path());  // closes the store
    const QByteArray damaged = prefsDamage(file, c.offset, c.length);
    ASSERT_FALSE(damaged.isEmpty());
    // Drops reports left from earlier steps, so the comparison below sees just those of this
    // reopen.
    DamagedStores::takeReports();

    Preferences::setDataDirectory(data.path());
    EXPECT_TRUE(p.lastError().isEmpty()) << p.lastError().toStdString();
    EXPECT_FALSE(p.contains("token")) << "a fresh store";
    EXPECT_EQ(DamagedStores::takeReports(), QList<DamagedStores::Kind>{DamagedStores::Kind::Preferences});
    const QStringList aside = QDir(data.path()).entryList({"preferences.sqlite.damaged-*"}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    QFile kept(QDir(data.path()).filePath(aside.first()));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // Compared byte for byte with what prefsDamage read back, so neither a repair nor the fresh
    // store may have touched the copy.
    EXPECT_EQ(kept.readAll(), damaged) << "the damaged file is kept as it was";

    // The member signs in once more, and that sign-in is kept.
    p.setString("token", "new-session");
    EXPECT_TRUE(p.synchronize());
    // Opens the fresh store a second time: it must read as sound, with no new report and still one
    // file set aside.
    Preferences::setDataDirectory(data.path());
    EXPECT_EQ(p.stringForKey("token"), "new-session");
    EXPECT_TRUE(DamagedStores::takeReports().isEmpty()) << "told once";
    EXPECT_EQ(QDir(data.path()).entryList({"preferences.sqlite.damaged-*"}, QDir::Files).size(), 1);
  }
}

TEST_F(PreferencesTest, AStoreThatCannotBeOpenedIsNeverSetAside) {
  // Not damage: a folder in the store's place cannot be opened, and must stay.
  QTemporaryDir data;
  ASSERT_TRUE(QDir(data.path()).mkpath("preferences.sqlite"));
  DamagedStores::takeReports();
  Preferences::setDataDirectory(data.path());
  // The failure shows in lastError, while no damage is reported and nothing is renamed.
  EXPECT_FALSE(Preferences::standard().lastError().isEmpty());
  EXPECT_TRUE(DamagedStores::takeReports().isEmpty());
  EXPECT_TRUE(QDir(data.path()).entryList({"*.damaged-*"}, QDir::AllEntries).isEmpty());
}

TEST_F(PreferencesTest, AStoreLockedByAnotherProcessIsNeverSetAside) {
  QTemporaryDir data;
  Preferences::setDataDirectory(data.path());
  Preferences::standard().setString("token", "kept");
  // Lets go of the file first, so that the second connection can get its exclusive lock.
  Preferences::setDataDirectory(dir.path());
  // Another holder keeps the store locked for itself.
  sqlite3 *other = nullptr;
  const QByteArray file = QDir(data.path()).filePath("preferences.sqlite").toUtf8();
  ASSERT_EQ(sqlite3_open(file.constData(), &other), SQLITE_OK);
  // Setting key to itself changes no value but makes the open transaction a writing one, so the
  // lock is really held during the reopen below.
  ASSERT_EQ(sqlite3_exec(other, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; UPDATE prefs SET key = key;", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  DamagedStores::takeReports();
  Preferences::setDataDirectory(data.path());
  // A busy store must not be taken for a damaged one, or a sound file would be moved away under
  // its holder.
  EXPECT_TRUE(DamagedStores::takeReports().isEmpty());
  EXPECT_TRUE(QDir(data.path()).entryList({"*.damaged-*"}, QDir::AllEntries).isEmpty());
  sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  // With the lock released, a new open must find the old value in the same file.
  Preferences::setDataDirectory(data.path());
  EXPECT_EQ(Preferences::standard().stringForKey("token"), "kept");
}
