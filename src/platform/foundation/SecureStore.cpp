#include "SecureStore.h"
#include "DamagedStores.h"
#include "Log.h"
#include "Preferences.h"
#include "PrivateFiles.h"
#include <QBuffer>
#include <QCoreApplication>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QWaitCondition>
#include <QMutex>
#include <QThread>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>
#include <memory>
#include <optional>
#include <qt6keychain/keychain.h>

namespace {
QString path() { return QDir(Preferences::dataDirectory()).filePath(QStringLiteral("secrets.bin")); }

// One keyring entry per data folder holds all its secrets, in the file's format.
const QString kKeyringService = QStringLiteral("creditcircle");
QString keyringKey() { return QStringLiteral("secrets:") + QDir(Preferences::dataDirectory()).absolutePath(); }

int &keyringWaitMs() {
  static int ms = 500;
  return ms;
}

// Secrets are read once per data folder, from the keyring when one answers,
// else from the file; every write goes through save().
struct Cache {
  QString path;
  bool keyring = false;
  QHash<QString, QString> values;
  // Kept in the file only: keys this data folder once held a value for and
  // then cleared while the file served. Only these may clear the keyring's
  // values when the file moves into it.
  QSet<QString> cleared;
};

// The file's entry listing the cleared keys ("\n"-separated); no key the app
// uses starts with a control character.
const QString kClearedEntry = QStringLiteral("\u0001cleared");
Cache &cache() {
  static Cache c;
  return c;
}

QByteArray encode(const QHash<QString, QString> &all) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QDataStream s(&buffer);
  s << all;
  return bytes;
}

QHash<QString, QString> decode(const QByteArray &bytes, bool *ok = nullptr) {
  QHash<QString, QString> out;
  QDataStream s(bytes);
  s >> out;
  if (ok) *ok = s.status() == QDataStream::Ok;
  if (s.status() != QDataStream::Ok) out.clear();
  return out;
}

// The keyring's jobs run on a thread of their own, with that thread's event
// loop: waiting for one must never run the caller's events (a wait on the
// main thread in the middle of a table's cell fill ran a posted screen update
// that changed the rows under it).
QThread *keyringThread();

// Stopped before the application object goes: a job the wait gave up on (a
// keyring that does not answer) must not run on while the process tears down
// what it uses.
void stopKeyringThread() {
  keyringThread()->quit();
  keyringThread()->wait(QDeadlineTimer(2000));
}

QThread *keyringThread() {
  static QThread *thread = [] {
    auto *t = new QThread;  // lives for the process
    t->setObjectName(QStringLiteral("keyring"));
    t->start();
    qAddPostRoutine(stopKeyringThread);
    return t;
  }();
  return thread;
}

// Runs a keychain job and waits for it a short while; the job deletes itself
// when it ends, also after the wait gave up on it. The caller's own finished
// handlers, connected first, read its outcome. False when the keyring did not
// answer in time.
bool runKeychainJob(QKeychain::Job *job) {
  job->setAutoDelete(true);
  job->setInsecureFallback(false);
  struct Wait {
    QMutex mutex;
    QWaitCondition ended;
    bool done = false;
  };
  auto wait = std::make_shared<Wait>();
  QObject::connect(
      job, &QKeychain::Job::finished, job,
      [wait](QKeychain::Job *) {
        QMutexLocker lock(&wait->mutex);
        wait->done = true;
        wait->ended.wakeAll();
      },
      Qt::DirectConnection);
  job->moveToThread(keyringThread());
  QMetaObject::invokeMethod(job, [job] { job->start(); }, Qt::QueuedConnection);
  QMutexLocker lock(&wait->mutex);
  if (!wait->done) wait->ended.wait(&wait->mutex, QDeadlineTimer(keyringWaitMs()));
  return wait->done;
}

// The keyring's entry: nullopt when no keyring answers.
std::optional<QHash<QString, QString>> readKeyring() {
  auto *job = new QKeychain::ReadPasswordJob(kKeyringService);
  job->setKey(keyringKey());
  struct Result {
    bool done = false;
    QKeychain::Error error = QKeychain::OtherError;
    QByteArray data;
  };
  auto result = std::make_shared<Result>();
  QObject::connect(job, &QKeychain::Job::finished, job, [result](QKeychain::Job *j) {
    result->done = true;
    result->error = j->error();
    result->data = static_cast<QKeychain::ReadPasswordJob *>(j)->binaryData();
  });
  if (!runKeychainJob(job) || !result->done) return std::nullopt;
  if (result->error == QKeychain::EntryNotFound) return QHash<QString, QString>();
  if (result->error != QKeychain::NoError) return std::nullopt;
  bool ok = false;
  QHash<QString, QString> values = decode(result->data, &ok);
  if (!ok) Log::line(QStringLiteral("secure store: the keyring entry is unreadable"));
  return values;
}

bool writeKeyring(const QHash<QString, QString> &all) {
  auto *job = new QKeychain::WritePasswordJob(kKeyringService);
  job->setKey(keyringKey());
  job->setBinaryData(encode(all));
  auto error = std::make_shared<QKeychain::Error>(QKeychain::OtherError);
  QObject::connect(job, &QKeychain::Job::finished, job, [error](QKeychain::Job *j) { *error = j->error(); });
  return runKeychainJob(job) && *error == QKeychain::NoError;
}

// The file's values and cleared keys; nullopt when there is none. A file
// that cannot be read whole (damaged, cut short) is set aside and said: it
// would otherwise sign the member out without a word.
struct FileState {
  QHash<QString, QString> values;
  QSet<QString> cleared;
};
std::optional<FileState> readFile(bool *damaged) {
  *damaged = false;
  QFile f(path());
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  bool ok = false;
  FileState state;
  state.values = decode(f.readAll(), &ok);
  f.close();
  if (!ok) {
    *damaged = true;
    return std::nullopt;
  }
  const QString cleared = state.values.take(kClearedEntry);
  for (const QString &key : cleared.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) state.cleared.insert(key);
  return state;
}

bool writeFile(const QHash<QString, QString> &all, const QSet<QString> &cleared) {
  QHash<QString, QString> stored = all;
  if (!cleared.isEmpty()) {
    QStringList keys(cleared.cbegin(), cleared.cend());
    keys.sort();
    stored.insert(kClearedEntry, keys.join(QLatin1Char('\n')));
  }
  return PrivateFiles::makePrivateDir(Preferences::dataDirectory()) &&
         PrivateFiles::writeAtomically(path(), encode(stored));
}

// What the keyring holds after a file written while it was out of reach:
// the file's values that say something (not empty) over the keyring's, and
// only the keys the file saw cleared taken away. A start that found no
// keyring knew nothing of its values, so the empty ones it wrote (a sign-out
// at start) never replace fuller ones.
QHash<QString, QString> mergeIntoKeyring(QHash<QString, QString> keyring, const FileState &file) {
  for (const QString &key : file.cleared) keyring.remove(key);
  for (auto it = file.values.cbegin(); it != file.values.cend(); ++it)
    if (!it.value().isEmpty() || !keyring.contains(it.key())) keyring.insert(it.key(), it.value());
  return keyring;
}

QHash<QString, QString> load() {
  Cache &c = cache();
  const QString p = path();
  if (c.path == p) return c.values;
  // A write killed half-way may have left a temporary with older secrets,
  // among them ones removed since (a sign-out's).
  PrivateFiles::removeStaleTemporaries(p);
  bool damaged = false;
  const std::optional<FileState> file = readFile(&damaged);
  const std::optional<QHash<QString, QString>> keyring = readKeyring();
  c.path = p;
  c.keyring = false;
  c.values = file ? file->values : QHash<QString, QString>();
  c.cleared = file ? file->cleared : QSet<QString>();
  // Kept aside under a dated name, never read again, and said.
  if (damaged) DamagedStores::setAside(p, DamagedStores::Kind::Secrets);
  if (!keyring) return c.values;
  if (!file) {
    c.keyring = true;
    c.values = *keyring;
    c.cleared.clear();
    return c.values;
  }
  // The file is the newer state (an older version's, or one written while
  // the keyring did not answer): it moves into the keyring, once, never
  // emptying what the keyring holds.
  const QHash<QString, QString> merged = mergeIntoKeyring(*keyring, *file);
  if (writeKeyring(merged) && QFile::remove(p)) {
    c.keyring = true;
    c.values = merged;
    c.cleared.clear();
    Log::line(QStringLiteral("secure store: secrets moved into the keyring"));
  }
  return c.values;
}

bool save(const QHash<QString, QString> &all) {
  Cache &c = cache();
  bool saved = c.keyring && c.path == path() && writeKeyring(all);
  QSet<QString> cleared = c.path == path() ? c.cleared : QSet<QString>();
  if (!saved) {
    // No keyring answered: the owner-only file holds them until one does,
    // with the keys whose values it saw go (a sign-out after a sign-in).
    for (auto it = c.values.cbegin(); it != c.values.cend(); ++it)
      if (!it.value().isEmpty() && all.value(it.key()).isEmpty()) cleared.insert(it.key());
    for (auto it = all.cbegin(); it != all.cend(); ++it)
      if (!it.value().isEmpty()) cleared.remove(it.key());
    saved = writeFile(all, cleared);
    if (saved) c.keyring = false;
  }
  if (!saved) {
    Log::line(QStringLiteral("secure store: cannot write"));
    return false;
  }
  c.path = path();
  c.values = all;
  c.cleared = c.keyring ? QSet<QString>() : cleared;
  return true;
}
}  // namespace

namespace SecureStore {
QString secret(const QString &key) { return load().value(key); }
bool hasSecret(const QString &key) { return load().contains(key); }
bool setSecret(const QString &key, const QString &value) {
  auto all = load();
  all.insert(key, value);
  return save(all);
}
bool removeSecret(const QString &key) {
  auto all = load();
  if (!all.remove(key)) return true;
  return save(all);
}
bool usesKeyring() {
  load();
  return cache().keyring;
}
void setKeyringWait(int milliseconds) { keyringWaitMs() = milliseconds; }
}  // namespace SecureStore
