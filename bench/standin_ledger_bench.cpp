// What one account can make the messaging host keep, in memory and on disk,
// run against the in-process stand-in with plain blocking sockets as a
// script would (the host serves on the main thread):
// - BM_SignInsOfALargeQueue/MB/N: MB texts of 1 MB wait for an account; it
//   signs in N times, each on a link that takes almost nothing and never
//   reads, each sign-in kicking the one before. rss_peak_mb: the process's
//   peak resident memory above its start; rss_after_mb: resident memory once
//   the links are closed, above its start.
// - BM_TextsToAnOfflineMember/N: a script account sends N texts of 1 MB to a
//   second one of its own, offline, as fast as they are answered. accepted,
//   refused, disk_mb (im.sqlite and its log grown); then that account signs
//   in on a link that reads and confirms each frame: items, frames,
//   signin_read_s, rss_peak_mb.
// - BM_GroupOfAHundred/M/R: a script account's group of itself and 100 of
//   its own accounts; M group messages of 1 MB (group_disk_mb), then R
//   renames (queued: frames the members hold; rename_disk_mb).
#include <benchmark/benchmark.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <atomic>
#include <functional>
#include <malloc.h>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "AccountRoutes.h"
#include "BenchKit.h"
#include "BuildConfig.h"
#include "HostProbe.h"
#include "ImAccountBook.h"
#include "ImHub.h"
#include "ImHubStore.h"
#include "Standin.h"

namespace {

double ledgerBenchStatusMb(const char *field) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray &line : f.readAll().split('\n'))
    if (line.startsWith(field)) return line.mid(int(qstrlen(field))).trimmed().split(' ').first().toDouble() / 1024.0;
  return 0;
}

double ledgerBenchRssMb() {
  malloc_trim(0);
  return ledgerBenchStatusMb("VmRSS:");
}

// The peak resident memory starts again from now.
void ledgerBenchResetPeak() {
  QFile f(QStringLiteral("/proc/self/clear_refs"));
  if (f.open(QIODevice::WriteOnly)) f.write("5");
}

double ledgerBenchPeakMb() { return ledgerBenchStatusMb("VmHWM:"); }

double ledgerBenchDiskMb(const QString &dir) {
  qint64 bytes = 0;
  for (QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) bytes += QFileInfo(it.next()).size();
  return double(bytes) / (1024.0 * 1024.0);
}

// Runs `work` on a thread of its own while the main thread serves the host.
void ledgerBenchOffThread(const std::function<void()> &work) {
  std::atomic<bool> done{false};
  std::thread t([&] {
    work();
    done = true;
  });
  benchAwait([&] { return done.load(); }, 600000, "the script's clients");
  t.join();
}

// A script-made account with a live API session: its token.
std::string ledgerBenchAccount(Standin &host, const QString &id) {
  host.accounts().registerAccount(id, QString::fromUtf8(BuildConfig::kImPassword));
  return AccountRoutes::openSession(host.store(), id).toStdString();
}

int ledgerBenchSignedIn(Standin &host, const QString &id, const std::string &token, int receiveBuffer = 0) {
  const int fd = hostprobe::connectFrom(host.wsPort(), "127.0.0.1", 60000);
  if (receiveBuffer > 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
  if (fd < 0 || !hostprobe::handshake(fd) || !hostprobe::signIn(fd, id.toStdString(), token)) benchGaveUp("a sign-in");
  return fd;
}

// One text of any length, masked as a client sends it.
bool ledgerBenchSend(int fd, const std::string &text) {
  const std::string bytes = hostprobe::frame(0x1, text);
  for (size_t at = 0; at < bytes.size();) {
    const ssize_t n = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
    if (n <= 0) return false;
    at += size_t(n);
  }
  return true;
}

// The host's answer to request `seq`, past its other frames.
QJsonObject ledgerBenchReply(int fd, int seq) {
  while (const std::optional<std::string> text = hostprobe::readText(fd)) {
    const QJsonObject frame = QJsonDocument::fromJson(QByteArray::fromStdString(*text)).object();
    if (frame.value("op") == "reply" && frame.value("seq").toInt() == seq) return frame;
  }
  return {};
}

std::string ledgerBenchText(int seq, const QString &id, const QString &to, int chatType, int bytes) {
  const QJsonObject frame{{"op", "msg"}, {"seq", seq}, {"id", id}, {"to", to}, {"chatType", chatType},
                          {"body", QJsonObject{{"kind", 1}, {"text", QString(bytes, QLatin1Char('t'))}}}};
  return QJsonDocument(frame).toJson(QJsonDocument::Compact).toStdString();
}

constexpr int kLedgerBenchText = 1000 * 1000;

void BM_SignInsOfALargeQueue(benchmark::State &state) {
  const int texts = int(state.range(0)), signIns = int(state.range(1));
  for (auto _ : state) {
    QTemporaryDir dir;
    Standin host(dir.path());
    host.start();
    const QString deaf = QStringLiteral("1009001");
    const std::string token = ledgerBenchAccount(host, deaf);
    const QString text(kLedgerBenchText, QLatin1Char('a'));
    for (int i = 0; i < texts; ++i) {
      QList<ImHubStore::Queued> one{{deaf,
                                     {{"op", "msg"}, {"id", QStringLiteral("big-%1").arg(i)}, {"from", "1009002"},
                                      {"to", deaf}, {"chatType", 0}, {"time", 1000 + i},
                                      {"body", QJsonObject{{"kind", 1}, {"text", text}}}, {"ext", QJsonObject{}}},
                                     0}};
      host.hub().hubStore().enqueue(one);
    }
    const double before = ledgerBenchRssMb();
    ledgerBenchResetPeak();
    QElapsedTimer took;
    took.start();
    std::vector<int> links;
    for (int i = 0; i < signIns; ++i) {
      int fd = -1;
      ledgerBenchOffThread([&] { fd = ledgerBenchSignedIn(host, deaf, token, 16 * 1024); });
      links.push_back(fd);
      benchSettle(200);  // the host writes what it writes
    }
    state.SetIterationTime(double(took.elapsed()) / 1000.0);
    state.counters["rss_peak_mb"] = ledgerBenchPeakMb() - before;
    for (int fd : links) ::close(fd);
    benchSettle(500);
    state.counters["rss_after_mb"] = ledgerBenchRssMb() - before;
  }
}

void BM_TextsToAnOfflineMember(benchmark::State &state) {
  const int texts = int(state.range(0));
  for (auto _ : state) {
    QTemporaryDir dir;
    Standin host(dir.path());
    host.start();
    const QString sender = QStringLiteral("1009011"), offline = QStringLiteral("1009012");
    const std::string senderToken = ledgerBenchAccount(host, sender), offlineToken = ledgerBenchAccount(host, offline);
    const double diskBefore = ledgerBenchDiskMb(dir.path());
    int accepted = 0, refused = 0;
    QElapsedTimer took;
    took.start();
    ledgerBenchOffThread([&] {
      const int fd = ledgerBenchSignedIn(host, sender, senderToken);
      for (int i = 0; i < texts; ++i) {
        if (!ledgerBenchSend(fd, ledgerBenchText(2 + i, QStringLiteral("t%1").arg(i), offline, 0, kLedgerBenchText)))
          break;
        const QJsonObject reply = ledgerBenchReply(fd, 2 + i);
        accepted += reply.value("ok").toBool();
        refused += !reply.value("ok").toBool();
      }
      ::close(fd);
    });
    state.SetIterationTime(double(took.elapsed()) / 1000.0);
    state.counters["accepted"] = accepted;
    state.counters["refused"] = refused;
    state.counters["disk_mb"] = ledgerBenchDiskMb(dir.path()) - diskBefore;
    const double before = ledgerBenchRssMb();
    ledgerBenchResetPeak();
    int items = 0, frames = 0;
    QElapsedTimer read;
    read.start();
    ledgerBenchOffThread([&] {
      const int fd = ledgerBenchSignedIn(host, offline, offlineToken);
      for (int seq = 10; const std::optional<std::string> t = hostprobe::readText(fd);) {
        const QJsonObject frame = QJsonDocument::fromJson(QByteArray::fromStdString(*t)).object();
        if (frame.value("op") != "offline") continue;
        ++frames;
        QJsonArray qids;
        for (const QJsonValue &item : frame.value("items").toArray()) qids.append(item.toObject().value("qid"));
        items += int(qids.size());
        ledgerBenchSend(fd, QJsonDocument(QJsonObject{{"op", "ack"}, {"seq", ++seq}, {"qids", qids}})
                                    .toJson(QJsonDocument::Compact)
                                    .toStdString());
        if (frame.value("last").toBool()) break;
      }
      ::close(fd);
    });
    state.counters["signin_read_s"] = double(read.elapsed()) / 1000.0;
    state.counters["items"] = items;
    state.counters["frames"] = frames;
    state.counters["rss_peak_mb"] = ledgerBenchPeakMb() - before;
  }
}

void BM_GroupOfAHundred(benchmark::State &state) {
  const int messages = int(state.range(0)), renames = int(state.range(1));
  for (auto _ : state) {
    QTemporaryDir dir;
    Standin host(dir.path());
    host.start();
    const QString owner = QStringLiteral("1009100");
    const std::string token = ledgerBenchAccount(host, owner);
    QStringList members;
    for (int i = 1; i <= benchSize(100, 5); ++i) {
      members << QString::number(1009100 + i);
      ledgerBenchAccount(host, members.last());
    }
    // His own accounts are his friends: he may put them in his group.
    host.hub().hubStore().replaceContacts({{owner, members}});
    const ImHub::GroupOutcome made = host.hub().createGroup(owner, QStringLiteral("百人群"), members, 500, false);
    if (!made.refused.isEmpty()) benchGaveUp("the group");
    const QString group = made.group.groupId;
    const double diskBefore = ledgerBenchDiskMb(dir.path());
    int accepted = 0;
    double groupDisk = 0, renamesDisk = 0;
    QElapsedTimer took;
    took.start();
    ledgerBenchOffThread([&] {
      const int fd = ledgerBenchSignedIn(host, owner, token);
      for (int i = 0; i < messages; ++i) {
        ledgerBenchSend(fd, ledgerBenchText(2 + i, QStringLiteral("g%1").arg(i), group, 1, kLedgerBenchText));
        accepted += ledgerBenchReply(fd, 2 + i).value("ok").toBool();
      }
      groupDisk = ledgerBenchDiskMb(dir.path()) - diskBefore;
      const double renamesBefore = ledgerBenchDiskMb(dir.path());
      for (int i = 0; i < renames; ++i) {
        const QJsonObject rename{{"op", "groupRename"}, {"seq", 1000 + i}, {"opId", QStringLiteral("r%1").arg(i)},
                                 {"groupId", group}, {"title", QStringLiteral("群%1").arg(i % 1000)}};
        ledgerBenchSend(fd, QJsonDocument(rename).toJson(QJsonDocument::Compact).toStdString());
        ledgerBenchReply(fd, 1000 + i);
      }
      renamesDisk = ledgerBenchDiskMb(dir.path()) - renamesBefore;
      ::close(fd);
    });
    state.SetIterationTime(double(took.elapsed()) / 1000.0);
    int queued = 0;
    for (const QString &m : members) queued += host.hub().hubStore().queuedCount(m);
    state.counters["accepted"] = accepted;
    state.counters["group_disk_mb"] = groupDisk;
    state.counters["queued"] = queued;
    state.counters["rename_disk_mb"] = renamesDisk;
  }
}

}  // namespace

BENCHMARK(BM_SignInsOfALargeQueue)
    ->Args({benchSize(268, 4), benchSize(8, 2)})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextsToAnOfflineMember)->Arg(benchSize(324, 3))->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GroupOfAHundred)
    ->Args({benchSize(8, 1), benchSize(500, 3)})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) { return benchMain(argc, argv, BenchStart{.widgets = false, .dataFolder = true}); }
