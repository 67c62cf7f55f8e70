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
// file readable by others is narrowed to 0600.
bool ensurePrivateFile(const QString &path);
// Replaces path with bytes: a 0600 temporary beside it, flushed to disk,
// then renamed over it. A kill leaves the old file or the new one.
bool writeAtomically(const QString &path, const QByteArray &bytes);
// Removes the temporaries of path that interrupted writes left in its
// folder ("<name>.tmp-XXXXXX", and "<name>.XXXXXX" of older versions);
// answers how many.
int removeStaleTemporaries(const QString &path);

}  // namespace PrivateFiles
