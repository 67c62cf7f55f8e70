// Messages between real clients through the stand-in messaging host: every
// kind with its extras, send states, refusals, offline delivery, groups, the
// robot, read receipts and attachment downloads.
#include "ImChatStore.h"
#include "ImHub.h"
#include "ImHubStore.h"
#include "ImMessagingFixture.h"
#include "TestSupport.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <httplib.h>
#include <sys/stat.h>

namespace {

// Adds nothing to the fixture; it gives the tests below their suite name. Each test therefore
// starts with a fresh virtual clock and ends with its clients destroyed before their logs, so a
// client never tells a listener that is gone.
class ImMessaging : public ImMessagingSuite {};

// The path is taken from the QFile before it goes out of scope, and its destructor then flushes
// and closes it. The caller so gets the path of a complete file, which lasts only as long as dir
// does.
QString writeAttachmentFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes) {
  QFile f(dir.filePath(name));
  f.open(QIODevice::WriteOnly);
  f.write(bytes);
  return f.fileName();
}

// One row of the table in the next test. The body is a function, not a value, so that it is built
// when its row runs and can write its file into the test's temporary directory first.
struct KindCase {
  const char *name;
  std::function<ImMessageBody(const QTemporaryDir &)> body;
  QVariantMap ext;
  // Gets both ends' bodies, as some expectations, such as the size of an encoded picture, are
  // known only from what the sender wrote.
  std::function<void(const ImMessageBody &sent, const ImMessageBody &got)> check;
};

// Li's log and store must both hold what Zhang sent. The rows run one after another in the same
// conversation, so each message in turn has to become the last one of that conversation.
TEST_F(ImMessaging, EveryKindArrivesExactlyWithItsExtras) {
  QTemporaryDir files;
  ImEventLog *aLog = nullptr, *bLog = nullptr;
  ImClient &a = signedIn(imseed::kZhang, &aLog);
  ImClient &b = signedIn(imseed::kLi, &bLog);
  // A 6-byte header and 320 bytes of filler, 326 in all, which is the size the voice row expects
  // to arrive.
  const QByteArray amr = QByteArray("#!AMR\n") + QByteArray(320, '\x3c');
  QImage picture(640, 480, QImage::Format_RGB32);
  picture.fill(Qt::darkCyan);
  // Several rows capture picture and amr by reference, so both have to be declared before the
  // table and outlive it.
  const KindCase cases[] = {
      {"text", [](const QTemporaryDir &) { return ImMessageBody::createWith(ImTextContent::create("你好 [):]")); },
       {}, [](const ImMessageBody &, const ImMessageBody &g) { EXPECT_EQ(g.text, "你好 [):]"); }},
      {"burnText", [](const QTemporaryDir &) { return ImMessageBody::createWith(ImTextContent::create("阅后即焚")); },
       {{"isYHJF", "1"}}, [](const ImMessageBody &, const ImMessageBody &g) { EXPECT_EQ(g.text, "阅后即焚"); }},
      {"location",
       [](const QTemporaryDir &) { return ImMessageBody::createWith(ImLocationContent::create(39.9042, 116.4074, "北京市东城区")); },
       {}, [](const ImMessageBody &, const ImMessageBody &g) {
         EXPECT_DOUBLE_EQ(g.latitude, 39.9042);
         EXPECT_DOUBLE_EQ(g.longitude, 116.4074);
         EXPECT_EQ(g.address, "北京市东城区");
       }},
      {"picture",
       [&](const QTemporaryDir &) {
         ImImageContent c = ImImageContent::fromImage(picture, "image");
         return ImMessageBody::createWithImage(c);
       },
       {}, [](const ImMessageBody &s, const ImMessageBody &g) {
         EXPECT_EQ(g.size, QSizeF(640, 480));
         // The longer side comes down to 200 and the ratio stays: 640 / 3.2 = 200 and 480 / 3.2 =
         // 150.
         EXPECT_EQ(g.thumbnailSize, QSizeF(200, 150));
         EXPECT_EQ(g.thumbnailState, ImAttachmentState::NotDownloaded);
         EXPECT_EQ(g.downloadState, ImAttachmentState::NotDownloaded);
         // The picture is encoded when the content is made, so its size in bytes is read from the
         // sender's own file instead of being written here as a number.
         EXPECT_EQ(g.fileBytes, QFileInfo(s.localFile).size());
         // Only the sender has a thumbnail on disk at this point; the receiver has its size and a
         // state that says it was not fetched.
         EXPECT_TRUE(QFileInfo::exists(s.thumbnailFile));
       }},
      {"voice",
       [&](const QTemporaryDir &d) {
         return ImMessageBody::createWith(ImVoiceContent::fromPath(writeAttachmentFile(d, "clip.amr", amr), "audio", 3));
       },
       {{"isYHJF", "1"}}, [&](const ImMessageBody &, const ImMessageBody &g) {
         // The 3 is what the sender passed to fromPath; the filler bytes are not a clip whose
         // length could be measured.
         EXPECT_EQ(g.duration, 3);
         EXPECT_EQ(g.fileBytes, amr.size());
         EXPECT_EQ(g.displayName, "audio");
         EXPECT_EQ(g.downloadState, ImAttachmentState::NotDownloaded);
       }},
      {"video",
       [](const QTemporaryDir &d) {
         return ImMessageBody::createWith(ImVideoContent::fromPath(writeAttachmentFile(d, "v.mp4", QByteArray(2048, 'v')), "video.mp4"));
       },
       {}, [](const ImMessageBody &, const ImMessageBody &g) {
         EXPECT_EQ(g.bodyKind, ImBodyType::Video);
         EXPECT_EQ(g.fileBytes, 2048);
       }},
  };
  for (const KindCase &c : cases) {
    SCOPED_TRACE(c.name);
    // Counted before the send, because the message can reach Li while sendAndWait is still turning
    // the event loop for Zhang's outcome.
    const int before = int(bLog->received.size());
    ImMessagePtr m = sendAndWait(a, "1002417", c.body(files), ImChatType::Chat, c.ext);
    EXPECT_EQ(m->sendPhase(), ImSendState::Delivered);
    // Zhang's outcome and Li's copy come over two separate links, so the first says nothing about
    // whether the second is there yet.
    ASSERT_TRUE(waitFor([&] { return bLog->received.size() == before + 1; }));
    const ImMessagePtr got = bLog->received.last();
    EXPECT_EQ(got->msgId(), m->msgId());
    EXPECT_EQ(got->sender(), "100231");
    EXPECT_EQ(got->receiver(), "1002417");
    EXPECT_EQ(got->chatPeer(), "100231");
    EXPECT_EQ(got->chatType(), ImChatType::Chat);
    EXPECT_FALSE(got->read());
    EXPECT_FALSE(got->isOutgoing());
    // The whole map is compared, so a row without extras also proves that none were added on the
    // way.
    EXPECT_EQ(got->customFields(), c.ext);
    EXPECT_EQ(got->firstBody().bodyKind, m->firstBody().bodyKind);
    c.check(m->firstBody(), got->firstBody());
    // Stored before it was told, and one object per id.
    ImConversationPtr conv = b.chatService().openConversation("100231", ImChatType::Chat);
    ASSERT_TRUE(conv);
    EXPECT_EQ(conv->lastMessage(), got);
  }
  // The command clears nothing by itself and is not stored as a chat message.
  ImMessagePtr cmd = sendAndWait(a, "1002417", ImMessageBody::createWith(ImCommandContent::create("delete all messages")),
                                 ImChatType::Chat, {{"deleteID", "100231"}});
  // Commands reach the log through a callback of their own and land in commands, so the count of
  // received messages does not move.
  ASSERT_TRUE(waitFor([&] { return !bLog->commands.isEmpty(); }));
  EXPECT_EQ(bLog->commands.first()->firstBody().commandText(), "delete all messages");
  EXPECT_EQ(bLog->commands.first()->customFields().value("deleteID").toString(), "100231");
  // The last message of the conversation is still the video from the final row.
  EXPECT_NE(b.chatService().openConversation("100231", ImChatType::Chat)->lastMessage()->msgId(), cmd->msgId());
  // Listeners heard each outcome once, in order.
  EXPECT_TRUE(waitFor([&] { return aLog->sent.size() == qsizetype(std::size(cases) + 1); }));
}

// A command the member sends (a join review's outcome, a clear request) is
// invisible on his own side too: no conversation, no stored message.
TEST_F(ImMessaging, ASentCommandOpensNoConversationAndKeepsNoMessage) {
  // Li is signed in only to show that the command really went through; what is under test is
  // Zhang's own conversation list.
  ImEventLog *aLog = nullptr, *bLog = nullptr;
  ImClient &a = signedIn(imseed::kZhang, &aLog);
  signedIn(imseed::kLi, &bLog);
  ImMessagePtr cmd = sendAndWait(a, "1002417",
                                 ImMessageBody::createWith(ImCommandContent::create("圈子:‘诚信圈’ 通过您的请求,处理人:张伟")));
  EXPECT_EQ(cmd->sendPhase(), ImSendState::Delivered);
  ASSERT_TRUE(waitFor([&] { return !bLog->commands.isEmpty(); }));
  EXPECT_EQ(bLog->commands.first()->firstBody().commandText(), "圈子:‘诚信圈’ 通过您的请求,处理人:张伟");
  // An empty list passes too. Waiting for Li's copy first makes sure the send is over, so a
  // conversation opened by it would be in the list by now.
  for (const ImConversationPtr &c : a.chatService().loadConversations(false))
    EXPECT_NE(c->peer(), "1002417") << "the sender's list gained the peer";
}

TEST_F(ImMessaging, ASensitiveWordFailsWith1014AndTheRefusal) {
  ImEventLog *log = nullptr;
  ImClient &a = signedIn(imseed::kZhang, &log);
  ImMessagePtr m = sendAndWait(a, "1002417", ImMessageBody::createWith(ImTextContent::create("帮你FaPiao便宜")));
  EXPECT_EQ(m->sendPhase(), ImSendState::Failed);
  // The refusal is the later of the two events, so once it is in the log the failed outcome has to
  // be there as well.
  ASSERT_TRUE(waitFor([&] { return log->has("refused:" + m->msgId() + ":1014"); }));
  const int sent = int(log->events.indexOf("sent:" + m->msgId() + ":1014"));
  // indexOf gives -1 for a missing event, and -1 would pass the order check below. This line keeps
  // an outcome that was not reported from counting as one that came first.
  EXPECT_GE(sent, 0);
  EXPECT_LT(sent, log->events.indexOf("refused:" + m->msgId() + ":1014"));
  // The failed state is what the store holds.
  auto conv = a.chatService().openConversation("1002417", ImChatType::Chat);
  EXPECT_EQ(conv->lastMessage()->sendPhase(), ImSendState::Failed);
}

// The host has to know the id again and answer the second send with success, without passing the
// message on.
TEST_F(ImMessaging, AResendOfADeliveredIdIsAcknowledgedNeverDeliveredTwice) {
  ImEventLog *bLog = nullptr;
  ImClient &a = signedIn(imseed::kZhang);
  signedIn(imseed::kLi, &bLog);
  ImMessagePtr m = sendAndWait(a, "1002417", ImMessageBody::createWith(ImTextContent::create("只一次")));
  ASSERT_EQ(m->sendPhase(), ImSendState::Delivered);
  // The first copy reaches Li over her own link, maybe after Zhang's answer.
  ASSERT_TRUE(waitFor([&] { return bLog->has("received:" + m->msgId()); }));
  // Puts the message in the state of one whose answer was lost: the host has delivered it, while
  // the client believes it failed and may send it again.
  m->setSendPhase(ImSendState::Failed);
  bool done = false;
  a.chatService().resendMessageAsync(m, {}, [&](const ImMessagePtr &, const ImError &e) {
    EXPECT_FALSE(e.isError());
    done = true;
  });
  ASSERT_TRUE(waitFor([&] { return done; }));
  EXPECT_EQ(m->sendPhase(), ImSendState::Delivered);
  TestSupport::pauseThenCheckNothing(100);  // a round trip more for a second copy to show up
  // Counts the event by id, so other messages Li may get do not matter.
  EXPECT_EQ(bLog->events.count("received:" + m->msgId()), 1);
}

// A burst is written and confirmed in runs; a command in the middle still
// comes between the messages sent before and after it.
TEST_F(ImMessaging, ALiveBurstArrivesWholeInOrderAroundItsCommandAndIsConfirmed) {
  ImEventLog *bLog = nullptr;
  ImClient &a = signedIn(imseed::kZhang);
  ImClient &b = signedIn(imseed::kLi, &bLog);
  // More than two full batches, with an incomplete one at the end. The command sits at n / 2,
  // which is kIncomingBatch + 25: with a batch of 100, say, n is 250 and the command is number
  // 125, well inside the second hundred.
  const int n = 2 * ImChatService::kIncomingBatch + 50;
  QStringList expected;
  int done = 0;
  for (int i = 0; i < n; ++i) {
    const bool command = i == n / 2;
    ImMessagePtr m = ImMessage::create(
        "1002417", {command ? ImMessageBody::createWith(ImCommandContent::create("delete all messages"))
                            : ImMessageBody::createWith(ImTextContent::create(QString::number(i)))});
    // Noted before the send and with the prefix the log will use, so the finished list can be
    // compared with Li's events as it is.
    expected << (command ? "command:" : "received:") + m->msgId();
    // Counts outcomes of either sort; that the messages really arrived is shown by Li's log, not
    // by this number.
    a.chatService().sendMessageAsync(m, {}, [&](const ImMessagePtr &, const ImError &) { ++done; });
  }
  // Every message and the command told (the log holds other events too).
  const auto told = [&] {
    // Built anew on each call, since the log grows while the event loop turns.
    QStringList out;
    for (const QString &e : bLog->events)
      if (e.startsWith("received:") || e.startsWith("command:")) out << e;
    return out;
  };
  // At least n, not exactly n: an extra copy then fails in the comparison below, which shows it,
  // and not as a wait that runs out.
  ASSERT_TRUE(waitFor([&] { return done == n && told().size() >= n; })) << told().size() << " told";
  const QStringList got = told();
  EXPECT_EQ(got, expected);
  ImConversationPtr conv = b.chatService().openConversation("100231", ImChatType::Chat);
  // One less than was sent, because the command is told to the listener but not stored, and so
  // does not count as unread either.
  EXPECT_EQ(conv->fetchStoredMessages().size(), n - 1);
  EXPECT_EQ(conv->unreadTotal(), n - 1);
  // Confirmed: nothing waits at the host for a next sign-in.
  ASSERT_TRUE(waitFor([&] { return standin->hub().hubStore().queuedCount("1002417") == 0; }));
}

// Wang has no client while Zhang sends, so the host must queue the messages for him. Sending them
// one at a time, each after the last one's outcome, fixes the order they have to come back in.
TEST_F(ImMessaging, OfflineMessagesArriveInOrderAtSignInWithTheirEvents) {
  ImClient &a = signedIn(imseed::kZhang);
  QStringList ids;
  for (int i = 0; i < 5; ++i)
    ids << sendAndWait(a, "10025839", ImMessageBody::createWith(ImTextContent::create(QString::number(i))))->msgId();
  sendAndWait(a, "10025839", ImMessageBody::createWith(ImCommandContent::create("delete all messages")));
  ImEventLog *log = nullptr;
  // signedIn attaches the log before it signs in, so even the first event of the backlog is
  // caught.
  ImClient &c = signedIn(imseed::kWang, &log);
  ASSERT_TRUE(waitFor([&] { return log->has("offline:done"); }));
  QStringList got;
  // Only Zhang's messages are compared, so a backlog that also holds somebody else's does not
  // upset the check of the order.
  for (const ImMessagePtr &m : log->offline)
    if (m->sender() == "100231") got << m->msgId();
  EXPECT_EQ(got, ids);
  EXPECT_FALSE(log->offlineCommands.isEmpty());
  const int will = int(log->events.indexOf("offline:will"));
  // The pattern wants digits up to the end, so it passes over "offline:will" and "offline:done",
  // and over "offlineCommands:1", which has no colon after "offline".
  const int messages = int(log->events.indexOf(QRegularExpression("^offline:\\d+$")));
  const int commands = int(log->events.indexOf(QRegularExpression("^offlineCommands:\\d+$")));
  EXPECT_TRUE(will < messages && messages < commands && commands < log->events.indexOf("offline:done"));
  ImConversationPtr conv = c.chatService().openConversation("100231", ImChatType::Chat);
  // The five texts are unread and the command is not counted. More than five is allowed, which is
  // why the next check works from the number found here.
  EXPECT_GE(conv->unreadTotal(), 5);
  const int unread = conv->unreadTotal();
  EXPECT_TRUE(conv->markRead(log->offline.last(), true));
  EXPECT_EQ(conv->unreadTotal(), unread - 1);
  ASSERT_TRUE(waitFor([&] { return log->unreadChanges > 0; }));
  // Confirmed: the next sign-in gets none of them again.
  c.chatService().signOut(false);
  // Only the messages are cleared and the events stay, so the second sign-in is recognised by a
  // second "offline:done".
  log->offline.clear();
  signIn(c, "10025839");
  ASSERT_TRUE(waitFor([&] { return log->events.count("offline:done") == 2; }));
  EXPECT_TRUE(log->offline.isEmpty());
}

TEST_F(ImMessaging, ABacklogOfLargeTextsArrivesWholeOnceAndInOrder) {
  // Six texts of 900 KB make more than the client's 4 MB frame limit together.
  ImClient &a = signedIn(imseed::kLi);
  // Each character is one byte in UTF-8, so a text is 921,600 bytes. Five already make 4,608,000,
  // above the 4,194,304 of 4 MB, which is why five are enough for the group row.
  const QString large(900 * 1024, QLatin1Char('x'));
  // to is the address the sender writes to, peer the name under which the receiver files the chat.
  // For one-to-one that is the sender's account, for a group the group itself.
  struct Backlog {
    const char *name;
    QString to;
    ImChatType type;
    int large;
    imseed::Member receiver;
    QString peer;  // the conversation as the receiver has it
  };
  const Backlog cases[] = {{"one-to-one", "100264", ImChatType::Chat, 6, imseed::kLiu, "1002417"},
                           {"group", "1445330000001", ImChatType::GroupChat, 5, imseed::kZhang, "1445330000001"}};
  QList<QStringList> sent;
  // Both backlogs are sent in full before either receiver signs in, so nothing here is delivered
  // live.
  for (const Backlog &c : cases) {
    QStringList ids;
    for (int i = 0; i < c.large; ++i) {
      ImMessagePtr m = sendAndWait(a, c.to, ImMessageBody::createWith(ImTextContent::create(large)), c.type);
      ASSERT_EQ(m->sendPhase(), ImSendState::Delivered) << c.name;
      ids << m->msgId();
    }
    // The short text would fit into a frame long before the large ones, so it shows that a small
    // message does not overtake those sent before it.
    ids << sendAndWait(a, c.to, ImMessageBody::createWith(ImTextContent::create("后面的短消息")), c.type)->msgId();
    sent << ids;
  }
  for (int i = 0; i < int(std::size(cases)); ++i) {
    const Backlog &c = cases[i];
    SCOPED_TRACE(c.name);
    ImEventLog *log = nullptr;
    // The client returned is not needed: the fixture owns it and keeps it signed in until
    // TearDown.
    signedIn(c.receiver, &log);
    ASSERT_TRUE(waitFor([&] { return log->has("offline:done"); }));
    QStringList got;
    for (const ImMessagePtr &m : log->offline)
      if (m->chatPeer() == c.peer) got << m->msgId();
    // Compares ids and order in one go; a message that is missing, doubled or moved changes the
    // joined text.
    EXPECT_EQ(got.join(' ').toStdString(), sent[i].join(' ').toStdString());
    // The last id is the short text and is left out; the others must have arrived uncut.
    for (const ImMessagePtr &m : log->offline)
      if (m->chatPeer() == c.peer && m->msgId() != sent[i].last())
        EXPECT_EQ(m->firstBody().text.size(), large.size());
    EXPECT_EQ(log->events.count("offline:done"), 1);  // no drop and sign-in again
    // The queue goes down to nothing only when the large messages have been confirmed as well.
    ASSERT_TRUE(waitFor([&] { return standin->hub().hubStore().queuedCount(c.receiver.cruID) == 0; }));
  }
}

TEST_F(ImMessaging, GroupMessagesReachTheOtherMembersAndOnlyMembersMaySend) {
  ImEventLog *bLog = nullptr, *cLog = nullptr;
  ImClient &a = signedIn(imseed::kZhang);
  signedIn(imseed::kLi, &bLog);
  ImClient &c = signedIn(imseed::kWang, &cLog);
  ImMessagePtr m = sendAndWait(a, "1445330000001", ImMessageBody::createWith(ImTextContent::create("大家好")),
                               ImChatType::GroupChat);
  EXPECT_EQ(m->sendPhase(), ImSendState::Delivered);
  EXPECT_EQ(m->groupSender(), "100231");
  ASSERT_TRUE(waitFor([&] { return bLog->has("received:" + m->msgId()); }));
  const ImMessagePtr got = bLog->received.last();
  EXPECT_EQ(got->chatType(), ImChatType::GroupChat);
  EXPECT_EQ(got->groupSender(), "100231");
  // In a group the sender is the group's id, as the chat partner is, and the person who wrote is
  // found in groupSender.
  EXPECT_EQ(got->sender(), "1445330000001");
  EXPECT_EQ(got->chatPeer(), "1445330000001");
  // A read receipt is for one-to-one messages only.
  EXPECT_FALSE(clients[1]->chatService().sendReadReceipt(got));

  // Wang is signed in but does not belong to this group, so the host has to refuse him by number
  // and tell the members nothing.
  ImMessagePtr outsider = sendAndWait(c, "1445330000001", ImMessageBody::createWith(ImTextContent::create("我能进吗")),
                                      ImChatType::GroupChat);
  EXPECT_EQ(outsider->sendPhase(), ImSendState::Failed);
  ASSERT_TRUE(waitFor([&] { return cLog->has(QStringLiteral("refused:%1:%2").arg(outsider->msgId()).arg(int(ImError::NotGroupMember))); }));
  TestSupport::pauseThenCheckNothing(100);
  EXPECT_FALSE(bLog->has("received:" + outsider->msgId()));
}

TEST_F(ImMessaging, TheRobotAnswersATextWithItsMenuAndAChoiceWithAText) {
  ImEventLog *log = nullptr;
  ImClient &a = signedIn(imseed::kLiu, &log);
  bool fetched = false;
  a.chatService().fetchRobotsAsync([&](const ImRobotList &robots, const ImError &e) {
    // An ASSERT in a lambda leaves only the lambda. fetched then stays false, and the wait below
    // is what ends the test.
    ASSERT_FALSE(e.isError());
    ASSERT_EQ(robots.size(), 1);
    EXPECT_EQ(robots[0].nickname, "诚信小助手");
    fetched = true;
  });
  ASSERT_TRUE(waitFor([&] { return fetched; }));
  // The accounts can be read without a callback once the fetch has answered.
  EXPECT_EQ(a.chatService().robotAccounts().size(), 1);
  const QString robot = a.chatService().robotAccounts()[0].account;
  sendAndWait(a, robot, ImMessageBody::createWith(ImTextContent::create("你好")), ImChatType::Chat,
              {{"em_robot_message", true}});
  ASSERT_TRUE(waitFor([&] { return !log->received.isEmpty(); }));
  // The menu travels in the custom fields, nested as msgtype, then choice, which holds the title
  // and the list; it is not in the message's text.
  const QVariantMap menu = log->received.last()->customFields();
  EXPECT_TRUE(menu.contains("em_robot_message"));
  const QVariantMap choice = menu.value("msgtype").toMap().value("choice").toMap();
  EXPECT_EQ(choice.value("title").toString(), "您好，请选择您要了解的内容");
  EXPECT_EQ(choice.value("list").toStringList(), QStringList({"积分规则", "实名认证", "联系客服"}));
  // A choice is the menu entry's own words sent as plain text, this time without the robot's extra
  // field.
  sendAndWait(a, robot, ImMessageBody::createWith(ImTextContent::create("积分规则")));
  ASSERT_TRUE(waitFor([&] { return log->received.size() == 2; }));
  EXPECT_EQ(log->received.last()->firstBody().text, "每日签到得1积分，发布供需信息得2积分。");
  EXPECT_TRUE(log->received.last()->customFields().isEmpty());
}

TEST_F(ImMessaging, ReadReceiptsComeOnlyFromTheReceiverToTheSender) {
  ImEventLog *aLog = nullptr, *bLog = nullptr;
  ImClient &a = signedIn(imseed::kZhang, &aLog);
  ImClient &b = signedIn(imseed::kLi, &bLog);
  ImMessagePtr m = sendAndWait(a, "1002417", ImMessageBody::createWith(ImTextContent::create("看到了吗")));
  ASSERT_TRUE(waitFor([&] { return bLog->has("received:" + m->msgId()); }));
  // The sender cannot acknowledge its own message.
  EXPECT_FALSE(a.chatService().sendReadReceipt(m));
  EXPECT_TRUE(b.chatService().sendReadReceipt(bLog->received.last()));
  // Set as soon as the receipt is given, without waiting for Zhang to hear of it.
  EXPECT_TRUE(bLog->received.last()->readReceiptSent());
  ASSERT_TRUE(waitFor([&] { return aLog->has("receipt:" + m->msgId()); }));
  EXPECT_EQ(aLog->receipts.last().from, "1002417");
  // m is the object Zhang sent, so the arriving receipt has to find and mark that one.
  EXPECT_TRUE(m->readReceiptSent());
  EXPECT_EQ(aLog->events.count("receipt:" + m->msgId()), 1);
}

// A chat shown while a burst arrives gives one receipt per message, in turns
// of its own or many in one: each reaches the sender once, however many are
// still waiting for the host's answer when the next ones are given.
TEST_F(ImMessaging, EachReadReceiptGoesOnceInABurst) {
  ImEventLog *aLog = nullptr, *bLog = nullptr;
  ImClient &a = signedIn(imseed::kZhang, &aLog);
  ImClient &b = signedIn(imseed::kLi, &bLog);
  const int n = 60;
  for (int i = 0; i < n; ++i) a.chatService().sendMessageAsync(ImMessage::create("1002417", {ImMessageBody::createWith(ImTextContent::create(QString::number(i)))}));
  ASSERT_TRUE(waitFor([&] { return bLog->received.size() >= n; }));
  // A copy of the first 60, so later arrivals cannot change the list while the event loop turns
  // below.
  const ImMessageList got = bLog->received.mid(0, n);
  // Half one a turn, as a chat acknowledges arrivals, half in one turn.
  for (int i = 0; i < n / 2; ++i) {
    ASSERT_TRUE(b.chatService().sendReadReceipt(got[i]));
    // Lets the link work between two receipts. Without it this half would run in one turn, just as
    // the second half does.
    QCoreApplication::processEvents();
  }
  for (int i = n / 2; i < n; ++i) ASSERT_TRUE(b.chatService().sendReadReceipt(got[i]));
  ASSERT_TRUE(waitFor([&] { return aLog->receipts.size() >= n; }));
  // Any duplicate would have come by now with the rest.
  TestSupport::pauseThenCheckNothing(300);
  EXPECT_EQ(aLog->receipts.size(), n);
  // The total alone is not enough: one receipt doubled and another one lost would still make 60.
  for (const ImMessagePtr &m : got) EXPECT_EQ(aLog->events.count("receipt:" + m->msgId()), 1) << m->msgId().toStdString();
}

TEST_F(ImMessaging, DownloadsReportTheirStatesAndAFailedOneEndsAtTwo) {
  ImEventLog *bLog = nullptr;
  ImClient &a = signedIn(imseed::kZhang);
  ImClient &b = signedIn(imseed::kLi, &bLog);
  QImage picture(300, 300, QImage::Format_RGB32);
  picture.fill(Qt::red);
  ImMessagePtr m = sendAndWait(a, "1002417", ImMessageBody::createWithImage(ImImageContent::fromImage(picture, "image")));
  ASSERT_TRUE(waitFor([&] { return bLog->has("received:" + m->msgId()); }));
  ImMessagePtr got = bLog->received.last();
  bool done = false;
  b.chatService().downloadThumbnailAsync(got, {}, [&](const ImMessagePtr &, const ImError &e) {
    EXPECT_FALSE(e.isError());
    done = true;
  });
  // Checked before the event loop turns again: the state has to change within the call, so that a
  // view drawn right after it shows the download.
  EXPECT_EQ(got->firstBody().thumbnailState, ImAttachmentState::Downloading);
  ASSERT_TRUE(waitFor([&] { return done; }));
  EXPECT_EQ(got->firstBody().thumbnailState, ImAttachmentState::Done);
  // Thumbnail and picture have states of their own; fetching the one leaves the other as it was.
  EXPECT_EQ(got->firstBody().downloadState, ImAttachmentState::NotDownloaded);
  // The size is read by decoding the file, so it also proves that a whole picture was written. 300
  // by 300 comes down to 200 by 200.
  EXPECT_EQ(QImage(got->firstBody().thumbnailFile).size(), QSize(200, 200));
  done = false;
  b.chatService().downloadAttachmentAsync(got, {}, [&](const ImMessagePtr &, const ImError &) { done = true; });
  ASSERT_TRUE(waitFor([&] { return done; }));
  EXPECT_EQ(got->firstBody().downloadState, ImAttachmentState::Done);
  EXPECT_EQ(QImage(got->firstBody().localFile).size(), QSize(300, 300));
  EXPECT_TRUE(bLog->has("attachment:" + m->msgId()));

  // The host lost the file: the download fails and says so.
  ImMessagePtr second = sendAndWait(a, "1002417", ImMessageBody::createWithImage(ImImageContent::fromImage(picture, "image")));
  ASSERT_TRUE(waitFor([&] { return bLog->has("received:" + second->msgId()); }));
  got = bLog->received.last();
  // The last part of the remote address is also the file's name in the host's folder.
  const QString name = QUrl(got->firstBody().remoteUrl).fileName();
  // Asserted, so that the failure expected below has its cause: the file was there and is now
  // gone.
  ASSERT_TRUE(QFile::remove(QDir(standin->hub().fileDirectory()).filePath(name)));
  done = false;
  b.chatService().downloadAttachmentAsync(got, {}, [&](const ImMessagePtr &, const ImError &e) {
    EXPECT_TRUE(e.isError());
    done = true;
  });
  ASSERT_TRUE(waitFor([&] { return done; }));
  EXPECT_EQ(got->firstBody().downloadState, ImAttachmentState::Failed);
  ASSERT_TRUE(waitFor([&] { return bLog->has("attachment:" + second->msgId() + ":error"); }));
}

// Gives the permission bits without the file type: a plain file of mode 0100600 gives 0600. A path
// that cannot be read gives -1, which equals no mode, so a missing file fails the comparison.
int imMessagingMode(const QString &path) {
  // The word struct is needed here, because the function of the same name hides the type.
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

TEST_F(ImMessaging, StoresAndAttachmentsAreTheUsersAloneAtBothEndsAndOnTheHost) {
  ImEventLog *bLog = nullptr;
  ImClient &a = signedIn(imseed::kZhang);
  ImClient &b = signedIn(imseed::kLi, &bLog);
  QImage picture(300, 200, QImage::Format_RGB32);
  picture.fill(Qt::blue);
  ImMessagePtr m = sendAndWait(a, "1002417", ImMessageBody::createWithImage(ImImageContent::fromImage(picture, "image")));
  ASSERT_EQ(m->sendPhase(), ImSendState::Delivered);
  ASSERT_TRUE(waitFor([&] { return bLog->has("received:" + m->msgId()); }));
  ImMessagePtr got = bLog->received.last();
  // Both downloads run at the same time and share this counter; the files are looked at only when
  // each has ended.
  int downloads = 0;
  b.chatService().downloadThumbnailAsync(got, {}, [&](const ImMessagePtr &, const ImError &) { ++downloads; });
  b.chatService().downloadAttachmentAsync(got, {}, [&](const ImMessagePtr &, const ImError &) { ++downloads; });
  ASSERT_TRUE(waitFor([&] { return downloads == 2; }));
  ASSERT_EQ(got->firstBody().downloadState, ImAttachmentState::Done);

  // Each end's attachment folder, found from the picture it wrote.
  for (const ImMessagePtr &message : {m, got}) {
    const QString files = QFileInfo(message->firstBody().localFile).path();
    const QString store = QFileInfo(files).path();
    SCOPED_TRACE(store.toStdString());
    // Three levels are checked: the folder above the store, the store, and the attachments within
    // it.
    for (const QString &dir : {QFileInfo(store).path(), store, files}) EXPECT_EQ(imMessagingMode(dir), 0700) << dir.toStdString();
    const QString db = QDir(store).filePath("chat.sqlite");
    // SQLite keeps recent writes in the -wal file and its index in -shm, so they need the same
    // mode as the database. Both clients are still open here, which keeps the two files in place.
    for (const QString &f : {db, db + "-wal", db + "-shm"}) EXPECT_EQ(imMessagingMode(f), 0600) << f.toStdString();
    const QStringList names = QDir(files).entryList(QDir::Files);
    // Without this an empty folder would pass, as the loop below would have nothing to check.
    EXPECT_GE(names.size(), 2);  // the picture and its thumbnail, sent or fetched
    for (const QString &name : names) EXPECT_EQ(imMessagingMode(QDir(files).filePath(name)), 0600) << name.toStdString();
  }
  const QString hostFiles = standin->hub().fileDirectory();
  EXPECT_EQ(imMessagingMode(hostFiles), 0700);
  for (const QString &name : QDir(hostFiles).entryList(QDir::Files))
    EXPECT_EQ(imMessagingMode(QDir(hostFiles).filePath(name)), 0600) << name.toStdString();
}

TEST_F(ImMessaging, ContactsAndGroupInfoComeFromTheHost) {
  ImClient &a = signedIn(imseed::kZhang);
  bool done = false;
  a.chatService().fetchContactsAsync([&](const ImContactList &contacts, const ImError &e) {
    EXPECT_FALSE(e.isError());
    // The order counts too. The extra brackets keep the macro from taking the commas in the braces
    // for its own.
    EXPECT_EQ(contacts, (ImContactList{{"1002417"}, {"10025839"}}));
    done = true;
  });
  ASSERT_TRUE(waitFor([&] { return done; }));
  done = false;
  a.chatService().fetchGroupInfoAsync("1445330000003", [&](const ImGroup &g, const ImError &e) {
    EXPECT_FALSE(e.isError());  // public: anyone may look
    EXPECT_EQ(g.ownerAccount, "10025839");
    done = true;
  });
  ASSERT_TRUE(waitFor([&] { return done; }));
}

// A command given while the connection is down is kept in the store and goes
// at the next sign-in, also of a new process; it goes once.
TEST_F(ImMessaging, ACommandGivenWhileDisconnectedGoesWhenTheConnectionReturnsEvenAfterARestart) {
  // A client of a fixed storage name: a process's own folder.
  const auto clientNamed = [&](const QString &name, const imseed::Member &m) {
    // The same name leads to the same store, which is how a restart is played. signedIn numbers
    // its clients, so it could not open a store a second time.
    auto c = std::make_unique<ImClient>(name);
    c->setHostAddress(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(standin->wsPort())));
    c->startWithKey(QString::fromUtf8(BuildConfig::kImAppKey), "pro");
    c->chatService().setSessionToken(imseed::apiToken(standin->httpPort(), m));
    signIn(*c, m.cruID);
    // The test owns this client, not the fixture, so it can be destroyed in the middle of the
    // test. It has no log; what it does is seen at Li's end.
    return c;
  };
  ImEventLog *liLog = nullptr;
  ImClient &li = signedIn(imseed::kLi, &liLog);
  auto zhang = clientNamed(QStringLiteral("restarting"), imseed::kZhang);
  standin->hub().dropAll();
  // Each client hears of the drop on its own link thread. Li's retry is timed
  // from when he hears it: heard after the clock's advance below, it would
  // wait for virtual time that never comes and he would stay offline.
  ASSERT_TRUE(waitFor([&] {
    return zhang->chatService().state() == ImChatService::State::Reconnecting &&
           li.chatService().state() == ImChatService::State::Reconnecting;
  }));

  ImMessagePtr command = ImMessage::create(imseed::kLi.cruID, {ImMessageBody::createWith(ImCommandContent::create("delete all messages"))});
  command->setCustomFields({{"deleteID", imseed::kZhang.cruID}});
  ImError error;
  bool done = false;
  // The caller is told of the failure at once, although the command is kept to go later; an error
  // here does not mean that it is lost.
  zhang->chatService().sendMessageAsync(command, {}, [&](const ImMessagePtr &, const ImError &e) {
    error = e;
    done = true;
  });
  ASSERT_TRUE(waitFor([&] { return done; }));
  EXPECT_EQ(error.code(), ImError::ConnectionLost) << "it did not go now";

  // The process ends before the connection comes back.
  zhang.reset();
  // Retries are timed on the virtual clock, so moving it by the longest wait makes Li's retry due
  // without any real waiting.
  clock->advance(ImChatService::kLastRetrySeconds);
  ASSERT_TRUE(waitFor([&] { return li.chatService().state() == ImChatService::State::LoggedIn; }));
  TestSupport::pauseThenCheckNothing(100);
  const auto commandsAtLi = [&] {
    int n = 0;
    // Live and offline commands are counted together, as Li may get it either way. The comparison
    // adds 1 for a match and 0 otherwise.
    for (const ImMessagePtr &m : liLog->commands + liLog->offlineCommands) n += m->msgId() == command->msgId();
    return n;
  };
  // Nothing had gone out before the first client ended, so the copy that comes later can only be
  // from its store.
  EXPECT_EQ(commandsAtLi(), 0);

  zhang = clientNamed(QStringLiteral("restarting"), imseed::kZhang);
  // Through the host to the other member.
  ASSERT_TRUE(QTest::qWaitFor([&] { return commandsAtLi() == 1; }, 15000));
  const ImMessagePtr got = (liLog->commands + liLog->offlineCommands).last();
  EXPECT_EQ(got->firstBody().commandText(), QStringLiteral("delete all messages"));
  EXPECT_EQ(got->sender(), imseed::kZhang.cruID);
  EXPECT_EQ(got->customFields().value("deleteID").toString(), imseed::kZhang.cruID);
  // Taken by the host: the next sign-in sends nothing again.
  zhang->chatService().signOut(false);
  // The same client signs in again on the same store, so a command still kept there would go out a
  // second time.
  signIn(*zhang, imseed::kZhang.cruID);
  TestSupport::pauseThenCheckNothing(300);
  EXPECT_EQ(commandsAtLi(), 1);
}

}  // namespace
