/*
 * Creates owner-only folders and files through POSIX calls and replaces a file's contents by way
 * of a temporary and a rename. PendingFile's constructor opens the temporary, write() appends to
 * it, and commit() closes it and puts it in place; writeAtomically runs that sequence for one
 * buffer. Failures come back as false, with no message.
 */
#include "PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "WholeText.h"

namespace PrivateFiles {
namespace {
constexpr mode_t kPrivateDirMode = 0700;
constexpr mode_t kPrivateFileMode = 0600;

// write() may take only part of the buffer or be interrupted by a signal, so this loops until
// nothing is left. A result of 0 counts as failure, since retrying could spin forever.
bool writeWhole(int fd, const QByteArray &bytes) {
  const char *p = bytes.constData();
  qsizetype left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, size_t(left));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    left -= n;
  }
  return true;
}

bool narrowToMode(const QByteArray &native, mode_t mode) {
  struct stat st {};
  if (::stat(native.constData(), &st) != 0) return false;
  // The setuid, setgid and sticky bits are compared too, so 02700 does not pass for 0700.
  if ((st.st_mode & 07777) == mode) return true;
  return ::chmod(native.constData(), mode) == 0;
}
}  // namespace

bool makePrivateDir(const QString &dir) {
  const QString clean = QDir::cleanPath(QDir(dir).absolutePath());
  const QString parent = QFileInfo(clean).path();
  // Missing parents get the process's default mode; only the last folder is made 0700. At the
  // root, path() gives the folder itself.
  if (parent != clean && !QDir().mkpath(parent)) return false;
  const QByteArray native = QFile::encodeName(clean);
  if (::mkdir(native.constData(), kPrivateDirMode) == 0) return true;
  if (errno != EEXIST) return false;
  // A folder made by an older version is narrowed once.
  return narrowToMode(native, kPrivateDirMode);
}

bool ensurePrivateFile(const QString &path) {
  const QByteArray native = QFile::encodeName(path);
  // An existing file is never opened here: closing any descriptor of a file
  // drops every POSIX lock this process holds on it, SQLite's among them.
  const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, kPrivateFileMode);
  if (fd >= 0) ::close(fd);
  else if (errno != EEXIST) return false;
  return narrowToMode(native, kPrivateFileMode);
}

bool writeAtomically(const QString &path, const QByteArray &bytes, bool sync) {
  PendingFile file(path);
  return file.write(bytes.constData(), bytes.size()) && file.commit(sync);
}

PendingFile::PendingFile(const QString &path) : path_(QFile::encodeName(path)), temp_(path_ + ".tmp-XXXXXX") {
  // mkstemp creates the file 0600.
  fd_ = ::mkstemp(temp_.data());
  failed_ = fd_ < 0;
}

PendingFile::~PendingFile() { discard(); }

void PendingFile::discard() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  ::unlink(temp_.constData());
}

bool PendingFile::write(const char *data, qint64 size) {
  if (failed_ || fd_ < 0) return false;
  if (!writeWhole(fd_, QByteArray::fromRawData(data, size))) {
    failed_ = true;
    return false;
  }
  // Counts only pieces written whole; after a failure every later write and the commit answer
  // false.
  size_ += size;
  return true;
}

bool PendingFile::commit(bool sync) {
  if (failed_ || fd_ < 0) {
    discard();
    return false;
  }
  // Flushed before the rename, so that a power cut cannot leave path naming a file whose bytes
  // never reached the disk.
  const bool synced = !sync || ::fsync(fd_) == 0;
  const bool closed = ::close(fd_) == 0;
  // Makes the destructor's discard() do nothing once the descriptor is closed.
  fd_ = -1;
  if (!synced || !closed || ::rename(temp_.constData(), path_.constData()) != 0) {
    ::unlink(temp_.constData());
    failed_ = true;
    return false;
  }
  return true;
}

int removeStaleTemporaries(const QString &path) {
  const QFileInfo target(path);
  // For secrets.bin this matches secrets.bin.tmp-a1B2c3 and secrets.bin.a1B2c3. A PendingFile
  // still open on path has such a name too, so sweep only when there is none.
  const QRegularExpression stale = wholeTextPattern(
      QStringLiteral("%1\\.(tmp-)?[A-Za-z0-9]{6}").arg(QRegularExpression::escape(target.fileName())));
  int removed = 0;
  const QDir dir = target.dir();
  const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
  for (const QString &name : names) {
    if (stale.match(name).hasMatch() && QFile::remove(dir.filePath(name))) ++removed;
  }
  return removed;
}

int removeStaleTemporariesIn(const QString &dir) {
  // A suffix, up to the very end of the name.
  static const QRegularExpression stale(QStringLiteral("\\.tmp-[A-Za-z0-9]{6}\\z"));
  int removed = 0;
  const QDir folder(dir);
  for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
    if (stale.match(name).hasMatch() && QFile::remove(folder.filePath(name))) ++removed;
  }
  return removed;
}

}  // namespace PrivateFiles
