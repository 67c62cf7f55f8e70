// A burst written before the main thread had a turn is told to the listeners
// a bounded share a turn: every message once and in order, and what came
// after it (a command) is told in its place behind it.
#include <QElapsedTimer>
#include <QJsonObject>
#include <QThread>

#include "ImMessagingFixture.h"
#include "ImTransport.h"

namespace {
QJsonObject burstTellingFrame(const QString &id, const QString &from, const QString &to, qint64 timeMs,
                              const ImMessageBody &body) {
  return QJsonObject{{"op", "msg"}, {"id", id},     {"from", from},          {"to", to},
                     {"chatType", 0}, {"time", timeMs}, {"body", body.toWire()}};
}

// Which turn of the event loop each message was told in.
struct BurstTurnLog : ImChatListener {
  const int *turn = nullptr;
  QList<int> turns;
  void onMessageReceived(const ImMessagePtr &) override { turns << *turn; }
};
}  // namespace

class ImBurstTelling : public ImMessagingSuite {};

TEST_F(ImBurstTelling, ABurstIsToldABoundedShareATurnInOrderWithWhatFollowsBehindIt) {
  ImEventLog *log = nullptr;
  ImClient &li = signedIn(imseed::kLi, &log);
  ImChatService &chat = li.chatService();
  const QString me = QString::fromLatin1(imseed::kLi.cruID), from = QString::fromLatin1(imseed::kZhang.cruID);
  int turn = 0;
  BurstTurnLog turns;
  turns.turn = &turn;
  chat.attachListener(&turns);

  // Five full batches as the connection hands them over: 249 texts, a
  // command, 250 texts.
  const qint64 t0 = 1700000000000;
  QStringList expected, textIds;
  for (int i = 0; i < 500; ++i) {
    const bool command = i == 249;
    const QString id = QStringLiteral("burst-%1").arg(i);
    const ImMessageBody body = command ? ImMessageBody::createWith(ImCommandContent::create(QStringLiteral("noop")))
                                       : ImMessageBody::createWith(ImTextContent::create(QString::number(i)));
    chat.transport().onEvent(burstTellingFrame(id, from, me, t0 + i, body));
    expected << (command ? "command:" : "received:") + id;
    if (!command) textIds << id;
  }
  // All of it written before the main thread turns once.
  const ImConversationPtr withZhang = chat.openConversation(from, ImChatType::Chat);
  QElapsedTimer waited;
  waited.start();
  while (withZhang->fetchStoredMessages().size() < textIds.size() && waited.elapsed() < 10000) QThread::msleep(5);
  ASSERT_EQ(withZhang->fetchStoredMessages().size(), textIds.size());

  // A marker that comes round once a turn.
  bool ticking = true;
  std::function<void()> tick = [&] {
    ++turn;
    if (ticking) QMetaObject::invokeMethod(qApp, tick, Qt::QueuedConnection);
  };
  QMetaObject::invokeMethod(qApp, tick, Qt::QueuedConnection);
  ASSERT_TRUE(waitFor([&] { return log->received.size() == textIds.size() && log->commands.size() == 1; }))
      << log->received.size();
  ticking = false;
  QCoreApplication::processEvents();

  QStringList told;
  for (const QString &e : log->events)
    if (e.startsWith(QLatin1String("received:")) || e.startsWith(QLatin1String("command:"))) told << e;
  EXPECT_EQ(told, expected);
  QHash<int, int> perTurn;
  for (int t : turns.turns) ++perTurn[t];
  int most = 0;
  for (int n : perTurn) most = std::max(most, n);
  EXPECT_LE(most, ImChatService::kToldPerTurn) << "messages told in one turn";
  EXPECT_GE(perTurn.size(), textIds.size() / ImChatService::kToldPerTurn);
  chat.detachListener(&turns);
}
