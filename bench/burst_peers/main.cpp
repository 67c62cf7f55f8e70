// The far side of a member's burst, in a process of its own: the stand-in
// hosts and N sender accounts speaking the messaging protocol directly, one
// socket each, as the member's peers would from their own devices. Run by
// bench/chat_burst_bench.cpp; it reads commands on standard input and answers
// one line each on standard output:
//   (at start)              ready HTTP_PORT WS_PORT   once every sender is signed in
//   token ACCOUNT           token TOKEN               a live API session of ACCOUNT
//   burst TO N ROUND        confirmed ROUND           N texts shared out over the senders,
//                                                     answered when all are stored and TO
//                                                     has acknowledged all (none queued)
//                           refused ROUND M CODE      or, once all are answered, when the
//                                                     host refused M of them (the first's code)
//   count TO                count REPLIES QUEUED RECEIPTS HOST_BLOCKED_MS
//                                                     (the longest the hosts' thread went
//                                                     unturned since the last burst began)
// End of input ends it.
//
// The hosts run with the member ledger's bounds lifted (BenchHostBounds.h):
// one peer sends a run's hundreds of thousands of texts within the hour,
// where a member may store 20,000 a window.
//
// Where it runs (BURST_HOST_CORES, as the benchmark passes it on): by default
// on the cores it was not started on (`taskset -c 0,1` leaves it the others),
// at normal priority, as peers on devices of their own; "idle" on the cores
// it was started on at the idle scheduling class, taking only the time the
// app leaves (it starves while other processes keep those cores busy);
// "same" on those cores at normal priority.
#include <sched.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWebSocket>
#include <atomic>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

#include "BenchHostBounds.h"
#include "BenchLoopGaps.h"
#include "BuildConfig.h"
#include "ImHub.h"
#include "ImHubStore.h"
#include "ImSeedSession.h"
#include "Standin.h"

namespace {

// Before any thread starts: threads made afterwards inherit it.
void placeProcess() {
  const QByteArray where = qgetenv("BURST_HOST_CORES");
  if (where == "same") return;
  if (where == "idle") {
    sched_param idle{};
    sched_setscheduler(0, SCHED_IDLE, &idle);
    return;
  }
  cpu_set_t mine, others;
  CPU_ZERO(&mine);
  CPU_ZERO(&others);
  sched_getaffinity(0, sizeof mine, &mine);
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  for (int cpu = 0; cpu < online && cpu < CPU_SETSIZE; ++cpu)
    if (!CPU_ISSET(cpu, &mine)) CPU_SET(cpu, &others);
  if (CPU_COUNT(&others) > 0) sched_setaffinity(0, sizeof others, &others);
}

void answer(const QString &line) {
  std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
  std::fflush(stdout);
}

class Senders : public QObject {
 public:
  std::atomic<int> replies{0};  // ok
  std::atomic<int> refused{0};
  std::atomic<int> ready{0};
  std::atomic<int> receipts{0};
  QString refusal;  // the first refusal's code, set before `refused` counts it

  void connectAll(quint16 wsPort, const QList<QPair<QString, QString>> &accounts) {
    for (const auto &[account, token] : accounts) {
      auto *s = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
      sockets_.append(s);
      connect(s, &QWebSocket::connected, this, [this, s, account, token] {
        const QJsonObject sign{{"account", account},
                               {"password", QString::fromUtf8(BuildConfig::kImPassword)},
                               {"appKey", QString::fromUtf8(BuildConfig::kImAppKey)},
                               {"token", token}};
        QJsonObject reg = sign, login = sign;
        reg.insert("op", "register");
        login.insert("op", "login");
        send(s, reg);
        send(s, login);
      });
      connect(s, &QWebSocket::textMessageReceived, this, [this, s](const QString &text) {
        const QJsonObject o = QJsonDocument::fromJson(text.toUtf8()).object();
        if (o.value("op").toString() == QLatin1String("receipt")) {
          ++receipts;
          send(s, {{"op", "ack"}, {"qids", QJsonArray{o.value("qid")}}});
          return;
        }
        if (o.value("op").toString() != QLatin1String("reply")) return;
        if (loginSeq_.value(s) == o.value("seq").toInteger()) ++ready;
        else if (o.value("seq").toInteger() <= loginSeq_.value(s)) return;
        else if (o.value("ok").toBool()) ++replies;
        else {
          if (refused == 0) refusal = o.value("code").toString();
          ++refused;
        }
      });
      s->open(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(wsPort)));
    }
  }
  // The counts are reset by the caller before, so no look at them sees the last burst's.
  void burst(const QString &to, int n, int round) {
    for (int i = 0; i < n; ++i) {
      QWebSocket *s = sockets_.at(i % sockets_.size());
      send(s, {{"op", "msg"}, {"id", QStringLiteral("b%1-%2").arg(round).arg(i)}, {"to", to}, {"chatType", 0},
               {"body", QJsonObject{{"kind", 1}, {"text", QStringLiteral("明天上午十点在公司门口见 %1").arg(i)}}}});
    }
  }

 private:
  void send(QWebSocket *s, QJsonObject frame) {
    const qint64 seq = ++seq_;
    frame.insert("seq", seq);
    if (frame.value("op").toString() == QLatin1String("login")) loginSeq_.insert(s, seq);
    s->sendTextMessage(QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact)));
  }
  QList<QWebSocket *> sockets_;
  QHash<QWebSocket *, qint64> loginSeq_;
  qint64 seq_ = 0;
};

}  // namespace

int main(int argc, char **argv) {
  placeProcess();
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  int peers = 1;
  QString dataDir;
  for (int i = 1; i + 1 < args.size(); ++i) {
    if (args[i] == QLatin1String("--peers")) peers = std::max(1, args[i + 1].toInt());
    if (args[i] == QLatin1String("--data")) dataDir = args[i + 1];
  }
  QTemporaryDir ownDir;
  if (dataDir.isEmpty()) dataDir = ownDir.path();

  benchLiftLedgerBounds();
  Standin host(dataDir);
  if (!host.start()) {
    std::fprintf(stderr, "burst peers: the hosts did not start\n");
    return 1;
  }
  QList<QPair<QString, QString>> accounts;
  for (int i = 0; i < peers; ++i) {
    const QString account = QStringLiteral("7%1").arg(i, 6, 10, QLatin1Char('0'));
    accounts.append({account, imseed::mintToken(host, account)});
  }
  // The senders on a thread of their own, the hosts on this one.
  QThread senderThread;
  senderThread.start();
  auto *senders = new Senders;
  senders->moveToThread(&senderThread);
  const quint16 wsPort = host.wsPort();
  QMetaObject::invokeMethod(senders, [senders, wsPort, accounts] { senders->connectAll(wsPort, accounts); });
  QTimer signedIn;
  signedIn.setInterval(5);
  QObject::connect(&signedIn, &QTimer::timeout, [&] {
    if (senders->ready < peers) return;
    signedIn.stop();
    answer(QStringLiteral("ready %1 %2").arg(host.httpPort()).arg(wsPort));
  });
  signedIn.start();

  // Confirmation of the running burst, looked at every 5 ms.
  QString burstTo;
  int burstN = 0, burstRound = 0;
  QTimer confirm;
  confirm.setInterval(5);
  QObject::connect(&confirm, &QTimer::timeout, [&] {
    if (const int refused = senders->refused; refused > 0 && senders->replies + refused >= burstN) {
      confirm.stop();
      return answer(QStringLiteral("refused %1 %2 %3").arg(burstRound).arg(refused).arg(senders->refusal));
    }
    if (senders->replies < burstN || host.hub().hubStore().queuedCount(burstTo) != 0) return;
    confirm.stop();
    answer(QStringLiteral("confirmed %1").arg(burstRound));
  });

  // The hosts' thread turning: a 2 ms timer's longest gap, a burst's from its start.
  BenchLoopGaps hostTurns(2);
  hostTurns.start();

  auto command = [&](const QString &line) {
    const QStringList w = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (w.value(0) == QLatin1String("token") && w.size() == 2) {
      answer(QStringLiteral("token %1").arg(imseed::mintToken(host, w[1])));
    } else if (w.value(0) == QLatin1String("burst") && w.size() == 4) {
      burstTo = w[1];
      burstN = w[2].toInt();
      burstRound = w[3].toInt();
      senders->replies = 0;
      senders->refused = 0;
      senders->receipts = 0;
      hostTurns.reset();
      QMetaObject::invokeMethod(senders, [senders, to = burstTo, n = burstN, round = burstRound] {
        senders->burst(to, n, round);
      });
      confirm.start();
    } else if (w.value(0) == QLatin1String("count") && w.size() == 2) {
      answer(QStringLiteral("count %1 %2 %3 %4")
                 .arg(senders->replies.load())
                 .arg(host.hub().hubStore().queuedCount(w[1]))
                 .arg(senders->receipts.load())
                 .arg(hostTurns.longestSoFarMs(), 0, 'f', 1));
    } else {
      std::fprintf(stderr, "burst peers: unknown command \"%s\"\n", qPrintable(line));
    }
  };
  // Standard input read on a thread of its own; each line handled on this one.
  std::thread input([&app, command] {
    std::string line;
    while (std::getline(std::cin, line))
      QMetaObject::invokeMethod(&app, [command, l = QString::fromStdString(line)] { command(l); });
    QMetaObject::invokeMethod(&app, [] { QCoreApplication::quit(); });
  });
  input.detach();
  const int rc = app.exec();
  QMetaObject::invokeMethod(senders, [senders] { delete senders; }, Qt::BlockingQueuedConnection);
  senderThread.quit();
  senderThread.wait();
  host.stop();
  return rc;
}
