#pragma once
// SQLite stores that fail SQLite's quick check when opened are moved aside
// (kept, under a dated name) and replaced by fresh ones, and the member is
// told once: a damaged store must not leave the app quietly without its
// messages or its saved sign-in.
#include <QList>
#include <QString>
#include <functional>

struct sqlite3;

namespace DamagedStores {
enum class Kind { ChatHistory, Preferences, Secrets };

// sqlite3_open_v2 on path, then "PRAGMA quick_check". A file that fails it
// (or is no database) is renamed "<name>.damaged-<yyyyMMdd-HHmmss>" with its
// write-ahead log beside it, and a fresh file of the same mode is opened in
// its place. *asidePath gets the kept file ("" when the store was healthy).
// Answers the SQLite result of the last opening; *db is set either way and
// must be closed by the caller. Busy, locked or unreadable files are not
// damage and are never moved.
int open(const QString &path, int flags, Kind kind, sqlite3 **db, QString *asidePath = nullptr);

// A store file of zero length holds nothing SQLite can read (it writes its
// header at once, and deletes the log of an empty file instead of replaying
// it): it is moved aside with its log like a damaged one and said. Call
// before the file is opened. True when moved.
bool setAsideIfEmpty(const QString &path, Kind kind);
// Moves a damaged file of another kind (no fresh file in its place) aside
// and says it; answers the kept name, "" when it could not be moved.
QString setAside(const QString &path, Kind kind);

// The stores set aside since the last call, oldest first; each comes once.
QList<Kind> takeReports();
// Runs on the thread that set a store aside, after it is recorded (the
// screens show the alert from it). An empty handler removes it.
void setReportHandler(std::function<void()> handler);
// The member's text for the stores set aside, "" for none.
QString alertMessage(const QList<Kind> &kinds);
}  // namespace DamagedStores
