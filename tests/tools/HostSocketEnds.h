#pragma once
// The stand-in program's side of its connections as the system shows it
// (/proc): the bytes a host end has not read yet, whether the program still
// holds a socket, and whether it is stopped. For the tests that stop it with
// SIGSTOP while a client sends. Header only; Linux.
#include <QDir>
#include <QFile>
#include <QSet>
#include <string>
#include <unistd.h>
#include <vector>

namespace hostends {

// The host's end of a connection to its port, as the system lists it.
struct HostEnd {
  unsigned long inode = 0;
  qint64 unread = 0;  // bytes the host has not read yet
};

// The established connections whose host end is on `port` (IPv4; the
// messaging host listens on 127.0.0.1).
inline std::vector<HostEnd> hostEndsOn(quint16 port) {
  std::vector<HostEnd> out;
  QFile f(QStringLiteral("/proc/net/tcp"));
  if (!f.open(QIODevice::ReadOnly)) return out;
  // Read whole: the system gives the file no size, so atEnd() is true
  // wherever QFile's buffer runs dry, and its lines (150 bytes) end with one
  // of its 16 KB reads after 8,191 sockets: a line-by-line read stopped there
  // and missed every connection listed later on a busy machine.
  const QList<QByteArray> lines = f.readAll().split('\n');
  // The system lists the table a read at a time while other programs open
  // and close connections: a socket can come twice. Once by its inode.
  QSet<unsigned long> seen;
  for (qsizetype i = 1; i < lines.size(); ++i) {  // line 0: the column names
    const QList<QByteArray> cols = lines[i].simplified().split(' ');
    if (cols.size() < 10 || cols[3] != "01") continue;  // 01: established
    const QList<QByteArray> local = cols[1].split(':');
    if (local.size() != 2 || local[1].toUInt(nullptr, 16) != port) continue;
    const QList<QByteArray> queues = cols[4].split(':');
    if (queues.size() != 2) continue;
    const unsigned long inode = cols[9].toULong();
    if (seen.contains(inode)) continue;
    seen.insert(inode);
    out.push_back({inode, queues[1].toLongLong(nullptr, 16)});
  }
  return out;
}

inline qint64 unreadOn(quint16 port) {
  qint64 n = 0;
  for (const HostEnd &e : hostEndsOn(port)) n += e.unread;
  return n;
}

// Whether a process holds the socket `inode` open.
inline bool holdsSocket(qint64 pid, unsigned long inode) {
  const std::string want = "socket:[" + std::to_string(inode) + "]";
  const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
  for (const QString &name : fds.entryList(QDir::System | QDir::NoDotAndDotDot)) {
    char target[64] = {};
    const ssize_t n = ::readlink(QFile::encodeName(fds.filePath(name)).constData(), target, sizeof target - 1);
    if (n > 0 && want == std::string(target, size_t(n))) return true;
  }
  return false;
}

// 'T' once a process is stopped.
inline char processState(qint64 pid) {
  QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  const QByteArray stat = f.readAll();
  const qsizetype end = stat.lastIndexOf(')');
  return end < 0 || end + 2 >= stat.size() ? 0 : stat[end + 2];
}

}  // namespace hostends
