// The secure store with a real keyring (gnome-keyring-daemon in a bus session
// of its own, unlocked with an empty password) and with none: the same values
// read back either way, and an existing file's secrets moved into the keyring
// once. Each call runs in a process of its own, as app starts do.
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <sys/stat.h>

#include "BuiltProgram.h"
#include "DamagedStores.h"
#include "Preferences.h"
#include "SecureStore.h"

namespace {

struct SecureStoreCall {
  QStringList args;  // after the data folder
  QString printed;   // the value printed, after the backend's name
};

// A legacy secrets file: the format the store has always written.
void secureStoreWriteFile(const QString &dataDir, const QHash<QString, QString> &values) {
  ASSERT_TRUE(QDir().mkpath(dataDir));
  QFile f(QDir(dataDir).filePath("secrets.bin"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  QDataStream s(&f);
  s << values;
}

QProcessEnvironment secureStoreEnvironment(const QString &home) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char *name : {"DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP",
                           "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_KEYRING_CONTROL"})
    env.remove(name);
  env.insert("HOME", home);
  env.insert("XDG_DATA_HOME", home + "/data");
  env.insert("XDG_CONFIG_HOME", home + "/config");
  env.insert("XDG_CACHE_HOME", home + "/cache");
  env.insert("XDG_RUNTIME_DIR", home + "/run");
  env.insert("QT_QPA_PLATFORM", "offscreen");
  return env;
}

// Runs the calls one process each; inKeyring runs them all in one bus
// session with a keyring daemon. Answers the printed lines.
QStringList secureStoreRun(const QString &home, const QString &dataDir, const QList<SecureStoreCall> &calls,
                           bool inKeyring) {
  QDir().mkpath(home + "/run");
  QFile::setPermissions(home + "/run", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  QString script = "set -e\n";
  // An empty line: the login keyring is made with an empty password and left
  // unlocked (no input at all leaves no keyring, and a prompt no one sees).
  if (inKeyring) script += "echo | gnome-keyring-daemon --unlock --components=secrets >/dev/null\n";
  int i = 0;
  QProcess p;
  QProcessEnvironment env = secureStoreEnvironment(home);
  env.insert("CHILD", builtProgram(SECURE_STORE_CHILD_PATH));
  env.insert("DATA", dataDir);
  for (const SecureStoreCall &c : calls) {
    if (c.args.value(0).startsWith('!')) {  // a shell line of the test's own
      script += c.args[0].mid(1) + "\n";
      continue;
    }
    QString line = "\"$CHILD\" \"$DATA\"";
    for (const QString &a : c.args) {
      const QString var = QStringLiteral("ARG%1").arg(i++);
      env.insert(var, a);
      line += " \"$" + var + "\"";
    }
    script += line + "\n";
  }
  p.setProcessEnvironment(env);
  if (inKeyring) p.start("dbus-run-session", {"--", "sh", "-c", script});
  else p.start("sh", {"-c", script});
  EXPECT_TRUE(p.waitForFinished(120000));
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  QStringList lines;
  for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts))
    lines << line.trimmed();
  return lines;
}

mode_t secureStoreMode(const QString &path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 0777) : 07777;
}

// Set, read back, remove and overwrite, then a fresh process reads all.
const QList<SecureStoreCall> kSecureStoreCalls = {
    {{"get", "pw"}, "zhangwei123"},
    {{"get", "lastCount.password"}, "li-na-888"},
    {{"set", "token", "t-1 中文"}, ""},
    {{"get", "token"}, "t-1 中文"},
    {{"remove", "pw"}, ""},
    {{"get", "pw"}, ""},
    {{"set", "lastCount.password", "li-na-999"}, ""},
    {{"get", "lastCount.password"}, "li-na-999"},
};

void secureStoreExpect(const QStringList &lines, const QString &backend) {
  ASSERT_EQ(lines.size(), kSecureStoreCalls.size()) << lines.join('|').toStdString();
  for (int i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(kSecureStoreCalls[i].args.join(' ').toStdString());
    EXPECT_EQ(lines[i].toStdString(), (backend + ' ' + kSecureStoreCalls[i].printed).trimmed().toStdString());
  }
}

const QHash<QString, QString> kSecureStoreLegacy = {{"pw", "zhangwei123"}, {"lastCount.password", "li-na-888"}};

TEST(SecureStoreTest, WithoutAKeyringTheSecretsStayInTheOwnersFile) {
  QTemporaryDir home;
  const QString data = home.filePath("app");
  secureStoreWriteFile(data, kSecureStoreLegacy);
  secureStoreExpect(secureStoreRun(home.path(), data, kSecureStoreCalls, false), "file");
  EXPECT_EQ(secureStoreMode(QDir(data).filePath("secrets.bin")), 0600u);
}

TEST(SecureStoreTest, AKeyringTakesTheFilesSecretsOnceAndKeepsThem) {
  if (QStandardPaths::findExecutable("dbus-run-session").isEmpty() ||
      QStandardPaths::findExecutable("gnome-keyring-daemon").isEmpty())
    GTEST_SKIP() << "dbus-run-session or gnome-keyring-daemon is not installed (scripts/setup installs both)";
  QTemporaryDir home;
  const QString data = home.filePath("app");
  const QString file = QDir(data).filePath("secrets.bin");
  secureStoreWriteFile(data, kSecureStoreLegacy);
  secureStoreExpect(secureStoreRun(home.path(), data, kSecureStoreCalls, true), "keyring");
  EXPECT_FALSE(QFile::exists(file)) << "moved into the keyring, then removed";
  EXPECT_TRUE(QDir(data).entryList({"secrets*"}, QDir::Files | QDir::Hidden).isEmpty())
      << QDir(data).entryList().join(' ').toStdString();
  EXPECT_FALSE(QDir(home.filePath("data/keyrings")).entryList({"*.keyring"}, QDir::Files).isEmpty());

  // A later session, a new daemon on the same keyring: the values are there.
  const QStringList later = secureStoreRun(
      home.path(), data, {{{"get", "token"}, {}}, {{"get", "pw"}, {}}, {{"get", "lastCount.password"}, {}}}, true);
  EXPECT_EQ(later.join('|').toStdString(), "keyring t-1 中文|keyring|keyring li-na-999");
  EXPECT_FALSE(QFile::exists(file));
}

TEST(SecureStoreTest, AKeyringThatDoesNotAnswerInTimeLeavesTheSecretsInTheFile) {
  if (QStandardPaths::findExecutable("dbus-run-session").isEmpty() ||
      QStandardPaths::findExecutable("gnome-keyring-daemon").isEmpty())
    GTEST_SKIP() << "dbus-run-session or gnome-keyring-daemon is not installed (scripts/setup installs both)";
  QTemporaryDir home;
  const QString data = home.filePath("app");
  const QString file = QDir(data).filePath("secrets.bin");
  // The daemon keeps its name on the bus but is stopped: calls to it hang.
  const QString daemon =
      "dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus "
      "org.freedesktop.DBus.GetConnectionUnixProcessID string:org.freedesktop.secrets | awk '{print $2}'";
  const QStringList lines = secureStoreRun(
      home.path(), data,
      {{{"set", "pw", "zhangwei123"}, {}},
       {{"!PID=$(" + daemon + ") && kill -STOP \"$PID\" && export SECURE_STORE_WAIT_MS=300"}, {}},
       {{"get", "pw"}, {}},
       {{"set", "token", "t-2"}, {}},
       {{"!kill -CONT \"$PID\" && unset SECURE_STORE_WAIT_MS"}, {}},
       {{"get", "token"}, {}},
       {{"get", "pw"}, {}}},
      true);
  // Stopped: the file serves (the keyring's secrets are out of reach); once
  // the keyring answers, the file written meanwhile moves into it, and what
  // the keyring held stays.
  EXPECT_EQ(lines.join('|').toStdString(), "keyring|file|file|keyring t-2|keyring zhangwei123");
  EXPECT_FALSE(QFile::exists(file));
}

// Starts that cannot reach the keyring leave its entry alone: the empty
// password a sign-out at such a start writes never replaces the saved
// sign-in; a sign-in and sign-out made while the file served do count.
TEST(SecureStoreTest, AStartWithoutTheKeyringNeverEmptiesItsEntry) {
  if (QStandardPaths::findExecutable("dbus-run-session").isEmpty() ||
      QStandardPaths::findExecutable("gnome-keyring-daemon").isEmpty())
    GTEST_SKIP() << "dbus-run-session or gnome-keyring-daemon is not installed (scripts/setup installs both)";
  const QString daemon =
      "dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus "
      "org.freedesktop.DBus.GetConnectionUnixProcessID string:org.freedesktop.secrets | awk '{print $2}'";
  const SecureStoreCall stop{{"!PID=$(" + daemon + ") && kill -STOP \"$PID\" && export SECURE_STORE_WAIT_MS=300"}, {}};
  const SecureStoreCall resume{{"!kill -CONT \"$PID\" && unset SECURE_STORE_WAIT_MS"}, {}};
  struct Case {
    const char *name;
    QList<SecureStoreCall> whileOut;  // the calls of starts without the keyring
    const char *expected;             // every line printed
  } cases[] = {
      {"signed out at start", {{{"set", "pw", ""}, {}}}, "keyring|file|keyring zhangwei123|keyring li-na-888"},
      {"signed out at start, twice",
       {{{"set", "pw", ""}, {}}, {{"remove", "lastCount.password"}, {}}, {{"set", "pw", ""}, {}}},
       "keyring|file|file|file|keyring zhangwei123|keyring li-na-888"},
      {"signed in anew", {{{"set", "pw", ""}, {}}, {{"set", "pw", "wangfang-1"}, {}}},
       "keyring|file|file|keyring wangfang-1|keyring li-na-888"},
      {"signed in and out again",
       {{{"set", "pw", "wangfang-1"}, {}}, {{"set", "pw", ""}, {}}, {{"remove", "lastCount.password"}, {}}},
       "keyring|file|file|file|keyring|keyring li-na-888"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir home;
    const QString data = home.filePath("app");
    QList<SecureStoreCall> calls{{{"set", "pw", "zhangwei123"}, {}}, {{"set", "lastCount.password", "li-na-888"}, {}},
                                 stop};
    calls += c.whileOut;
    calls += {resume, {{"get", "pw"}, {}}, {{"get", "lastCount.password"}, {}}};
    QStringList lines = secureStoreRun(home.path(), data, calls, true);
    lines.removeAt(1);  // the second set, in the keyring too
    EXPECT_EQ(lines.join('|').toStdString(), c.expected);
    EXPECT_FALSE(QFile::exists(QDir(data).filePath("secrets.bin")));
  }
}

// A secrets file that cannot be read whole (cut short, emptied, overwritten)
// is kept aside and said, as a damaged store is; the member signs in anew
// and the next file is sound.
TEST(SecureStoreTest, ADamagedSecretsFileIsKeptAsideAndSaid) {
  QByteArray sound;
  {
    QDataStream s(&sound, QIODevice::WriteOnly);
    s << kSecureStoreLegacy;
  }
  const struct {
    const char *name;
    QByteArray bytes;
  } cases[] = {
      {"empty", {}},
      {"cut short", sound.left(sound.size() - 7)},
      {"overwritten", QByteArray(sound.size(), '\xa5')},
  };
  const QString before = Preferences::dataDirectory();
  SecureStore::setKeyringWait(300);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir data;
    const QString file = QDir(data.path()).filePath("secrets.bin");
    {
      QFile f(file);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(c.bytes);
    }
    DamagedStores::takeReports();
    Preferences::setDataDirectory(data.path());
    EXPECT_EQ(SecureStore::secret("pw"), QString());
    EXPECT_EQ(DamagedStores::takeReports(), QList<DamagedStores::Kind>{DamagedStores::Kind::Secrets});
    EXPECT_EQ(DamagedStores::alertMessage({DamagedStores::Kind::Secrets}),
              "本地登录信息无法读取，已另行保存。请重新登录。");
    const QStringList aside = QDir(data.path()).entryList({"secrets.bin.damaged-*"}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    QFile kept(QDir(data.path()).filePath(aside.first()));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), c.bytes) << "kept as it was";
    if (!SecureStore::usesKeyring()) {
      ASSERT_TRUE(SecureStore::setSecret("pw", "zhangwei123"));
      EXPECT_EQ(SecureStore::secret("pw"), "zhangwei123");
      EXPECT_TRUE(DamagedStores::takeReports().isEmpty()) << "told once";
    }
  }
  Preferences::setDataDirectory(before);
}

}  // namespace

// Waiting for the keyring runs none of the caller's own events: a wait on the
// main thread in the middle of a table's cell fill once ran a posted screen
// update that changed the rows under it.
TEST(SecureStoreTest, WaitingForTheKeyringRunsNoneOfTheCallersEvents) {
  QTemporaryDir dir;
  const QString before = Preferences::dataDirectory();
  Preferences::setDataDirectory(dir.path());
  SecureStore::setKeyringWait(300);
  bool ran = false;
  QMetaObject::invokeMethod(qApp, [&ran] { ran = true; }, Qt::QueuedConnection);
  EXPECT_EQ(SecureStore::secret(QStringLiteral("nothing")), QString());
  EXPECT_FALSE(ran) << "the wait ran a posted event";
  QCoreApplication::processEvents();
  EXPECT_TRUE(ran);
  Preferences::setDataDirectory(before);
}
