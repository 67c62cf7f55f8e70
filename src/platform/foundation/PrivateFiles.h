#pragma once
// Files only the user who runs the app may read: folders are made 0700 and
// files 0600 when they are created (never opened up first and narrowed
// later), writes replace a file whole through a private temporary, and the
// temporaries a killed write left behind are swept away.
#include <QByteArray>
#include <QString>

namespace PrivateFiles {

// Makes dir (and missing parents) and leaves dir itself at 0700.
bool makePrivateDir(const QString &dir);
// Creates path as an empty 0600 file when it does not exist; an existing
// file readable by others is narrowed to 0600 by its name, never opened (a
// store's locks stay held).
bool ensurePrivateFile(const QString &path);
// Replaces path with bytes: a 0600 temporary beside it, flushed to disk
// (unless sync is false: a file that can be made again), then renamed over
// it. A kill leaves the old file or the new one.
bool writeAtomically(const QString &path, const QByteArray &bytes, bool sync = true);

// The same for a file written in pieces: the bytes go to a 0600 temporary
// beside path ("<name>.tmp-XXXXXX") and reach path whole on commit(); one
// never committed (a failed write, a kill) leaves path as it was, and the
// temporary goes with this object or, after a kill, with the next sweep.
class PendingFile {
 public:
  explicit PendingFile(const QString &path);
  ~PendingFile();
  PendingFile(const PendingFile &) = delete;
  PendingFile &operator=(const PendingFile &) = delete;
  bool isOpen() const { return fd_ >= 0; }
  bool write(const char *data, qint64 size);
  qint64 size() const { return size_; }
  bool commit(bool sync = true);

 private:
  void discard();
  QByteArray path_, temp_;
  int fd_ = -1;
  qint64 size_ = 0;
  bool failed_ = false;
};
// Removes the temporaries of path that interrupted writes left in its
// folder ("<name>.tmp-XXXXXX", and "<name>.XXXXXX" of older versions);
// answers how many.
int removeStaleTemporaries(const QString &path);
// The same for every file of dir: the "<name>.tmp-XXXXXX" temporaries there.
int removeStaleTemporariesIn(const QString &dir);

}  // namespace PrivateFiles
