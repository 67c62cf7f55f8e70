// A messaging client in a process of its own that dies with SIGKILL at a
// chosen moment, or comes back to resend or count what it has.
//   im_kill_child MODE DATA WSURL TOKEN ACCOUNT PEER
//   send:    sends a text to PEER and dies right after handing it over
//   receive: dies as soon as a message has been stored and told
//   resend:  resends every failed message, prints {"id","state"} of each, exits
//   count:   signs in, waits for the queued messages, prints {"id","stored"} per stored message
//   pictures: sends large pictures to PEER one after another until killed
//   im_kill_child peek FILE
//   peek: opens FILE with SQLite as any outside reader (a backup, the sqlite3
//         shell) does, prints its message count and closes it again
//   im_kill_child lastwords WSURL N
//   lastwords: opens a bare transport, sends N frames, closes it and ends
//              at once, running no destructor (as a tool that quits does)
#include <QCoreApplication>
#include <QImage>
#include <QRandomGenerator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <csignal>
#include <sqlite3.h>
#include <cstdio>
#include <unistd.h>

#include "BuildConfig.h"
#include "ImChatListener.h"
#include "ImChatService.h"
#include "ImClient.h"
#include "ImTransport.h"
#include "Preferences.h"

namespace {
void say(const QJsonObject &o) {
  std::printf("%s\n", QJsonDocument(o).toJson(QJsonDocument::Compact).constData());
  std::fflush(stdout);
}

struct Dier : ImChatListener {
  bool dieOnReceive = false;
  bool offlineDone = false;
  void onMessageReceived(const ImMessagePtr &m) override {
    if (!dieOnReceive) return;
    say({{"id", m->msgId()}});
    ::kill(::getpid(), SIGKILL);
  }
  void onOfflineMessagesReceived(const ImMessageList &l) override {
    if (dieOnReceive && !l.isEmpty()) onMessageReceived(l.first());
  }
  void onOfflineMessagesDone() override { offlineDone = true; }
};
}  // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  if (argc == 3 && QByteArray(argv[1]) == "peek") {
    sqlite3 *db = nullptr;
    int count = -1;
    if (sqlite3_open_v2(argv[2], &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
      sqlite3_busy_timeout(db, 5000);
      sqlite3_stmt *st = nullptr;
      if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM messages", -1, &st, nullptr) == SQLITE_OK &&
          sqlite3_step(st) == SQLITE_ROW)
        count = sqlite3_column_int(st, 0);
      sqlite3_finalize(st);
    }
    sqlite3_close(db);
    std::printf("%d\n", count);
    return count < 0 ? 3 : 0;
  }
  if (argc == 4 && QByteArray(argv[1]) == "lastwords") {
    auto *transport = new ImTransport;
    transport->setAddress(QUrl(QString::fromLocal8Bit(argv[2])));
    const int n = QByteArray(argv[3]).toInt();
    transport->open([transport, n](const ImError &e) {
      if (e.isError()) std::_Exit(3);
      const QString pad(64 * 1024, QLatin1Char('x'));
      for (int i = 0; i < n; ++i) transport->request({{"op", "hangup"}, {"n", i}, {"pad", pad}}, [](const QJsonObject &, const ImError &) {});
      transport->close();
      std::_Exit(0);
    });
    return app.exec();
  }
  if (argc < 7) return 2;
  const QString mode = QString::fromLocal8Bit(argv[1]);
  Preferences::setDataDirectory(QString::fromLocal8Bit(argv[2]));
  ImClient client(QStringLiteral("killchild"));
  client.setHostAddress(QUrl(QString::fromLocal8Bit(argv[3])));
  client.startWithKey(QString::fromUtf8(BuildConfig::kImAppKey), "pro");
  client.chatService().setSessionToken(QString::fromLocal8Bit(argv[4]));
  const QString peer = QString::fromLocal8Bit(argv[6]);
  Dier dier;
  dier.dieOnReceive = mode == QLatin1String("receive");
  client.chatService().attachListener(&dier);
  ImChatService &chat = client.chatService();
  chat.signIn(QString::fromLocal8Bit(argv[5]), QString::fromUtf8(BuildConfig::kImPassword),
              [&](const QVariantMap &, const ImError &e) {
                if (e.isError()) return QCoreApplication::exit(3);
                say({{"ready", true}});
                if (mode == QLatin1String("send")) {
                  ImMessagePtr m = ImMessage::create(peer, {ImMessageBody::createWith(ImTextContent::create("kill"))});
                  chat.sendMessageAsync(m);
                  say({{"id", m->msgId()}});
                  ::kill(::getpid(), SIGKILL);
                }
                if (mode == QLatin1String("pictures")) {
                  // Noise codes slowly to a large file: the test kills the
                  // process while one of them is being written.
                  for (int i = 0; i < 8; ++i) {
                    QImage img(3000, 2000, QImage::Format_RGB32);
                    QRandomGenerator gen(quint32(i + 1));
                    for (int y = 0; y < img.height(); ++y) {
                      auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
                      for (int x = 0; x < img.width(); ++x) line[x] = 0xff000000u | (gen.generate() & 0xffffffu);
                    }
                    chat.sendMessageAsync(
                        ImMessage::create(peer, {ImMessageBody::createWithImage(ImImageContent::fromImage(img, "image"))}));
                  }
                  say({{"ready", true}, {"pictures", true}});
                }
                if (mode == QLatin1String("resend")) {
                  auto pending = std::make_shared<int>(0);
                  for (const ImMessagePtr &m : chat.openConversation(peer, ImChatType::Chat)->fetchStoredMessages()) {
                    if (m->sendPhase() != ImSendState::Failed) continue;
                    ++*pending;
                    chat.resendMessageAsync(m, {}, [pending](const ImMessagePtr &x, const ImError &) {
                      say({{"id", x->msgId()}, {"state", int(x->sendPhase())}});
                      if (--*pending == 0) QCoreApplication::quit();
                    });
                  }
                  if (*pending == 0) QCoreApplication::quit();
                }
                if (mode == QLatin1String("count")) {
                  QTimer *t = new QTimer(&app);
                  QObject::connect(t, &QTimer::timeout, [&]() {
                    if (!dier.offlineDone) return;
                    for (const ImMessagePtr &m : chat.openConversation(peer, ImChatType::Chat)->fetchStoredMessages())
                      say({{"id", m->msgId()}, {"stored", true}});
                    QCoreApplication::quit();
                  });
                  t->start(20);
                }
              });
  return app.exec();
}
