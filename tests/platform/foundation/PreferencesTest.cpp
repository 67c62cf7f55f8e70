#include <gtest/gtest.h>
#include <QDateTime>
#include <QProcess>
#include <QTemporaryDir>
#include "Preferences.h"
#include "Value.h"

class PreferencesTest : public ::testing::Test {
 protected:
  void SetUp() override { Preferences::setDataDirectory(dir.path()); }
  void TearDown() override { Preferences::setDataDirectory(QTemporaryDir().path()); }
  QTemporaryDir dir;
};

TEST_F(PreferencesTest, TypedValuesSurviveReopen) {
  auto &p = Preferences::standard();
  const QDateTime when = QDateTime::fromSecsSinceEpoch(1700000000);
  p.setObject("text", QString("中文"));
  p.setObject("num", qint64(13800138000));
  p.setObject("flag", true);
  p.setObject("data", QByteArray("\x00\x01", 2));
  p.setObject("date", when);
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
  child.start(PREFS_WRITER_PATH, {dir.path(), "afterKill", "written-before-kill"});
  ASSERT_TRUE(child.waitForFinished(20000));
  EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << "the writer kills itself right after the write";
  Preferences::setDataDirectory(dir.path());
  EXPECT_EQ(Preferences::standard().stringForKey("afterKill"), "written-before-kill");
}
