#include "SecureStore.h"
#include "Log.h"
#include "Preferences.h"
#include "PrivateFiles.h"
#include <QBuffer>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QWaitCondition>
#include <QMutex>
#include <QThread>
#include <QDir>
#include <QFile>
#include <QHash>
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
};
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
QThread *keyringThread() {
  static QThread *thread = [] {
    auto *t = new QThread;  // lives for the process
    t->setObjectName(QStringLiteral("keyring"));
    t->start();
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

std::optional<QHash<QString, QString>> readFile() {
  QFile f(path());
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  return decode(f.readAll());
}

bool writeFile(const QHash<QString, QString> &all) {
  return PrivateFiles::makePrivateDir(Preferences::dataDirectory()) && PrivateFiles::writeAtomically(path(), encode(all));
}

QHash<QString, QString> load() {
  Cache &c = cache();
  const QString p = path();
  if (c.path == p) return c.values;
  // A write killed half-way may have left a temporary with older secrets,
  // among them ones removed since (a sign-out's).
  PrivateFiles::removeStaleTemporaries(p);
  const std::optional<QHash<QString, QString>> file = readFile();
  const std::optional<QHash<QString, QString>> keyring = readKeyring();
  c.path = p;
  c.keyring = false;
  c.values = file.value_or(QHash<QString, QString>());
  if (!keyring) return c.values;
  if (!file) {
    c.keyring = true;
    c.values = *keyring;
    return c.values;
  }
  // The file is the newer state (an older version's, or one written while
  // the keyring did not answer): it moves into the keyring, once.
  if (writeKeyring(*file) && QFile::remove(p)) {
    c.keyring = true;
    Log::line(QStringLiteral("secure store: secrets moved into the keyring"));
  }
  return c.values;
}

bool save(const QHash<QString, QString> &all) {
  Cache &c = cache();
  bool saved = c.keyring && c.path == path() && writeKeyring(all);
  if (!saved) {
    // No keyring answered: the owner-only file holds them until one does.
    saved = writeFile(all);
    if (saved) c.keyring = false;
  }
  if (!saved) {
    Log::line(QStringLiteral("secure store: cannot write"));
    return false;
  }
  c.path = path();
  c.values = all;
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
