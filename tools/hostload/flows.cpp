// imflows: an honest member's flows through the stand-in's messaging host,
// timed from outside against any build's `standin` program: the host runs
// as a process of its own on the cores given (--host-cores, through
// taskset), its processor time read from /proc; the members are plain
// sockets of this process, which reads and confirms what they get at once.
// - texts: one member sends another, online, --texts texts at once; the
//   other confirms them as the app does (what came together, 100 a
//   confirmation at most). reached_s: from the first text sent until the last
//   reached him; answered_s: until the sender had every answer. The texts
//   go as fast as the host answers them, --in-flight (256) unanswered at most:
//   sent all at once, an older host could stop reading a link for good at a
//   frame cut at its read-ahead bound (docs/im-protocol.md, "A link the
//   read-ahead bound stopped for good"), and the flow with it.
// - group: --members members, all online, in a group one of them made; he
//   sends --texts texts at once. reached_s: until every other member had all.
// done_s: until every confirmation was answered too; host_cpu_s: the host's
// processor time (user and system, all its threads) from the first text
// until then; wal_mb: im.sqlite-wal at that moment, wal_max_mb: the largest
// it was meanwhile (looked at every 20 ms), wal_later_mb: two seconds later.
// The members are made as a script makes accounts (HTTP registration) on a
// fresh data folder, the group's members the maker's friends through the
// host's 127.0.0.1 controls; none of that is timed. Only the flow runs on
// the measuring cores: with --lock FILE it takes that lock (flock) first, then
// moves the host's threads to --host-cores and its own to --client-cores, and
// lets go of the lock once the flow is measured. One JSON line out.
//
//   imflows --standin build/tools/standin/standin --flow texts --texts 10000 --host-cores 6 --client-cores 7
//   imflows --standin build/tools/standin/standin --flow group --members 100 --texts 1000 --host-cores 6
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <httplib.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "HostAccounts.h"
#include "HostProbe.h"

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void flowsGaveUp(const std::string &why) {
  std::fprintf(stderr, "imflows: %s\n", why.c_str());
  std::exit(1);
}

double flowsSeconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// The host's processor time so far, user and system, in seconds.
double flowsCpu(qint64 pid) {
  QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  const QByteArray stat = f.readAll();
  // The fields after the command's closing parenthesis: state is the 3rd.
  const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
  if (fields.size() < 13) return -1;
  return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

// Every thread of the process (0: this one) to the cores ("6", "6,7", "0-5").
void flowsPin(qint64 pid, const QString &cores) {
  if (cores.isEmpty()) return;
  cpu_set_t set;
  CPU_ZERO(&set);
  for (const QString &part : cores.split(',', Qt::SkipEmptyParts)) {
    const QStringList range = part.split('-');
    for (int cpu = range.first().toInt(); cpu <= range.last().toInt(); ++cpu) CPU_SET(cpu, &set);
  }
  const QString tasks = QStringLiteral("/proc/%1/task").arg(pid ? pid : qint64(::getpid()));
  for (const QString &tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
    if (::sched_setaffinity(pid_t(tid.toInt()), sizeof set, &set) != 0) flowsGaveUp("cannot place thread " + tid.toStdString());
}

double flowsMb(const QString &file) { return double(QFileInfo(file).size()) / (1024.0 * 1024.0); }

// One member's link, read without waiting: whole frames taken from what came.
struct FlowLink {
  std::string account;
  int fd = -1;
  std::string pending;  // bytes of frames not whole yet
  int received = 0;     // the flow's texts told to it
  int acksSent = 0, acksAnswered = 0;
  int seq = 100;
  double reachedAt = -1;
};

// Whole server frames (unmasked) at the front of `bytes`, taken out.
std::vector<std::string> flowsFrames(std::string &bytes) {
  std::vector<std::string> out;
  size_t at = 0;
  for (;;) {
    if (bytes.size() - at < 2) break;
    const auto b1 = quint8(bytes[at + 1]);
    quint64 length = b1 & 0x7F;
    size_t head = 2;
    if (length == 126) {
      if (bytes.size() - at < 4) break;
      length = quint64(quint8(bytes[at + 2])) << 8 | quint8(bytes[at + 3]);
      head = 4;
    } else if (length == 127) {
      if (bytes.size() - at < 10) break;
      length = 0;
      for (size_t i = 0; i < 8; ++i) length = length << 8 | quint8(bytes[at + 2 + i]);
      head = 10;
    }
    if (bytes.size() - at < head + length) break;
    if ((quint8(bytes[at]) & 0x0F) == 0x1) out.push_back(bytes.substr(at + head, length));
    at += head + length;
  }
  bytes.erase(0, at);
  return out;
}

// Every "qid" of a frame (a message, or an offline frame's items), found
// without reading the whole of it as JSON: the members here keep up with a
// host that writes thousands of frames a second.
void flowsQids(const std::string &frame, QJsonArray &into) {
  static const std::string key = "\"qid\":";
  for (size_t at = frame.find(key); at != std::string::npos; at = frame.find(key, at + key.size())) {
    qint64 qid = 0;
    for (size_t i = at + key.size(); i < frame.size() && frame[i] >= '0' && frame[i] <= '9'; ++i) qid = qid * 10 + (frame[i] - '0');
    if (qid > 0) into.append(qid);
  }
}

bool flowsAck(FlowLink &link, const QJsonArray &qids) {
  for (qsizetype from = 0; from < qids.size(); from += 100) {
    QJsonArray part;
    for (qsizetype i = from; i < std::min<qsizetype>(from + 100, qids.size()); ++i) part.append(qids[i]);
    const QJsonObject ack{{"op", "ack"}, {"seq", ++link.seq}, {"qids", part}};
    if (!hostprobe::sendText(link.fd, QJsonDocument(ack).toJson(QJsonDocument::Compact).toStdString())) return false;
    ++link.acksSent;
  }
  return true;
}

// Reads every link until `done` says so or `limitS` passes: each run of frames
// read at once is confirmed together, as the app confirms; `told(link)` after
// each of the flow's texts (those whose id starts with "flow-").
void flowsReadAll(std::vector<FlowLink> &links, const std::function<bool()> &done, double limitS,
                  Clock::time_point start) {
  std::vector<pollfd> fds;
  for (const FlowLink &l : links) fds.push_back({l.fd, POLLIN, 0});
  char buffer[1 << 16];
  while (!done()) {
    if (flowsSeconds(start) > limitS) flowsGaveUp("gave up waiting for the members' frames");
    if (::poll(fds.data(), fds.size(), 50) < 0) continue;
    for (size_t i = 0; i < fds.size(); ++i) {
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      FlowLink &link = links[i];
      for (;;) {
        const ssize_t n = ::recv(link.fd, buffer, sizeof buffer, 0);
        if (n > 0) {
          link.pending.append(buffer, size_t(n));
          continue;
        }
        if (n == 0) flowsGaveUp("the host closed " + link.account + "'s link");
        break;
      }
      QJsonArray qids;
      for (const std::string &frame : flowsFrames(link.pending)) {
        if (frame.find("\"op\":\"reply\"") != std::string::npos) {
          link.acksAnswered += frame.find("\"ok\":true") != std::string::npos;
          continue;
        }
        flowsQids(frame, qids);
        for (size_t at = frame.find("\"id\":\"flow-"); at != std::string::npos; at = frame.find("\"id\":\"flow-", at + 1))
          ++link.received;
      }
      if (!qids.isEmpty() && !flowsAck(link, qids)) flowsGaveUp("a confirmation did not go");
    }
  }
}

struct Host {
  QProcess process;
  quint16 httpPort = 0, wsPort = 0;
};

void flowsStart(Host &host, const QString &program, const QString &data, const QString &cores, const QString &log) {
  host.process.setStandardOutputFile(log);
  host.process.setStandardErrorFile(log);
  QStringList args{program, "--data", data, "--http-port", "0", "--ws-port", "0"};
  if (!cores.isEmpty()) args.prepend(cores), args.prepend("-c");
  host.process.start(cores.isEmpty() ? program : QStringLiteral("taskset"), cores.isEmpty() ? args.mid(1) : args);
  if (!host.process.waitForStarted(30000)) flowsGaveUp("the host did not start");
  static const QRegularExpression started(QStringLiteral("http://127\\.0\\.0\\.1:(\\d+)/\\s+ws://127\\.0\\.0\\.1:(\\d+)/"));
  const Clock::time_point since = Clock::now();
  while (flowsSeconds(since) < 60) {
    QFile f(log);
    if (f.open(QIODevice::ReadOnly)) {
      const QRegularExpressionMatch m = started.match(QString::fromUtf8(f.readAll()));
      if (m.hasMatch()) {
        host.httpPort = quint16(m.captured(1).toUInt());
        host.wsPort = quint16(m.captured(2).toUInt());
        return;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  flowsGaveUp("the host did not say its ports");
}

FlowLink flowsSignedIn(const Host &host, const hostaccounts::Account &a) {
  FlowLink link;
  link.account = a.id;
  link.fd = hostprobe::connectFrom(host.wsPort, "127.0.0.1", 30000);
  if (link.fd < 0 || !hostprobe::handshake(link.fd) || !hostprobe::signIn(link.fd, a.id, a.token))
    flowsGaveUp("the sign-in of " + a.id);
  return link;
}

std::string flowsText(int seq, int n, const std::string &to, int chatType) {
  return R"({"op":"msg","seq":)" + std::to_string(seq) + R"(,"id":"flow-)" + std::to_string(n) + R"(","to":")" + to +
         R"(","chatType":)" + std::to_string(chatType) + R"(,"body":{"kind":1,"text":"第)" + std::to_string(n) +
         R"(条消息，收到请回复"}})";
}

}  // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  const auto option = [&](const char *name, const QString &fallback) {
    const int at = int(args.indexOf(QLatin1String(name)));
    return at >= 0 && at + 1 < args.size() ? args[at + 1] : fallback;
  };
  const QString program = option("--standin", {}), flow = option("--flow", "texts");
  const int texts = option("--texts", flow == "group" ? "1000" : "10000").toInt();
  const int members = flow == "group" ? option("--members", "100").toInt() : 2;
  const int inFlight = option("--in-flight", "256").toInt();
  if (program.isEmpty() || texts < 1 || members < 2) flowsGaveUp("usage: imflows --standin PATH --flow texts|group");
  QTemporaryDir own;
  const QString data = option("--data", own.filePath("state"));
  Host host;
  const QString lockFile = option("--lock", {});
  // Without a lock the host is placed from its start; with one, once it is held.
  flowsStart(host, program, data, lockFile.isEmpty() ? option("--host-cores", {}) : QString(), own.filePath("standin.log"));

  const std::vector<hostaccounts::Account> accounts =
      hostaccounts::make(host.httpPort, members, option("--phones-from", "17900000000").toLongLong());
  if (int(accounts.size()) < members) flowsGaveUp("made " + std::to_string(accounts.size()) + " accounts");
  const hostaccounts::Account &sender = accounts.front();
  std::string to = accounts[1].id;
  if (flow == "group") {
    // His friends, through the host's controls, and then his group.
    for (size_t i = 1; i < accounts.size(); ++i) {
      httplib::Client http = hostaccounts::localClient(host.httpPort, 30);
      const auto asked = http.Post("/standin/im/contact/request", httplib::Params{{"user", sender.id}, {"to", accounts[i].id}});
      const auto took = http.Post("/standin/im/contact/accept", httplib::Params{{"user", accounts[i].id}, {"from", sender.id}});
      if (!asked || !took || asked->status != 200 || took->status != 200) flowsGaveUp("friends with " + accounts[i].id);
    }
  }
  std::vector<FlowLink> links;
  for (size_t i = 1; i < accounts.size(); ++i) links.push_back(flowsSignedIn(host, accounts[i]));
  FlowLink from = flowsSignedIn(host, sender);
  if (flow == "group") {
    QJsonArray invited;
    for (size_t i = 1; i < accounts.size(); ++i) invited.append(QString::fromStdString(accounts[i].id));
    const QJsonObject make{{"op", "groupCreate"}, {"seq", 2}, {"opId", "flow-group"}, {"title", "流量群"}, {"members", invited}};
    if (!hostprobe::sendText(from.fd, QJsonDocument(make).toJson(QJsonDocument::Compact).toStdString()))
      flowsGaveUp("the group");
    for (std::optional<std::string> text; to == accounts[1].id && (text = hostprobe::readText(from.fd));) {
      const QJsonObject frame = QJsonDocument::fromJson(QByteArray::fromStdString(*text)).object();
      if (frame.value("op") == "reply" && frame.value("seq").toInt() == 2)
        to = frame.value("group").toObject().value("groupId").toString().toStdString();
    }
    if (to == accounts[1].id || to.empty()) flowsGaveUp("the group was not made");
  }
  for (FlowLink &l : links) ::fcntl(l.fd, F_SETFL, ::fcntl(l.fd, F_GETFL) | O_NONBLOCK);
  // What the sign-ins brought is confirmed, and the host quiet, before the flow.
  {
    const Clock::time_point settle = Clock::now();
    int lastAcks = -1;
    Clock::time_point quietSince = Clock::now();
    flowsReadAll(
        links,
        [&] {
          int acks = 0, answered = 0;
          for (const FlowLink &l : links) acks += l.acksSent, answered += l.acksAnswered;
          if (acks != lastAcks || answered != acks) {
            lastAcks = acks;
            quietSince = Clock::now();
          }
          return flowsSeconds(quietSince) > 1.0;
        },
        120, settle);
  }

  int lock = -1;
  if (!lockFile.isEmpty()) {
    lock = ::open(lockFile.toUtf8().constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (lock < 0 || ::flock(lock, LOCK_EX) != 0) flowsGaveUp("the lock " + lockFile.toStdString());
    flowsPin(host.process.processId(), option("--host-cores", {}));
    flowsPin(0, option("--client-cores", {}));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // moved before the clock starts
  }
  const QString wal = QDir(data).filePath("im.sqlite-wal");
  std::atomic<bool> flowing{true};
  double walMax = 0;
  std::thread watch([&] {
    while (flowing) {
      walMax = std::max(walMax, flowsMb(wal));
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  const int chatType = flow == "group" ? 1 : 0;
  std::atomic<int> answered{0};
  std::atomic<double> answeredAt{-1};
  const double cpuBefore = flowsCpu(host.process.processId());
  const Clock::time_point start = Clock::now();
  // The texts go as fast as the host takes them, `inFlight` unanswered at
  // most: the next goes as an answer comes.
  std::thread sending([&] {
    for (int sent = 0; answered < texts;) {
      while (sent < texts && sent - answered < inFlight)
        if (!hostprobe::sendText(from.fd, flowsText(1000 + sent, sent, to, chatType))) flowsGaveUp("the texts did not go");
        else ++sent;
      const std::optional<std::string> text = hostprobe::readText(from.fd);
      if (!text) flowsGaveUp("the sender's answers stopped at " + std::to_string(answered.load()));
      if (text->find("\"op\":\"reply\"") == std::string::npos) continue;
      if (text->find("\"ok\":true") == std::string::npos) flowsGaveUp("a text was refused: " + *text);
      ++answered;
    }
    answeredAt = flowsSeconds(start);
  });
  flowsReadAll(
      links,
      [&] {
        bool all = answered == texts;
        for (FlowLink &l : links) {
          if (l.received >= texts && l.reachedAt < 0) l.reachedAt = flowsSeconds(start);
          all = all && l.received >= texts && l.acksAnswered == l.acksSent;
        }
        return all;
      },
      600, start);
  const double done = flowsSeconds(start);
  const double cpu = flowsCpu(host.process.processId()) - cpuBefore;
  sending.join();
  flowing = false;
  watch.join();
  double reached = 0;
  for (const FlowLink &l : links) reached = std::max(reached, l.reachedAt);
  const double walNow = flowsMb(wal);
  if (lock >= 0) ::close(lock);
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const QJsonObject out{{"flow", flow},           {"texts", texts},           {"members", members},
                        {"reached_s", reached},   {"answered_s", answeredAt.load()}, {"done_s", done},
                        {"host_cpu_s", cpu},      {"wal_mb", walNow},         {"wal_max_mb", std::max(walMax, walNow)},
                        {"wal_later_mb", flowsMb(wal)}};
  std::printf("%s\n", QJsonDocument(out).toJson(QJsonDocument::Compact).constData());
  std::fflush(stdout);
  for (FlowLink &l : links) ::close(l.fd);
  ::close(from.fd);
  host.process.terminate();
  host.process.waitForFinished(30000);
  return 0;
}
