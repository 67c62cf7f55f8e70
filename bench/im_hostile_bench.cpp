// What frames nobody should send cost: the messaging host's resident memory
// after a run of wrong sign-ins from one socket, each naming a new account
// (the host's time to sign in set to an hour for that run: a million take
// longer than the 10 s a connection has to sign in, after which the host
// closes it);
// the work of one wrong sign-in on the host's failure tables when a
// stranger's sockets have filled them;
// the app's CPU and memory for one message's receipt repeated by its host;
// how many of a member's forged host commands reach the app it names;
// and a member's messaging sign-in at a full port: its bound in all filled
// with signed-in links of script-made accounts (from four blocks, or from a
// block each beside a block of members), or his own address's share filled
// with handshakes that never sign in, opened again as soon as closed.
// Counters: rss_grown_mb (resident memory after less before, after
// malloc_trim), client_cpu_s (the process's CPU less the scripted host's
// thread), reached (commands the app was told of), member_in (of his
// sign-ins), member_ms_median / member_ms_max (connection to sign-in reply),
// members_closed / script_in (BM_SignInAtAFullPort/2).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>
#include <QWebSocket>
#include <QWebSocketServer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <functional>
#include <thread>
#include <vector>
#include <malloc.h>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>

#include "BenchKit.h"
#include "AccountRoutes.h"
#include "BuildConfig.h"
#include "HostFlood.h"
#include "HostLoad.h"
#include "HostProbe.h"
#include "ImAccountBook.h"
#include "ImChatListener.h"
#include "ImChatService.h"
#include "ImClient.h"
#include "ImHub.h"
#include "ImSeedSession.h"
#include "Preferences.h"
#include "SignInFailures.h"
#include "Standin.h"

namespace {

double hostileRssMb() {
  malloc_trim(0);
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray &line : f.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
  return 0;
}

double hostileProcessCpu() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double hostileThreadCpu() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

QString hostileJson(const QJsonObject &o) { return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)); }

// A raw socket that counts the host's replies.
struct HostileSocket {
  explicit HostileSocket(quint16 port) {
    QObject::connect(&socket, &QWebSocket::textMessageReceived, [this](const QString &t) {
      if (t.contains(QLatin1String("\"reply\""))) ++replies;
    });
    socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(port)));
    benchAwait([this] { return socket.state() == QAbstractSocket::ConnectedState; }, 5000, "a link to the messaging port");
  }
  QWebSocket socket;
  qint64 replies = 0;
};

// N login frames from one socket, each naming an account nobody named before.
void BM_HostWrongSignIns(benchmark::State &state) {
  const qint64 n = state.range(0);
  for (auto _ : state) {
    QTemporaryDir dir;
    Standin host(dir.path());
    host.connectionLimits().messagingSignIn = std::chrono::hours(1);
    host.start();
    HostileSocket stranger(host.wsPort());
    const double before = hostileRssMb();
    QElapsedTimer took;
    took.start();
    constexpr qint64 kWindow = 10000;  // frames in flight
    for (qint64 sent = 0; sent < n;) {
      for (qint64 i = 0; i < kWindow && sent < n; ++i, ++sent)
        stranger.socket.sendTextMessage(hostileJson({{"op", "login"}, {"seq", double(sent)}, {"account", QStringLiteral("g%1").arg(sent)},
                                                     {"password", "x"}, {"appKey", "a#b"}, {"token", "made-up"}}));
      benchAwait([&] { return stranger.replies >= sent || stranger.socket.state() != QAbstractSocket::ConnectedState; },
                 120000, "the host's replies to the sign-ins sent");
      if (stranger.replies < sent) break;
    }
    if (stranger.replies < n) {
      state.SkipWithError("the host closed the stranger's socket before answering every sign-in");
      break;
    }
    state.SetIterationTime(double(took.elapsed()) / 1000.0);
    state.counters["answered"] = double(stranger.replies);
    state.counters["rss_grown_mb"] = hostileRssMb() - before;
  }
}

// One wrong sign-in's work on the host's two failure tables (expire, then
// locked and record on each), both full: from a socket already counted
// (argument 0: refused as too many) or a new one each time (1: it makes room).
void BM_WrongSignInFullTables(benchmark::State &state) {
  const bool fresh = state.range(0) != 0;
  constexpr int kKeys = ImHub::kMaxFailureKeys;
  SignInFailures sockets(ImHub::kMaxFailedSignIns, ImHub::kFailedSignInWindowSeconds, kKeys);
  SignInFailures sources(ImHub::kMaxFailedSignInsPerSource, ImHub::kFailedSignInWindowSeconds, kKeys);
  for (int i = 0; i < kKeys; ++i)
    for (int times = 0; times < ImHub::kMaxFailedSignIns; ++times) {
      sockets.record(QStringLiteral("s%1").arg(i), 1);
      sources.record(QStringLiteral("a%1").arg(i), 1);
    }
  qint64 n = 0;
  double now = 2;
  for (auto _ : state) {
    const QString key = fresh ? QStringLiteral("new%1").arg(n) : QStringLiteral("s0");
    const QString source = fresh ? QStringLiteral("newa%1").arg(n) : QStringLiteral("a0");
    ++n;
    now += 1e-6;
    sockets.expire(now);
    sources.expire(now);
    benchmark::DoNotOptimize(sockets.locked(key, now) || sources.locked(source, now));
    sockets.record(key, now);
    sources.record(source, now);
  }
  state.counters["keys"] = sockets.size() + sources.size();
}

// A host that signs anyone in, takes every message, answers every request and
// sends one message's receipt as often as asked, on a thread of its own.
class ReceiptHost : public QThread {
 public:
  void run() override {
    QWebSocketServer server(QStringLiteral("receipts"), QWebSocketServer::NonSecureMode);
    server.listen(QHostAddress::LocalHost, 0);
    port = server.serverPort();
    QObject::connect(&server, &QWebSocketServer::newConnection, [&] {
      QWebSocket *s = server.nextPendingConnection();
      QObject::connect(s, &QWebSocket::textMessageReceived, [this, s](const QString &text) {
        const QJsonObject f = QJsonDocument::fromJson(text.toUtf8()).object();
        const QString op = f.value("op").toString();
        QJsonObject answer{{"op", "reply"}, {"seq", f.value("seq")}, {"ok", true}};
        if (op == "login") answer.insert("loginTime", 1);
        if (op == "msg") {
          answer.insert("id", f.value("id"));
          answer.insert("time", 2);
          messageId = f.value("id").toString();
        }
        if (op == "ack") acked += f.value("qids").toArray().size();
        s->sendTextMessage(hostileJson(answer));
        if (op == "login") s->sendTextMessage(QStringLiteral(R"({"op":"offline","items":[],"last":true})"));
        if (op == "msg") socket = s;
      });
    });
    exec();
  }
  // On the host's thread: the receipt n times, then its CPU so far.
  void repeat(qint64 n) {
    QMetaObject::invokeMethod(socket, [this, n] {
      const double start = hostileThreadCpu();
      for (qint64 i = 0; i < n; ++i)
        socket->sendTextMessage(hostileJson({{"op", "receipt"}, {"qid", double(i + 1)}, {"id", messageId}, {"from", "1002417"}, {"time", 3}}));
      hostCpu = hostileThreadCpu() - start;
      pushed = true;
    });
  }
  std::atomic<quint16> port{0};
  std::atomic<qint64> acked{0};
  std::atomic<bool> pushed{false};
  std::atomic<double> hostCpu{0};
  QString messageId;
  QWebSocket *socket = nullptr;
};

struct HostileCount : ImChatListener {
  int receipts = 0, commands = 0;
  void onReadReceipt(const ImReadReceipt &) override { ++receipts; }
  void onCommandMessageReceived(const ImMessagePtr &) override { ++commands; }
};

void BM_AppRepeatedReceipt(benchmark::State &state) {
  const qint64 n = state.range(0);
  static int run = 0;
  for (auto _ : state) {
    ReceiptHost host;
    host.start();
    benchAwait([&] { return host.port != 0; }, 5000, "the receipt host's port");
    HostileCount told;
    auto client = std::make_unique<ImClient>(QStringLiteral("receipts%1").arg(++run));
    client->setHostAddress(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(host.port.load())));
    client->startWithKey(QString::fromUtf8(BuildConfig::kImAppKey), "pro");
    client->chatService().attachListener(&told);
    bool in = false;
    client->chatService().signIn("100231", QString::fromUtf8(BuildConfig::kImPassword), [&](const QVariantMap &, const ImError &) { in = true; });
    benchAwait([&] { return in; }, 5000, "the sign-in's answer");
    ImMessagePtr m = ImMessage::create("1002417", {ImMessageBody::createWith(ImTextContent::create("读了吗"))});
    client->chatService().sendMessageAsync(m);
    benchAwait([&] { return m->sendPhase() == ImSendState::Delivered; }, 5000, "the message delivered");
    const double rss = hostileRssMb();
    const double cpu = hostileProcessCpu();
    QElapsedTimer took;
    took.start();
    host.repeat(n);
    benchAwait([&] { return host.pushed && host.acked >= n; }, 600000, "every repeated receipt acknowledged");
    state.SetIterationTime(double(took.elapsed()) / 1000.0);
    state.counters["client_cpu_s"] = hostileProcessCpu() - cpu - host.hostCpu;
    state.counters["rss_grown_mb"] = hostileRssMb() - rss;
    state.counters["told"] = told.receipts;
    state.counters["acked"] = double(host.acked);
    client.reset();
    host.quit();
    host.wait();
  }
}

// N commands of the host's words from a member to another, signed in.
void BM_ForgedHostCommands(benchmark::State &state) {
  const qint64 n = state.range(0);
  static int run = 0;
  for (auto _ : state) {
    QTemporaryDir dir;
    Standin host(dir.path());
    host.start();
    HostileCount told;
    auto zhang = std::make_unique<ImClient>(QStringLiteral("forged%1").arg(++run));
    zhang->setHostAddress(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(host.wsPort())));
    zhang->startWithKey(QString::fromUtf8(BuildConfig::kImAppKey), "pro");
    zhang->chatService().setSessionToken(imseed::apiToken(host.httpPort(), imseed::kZhang));
    zhang->chatService().attachListener(&told);
    bool in = false;
    zhang->chatService().signIn("100231", QString::fromUtf8(BuildConfig::kImPassword), [&](const QVariantMap &, const ImError &) { in = true; });
    benchAwait([&] { return in; }, 5000, "the sign-in's answer");
    HostileSocket li(host.wsPort());
    li.socket.sendTextMessage(hostileJson({{"op", "login"}, {"seq", -1}, {"account", "1002417"}, {"password", QString::fromUtf8(BuildConfig::kImPassword)},
                                           {"appKey", "a#b"}, {"token", imseed::apiToken(host.httpPort(), imseed::kLi)}}));
    benchAwait([&] { return li.replies >= 1; }, 5000, "the second member's sign-in answered");
    QElapsedTimer took;
    took.start();
    for (qint64 i = 0; i < n; ++i)
      li.socket.sendTextMessage(hostileJson({{"op", "msg"}, {"seq", double(i)}, {"id", QStringLiteral("forged-%1").arg(i)}, {"to", "100231"},
                                             {"chatType", 0}, {"body", QJsonObject{{"kind", 7}, {"action", "circle join changed"}}},
                                             {"ext", QJsonObject{{"circleID", "302"}}}}));
    benchAwait([&] { return li.replies >= n + 1; }, 600000, "the host's replies to every command");
    state.SetIterationTime(double(took.elapsed()) / 1000.0);
    // Whatever was let through has reached the app within two seconds (every
    // one let through ends the pause at once).
    benchTurnEvents([&] { return told.commands >= n; }, 2000);
    state.counters["reached"] = told.commands;
    zhang.reset();
  }
}

// A member's five messaging sign-ins at a full port, timed from his
// connection to the sign-in's answer, on a thread of its own while the host
// is served here. Argument 0: the bound in all (2,468, the share of a block
// 617, as the program runs under 20,000 descriptors) filled with signed-in
// links of script-made accounts from four blocks, the member from a fifth
// signed in before them, each sign-in on a new link while his last still
// stands (it takes that one's place). Argument 1: 700 finished handshakes
// that never sign in from the member's own address, each opened again as
// soon as the host closes it; his sign-ins each on a link of their own.
// Argument 2: the bound in all 218 (a limit of 2,000 descriptors), 50
// members signed in and quiet in the member's block, and a script's 211
// accounts signing in one quiet link each from blocks of their own, each
// signing in again at once whenever the host closes or refuses it; after
// 5 s, the member signs in again as in argument 0. Counters beside the
// member's: members_closed (the 50's links the host closed), script_in
// (the script's sign-ins the host took).
void BM_SignInAtAFullPort(benchmark::State &state) {
  const int shape = int(state.range(0));
  const bool ownAddress = shape == 1, manyBlocks = shape == 2;
  // The smoke run keeps the flood's shape (700 against a share of 617).
  const int total = manyBlocks ? benchSize(218, 40) : benchSize(2468, ownAddress ? 400 : 16),
            share = std::max(total / 4, 1);
  const int members = manyBlocks ? benchSize(50, 9) : 0, scriptAccounts = manyBlocks ? total - 7 : total;
  rlimit files{};
  ::getrlimit(RLIMIT_NOFILE, &files);
  files.rlim_cur = files.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &files);
  const auto offThread = [](const std::function<void()> &work) {
    std::atomic<bool> done{false};
    std::thread t([&] {
      work();
      done = true;
    });
    benchAwait([&] { return done.load(); }, 1800000, "the work off the main thread");
    t.join();
  };
  for (auto _ : state) {
    QTemporaryDir dir;
    Standin host(dir.path());
    host.connectionLimits().messagingConnections = size_t(total);
    host.connectionLimits().messagingConnectionsPerBlock = size_t(share);
    host.start();
    const std::string token = imseed::apiToken(host.httpPort(), imseed::kZhang).toStdString();
    const auto made = [&](int n, int first) {
      std::vector<std::pair<std::string, std::string>> accounts;
      for (int i = 0; i < n; ++i) {
        const QString id = QStringLiteral("9%1").arg(first + i, 6, 10, QLatin1Char('0'));
        host.accounts().registerAccount(id, QString::fromUtf8(BuildConfig::kImPassword));
        accounts.emplace_back(id.toStdString(), AccountRoutes::openSession(host.store(), id).toStdString());
      }
      return accounts;
    };
    const char *memberFrom = ownAddress ? "127.0.0.1" : manyBlocks ? "127.0.0.1" : "127.0.9.1";
    // The member's link signed in before the load, where his sign-ins take its place.
    int last = -1;
    if (!ownAddress)
      offThread([&] {
        last = hostprobe::connectFrom(host.wsPort(), memberFrom, 30000);
        if (last < 0 || !hostprobe::handshake(last) || !hostprobe::signIn(last, "100231", token))
          benchGaveUp("the member's first sign-in");
      });
    std::vector<int> held;
    std::atomic<bool> stop{false};
    std::unique_ptr<hostload::Load> flood;
    std::unique_ptr<hostflood::Flood> quietMembers, script;
    std::vector<std::thread> running;
    if (manyBlocks) {
      quietMembers = std::make_unique<hostflood::Flood>(host.wsPort(), hostflood::Frames::Quiet, "", false);
      for (const auto &[id, session] : made(members, 0))
        quietMembers->add(id, session, "127.0.0." + std::to_string(2 + quietMembers->size()));
      script = std::make_unique<hostflood::Flood>(host.wsPort(), hostflood::Frames::Quiet, "", false);
      for (const auto &[id, session] : made(scriptAccounts, 1000))
        script->add(id, session, "127.0." + std::to_string(1 + script->size() % 250) + "." +
                                     std::to_string(2 + script->size() / 250));
      running.emplace_back([&] { quietMembers->run(stop); });
      benchAwait([&] { return quietMembers->counts().open == size_t(members); }, 60000, "the members' sign-ins");
      running.emplace_back([&] { script->run(stop); });
      benchAwait([&] { return host.hub().heldConnections() >= size_t(total); }, 60000, "the bound in all full");
      benchSettle(5000);
    } else if (!ownAddress) {
      const std::vector<std::pair<std::string, std::string>> accounts = made(total, 0);
      offThread([&] {
        for (int i = 0; i < total; ++i) {
          const std::string from = "127.0." + std::to_string(1 + i / share) + "." + std::to_string(2 + i % 250);
          const int fd = hostprobe::connectFrom(host.wsPort(), from, 30000);
          if (fd < 0) continue;
          held.push_back(fd);
          hostprobe::handshake(fd) && hostprobe::signIn(fd, accounts[size_t(i)].first, accounts[size_t(i)].second);
        }
      });
    } else {
      flood = std::make_unique<hostload::Load>(host.httpPort(), host.wsPort(), std::chrono::seconds(1),
                                               std::chrono::milliseconds(0));
      flood->add(hostload::Kind::WsIdle, "127.0.0.1", benchSize(700, 113));
      running.emplace_back([&] { flood->run(stop); });
      benchAwait([&] { return host.hub().connectionsNotSignedIn() + 1 >= size_t(share) &&
                              flood->counts().closedByHost >= size_t(share); }, 60000, "the flood holding the member's share");
    }
    state.counters["held"] = double(host.hub().heldConnections());
    std::vector<double> took;
    int in = 0;
    offThread([&] {
      for (int i = 0; i < 5; ++i) {
        const auto start = std::chrono::steady_clock::now();
        int fd = hostprobe::connectFrom(host.wsPort(), memberFrom, 30000);
        const bool signedIn = fd >= 0 && hostprobe::handshake(fd) && hostprobe::signIn(fd, "100231", token);
        took.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        in += signedIn;
        // The new link took the place of his last, which the host closed.
        if (signedIn && !ownAddress) std::swap(fd, last);
        if (fd >= 0) ::close(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
      }
    });
    std::sort(took.begin(), took.end());
    state.counters["member_in"] = in;
    state.counters["member_ms_median"] = took[took.size() / 2];
    state.counters["member_ms_max"] = took.back();
    if (manyBlocks) {
      state.counters["members_closed"] = double(quietMembers->counts().closedByHost);
      state.counters["script_in"] = double(script->counts().signedIn);
    }
    stop = true;
    offThread([&] {
      for (std::thread &t : running) t.join();
    });
    if (last >= 0) ::close(last);
    for (int fd : held) ::close(fd);
  }
}

}  // namespace

BENCHMARK(BM_HostWrongSignIns)->Arg(benchSize(1000000, 200))->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WrongSignInFullTables)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AppRepeatedReceipt)->Arg(benchSize(200000, 100))->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SignInAtAFullPort)->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ForgedHostCommands)->Arg(benchSize(2000, 20))->Arg(benchSize(10000, 50))->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) { return benchMain(argc, argv, BenchStart{.widgets = false, .dataFolder = true}); }
