// Chat row models made from messages that really travelled between two
// clients: who sent them, what each kind fills in, the voice extras written
// once, and the send state read through.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "ChatMessageExt.h"
#include "ConvertToCommonEmoticonsHelper.h"
#include "ChatMessagingFixture.h"
#include "MessageModelManager.h"

namespace {

// The QFile closes on return, so the 326 bytes (6 of header and 320 of filler) are on disk before
// a caller sends the path. The clip lives inside dir, so the caller has to keep that directory
// alive until the sends are done with the file.
QString messageModelTestVoiceFile(const QTemporaryDir &dir) {
  const QString path = dir.filePath(QStringLiteral("clip.amr"));
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write("#!AMR\n");
  f.write(QByteArray(320, '\x3c'));
  return path;
}

}  // namespace

// Messages here go from zhang (100231) to li (1002417) or to the shared group. A model is made
// from a message together with one side's chat service, and that service decides whether the row
// counts as sent, so the tests often build two models from one delivery.
class MessageModelTest : public ChatMessagingSuite {};

TEST_F(MessageModelTest, KindsSendersAndChatTypes) {
  struct Case {
    const char *name;
    ImMessageBody body;
    ImChatType type;
    QString to;
  };
  // Both texts carry bracketed emoticon codes, so the conversion has something to replace. The
  // group case differs in chat type and target, which shows that the sender's name does not come
  // from the address the message went to.
  const Case cases[] = {
      {"text", ImMessageBody::createWith(ImTextContent::create(QStringLiteral("好[):][(F)]"))), ImChatType::Chat, "1002417"},
      {"group text", ImMessageBody::createWith(ImTextContent::create(QStringLiteral("大家好[:D]"))), ImChatType::GroupChat,
       kSharedGroup},
      {"location", ImMessageBody::createWith(ImLocationContent::create(39.9087, 116.3975, QStringLiteral("北京市天安门"))),
       ImChatType::Chat, "1002417"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ImMessagePtr sent = ChatSendHelper::sendMessage(c.to, c.body, c.type, false, {});
    ImMessagePtr received = deliveredToLi(sent);
    // A failed delivery ends the whole test here, not just this case, because the lines below
    // dereference the received message.
    ASSERT_TRUE(received);

    const MessageModelPtr mine = MessageModelManager::modelWithMessage(sent, zhang->chatService());
    const MessageModelPtr theirs = MessageModelManager::modelWithMessage(received, li->chatService());
    EXPECT_TRUE(mine->isSender);
    EXPECT_FALSE(theirs->isSender);
    // The writer, not the group, names a group message's row.
    EXPECT_EQ(theirs->username, "100231");
    EXPECT_EQ(mine->username, "100231");
    EXPECT_EQ(theirs->messageType, qint64(c.type));
    EXPECT_EQ(theirs->type, qint64(c.body.bodyKind));
    // The model keeps the message object it was made from and does not build its own copy. The
    // status test further down depends on this link.
    EXPECT_EQ(theirs->message, received);
    // The id is the same on both sides, so a received row can be matched to the message that was
    // sent.
    EXPECT_EQ(theirs->messageId(), sent->msgId());
    EXPECT_FALSE(theirs->isRead);
    EXPECT_FALSE(theirs->isPlaying);
    // The else branch compares with the fixed location values, so a case of a third body kind
    // would need its own branch here.
    if (c.body.bodyKind == ImBodyType::Text) {
      EXPECT_EQ(theirs->content, ConvertToCommonEmoticonsHelper::convertToSystemEmoticons(c.body.text));
      // The two texts hold different codes, so either face is accepted. The next check makes sure
      // that no opening bracket is left, which would mean a code went through unconverted.
      EXPECT_TRUE(theirs->content.contains(QString::fromUtf8("😃")) || theirs->content.contains(QString::fromUtf8("😊")));
      EXPECT_FALSE(theirs->content.contains(QLatin1Char('[')));
    } else {
      EXPECT_DOUBLE_EQ(theirs->latitude, 39.9087);
      EXPECT_DOUBLE_EQ(theirs->longitude, 116.3975);
      EXPECT_EQ(theirs->address, QStringLiteral("北京市天安门"));
      EXPECT_TRUE(theirs->content.isEmpty());
    }
    // A message seen on a device signed in as its sender (another device of
    // the same member) is the sender's, whichever way it arrived.
    EXPECT_TRUE(MessageModelManager::modelWithMessage(received, zhang->chatService())->isSender);
  }
}

TEST_F(MessageModelTest, StatusFollowsTheMessage) {
  ImMessagePtr sent = ChatSendHelper::sendTextMessageWithString(QStringLiteral("在吗"), "1002417", ImChatType::Chat,
                                                                false, {});
  // The model is made before delivery is confirmed, and the same object is asked again after each
  // change. It has to read the state from the message on every call, since a state copied at
  // creation would be out of date below.
  const MessageModelPtr model = MessageModelManager::modelWithMessage(sent, zhang->chatService());
  ASSERT_TRUE(deliveredToLi(sent));
  EXPECT_EQ(model->status(), ImSendState::Delivered);
  // The change is made on the message alone and the model is not told, so Failed can reach it only
  // by being read through.
  sent->setSendPhase(ImSendState::Failed);
  EXPECT_EQ(model->status(), ImSendState::Failed);
}

TEST_F(MessageModelTest, VoiceExtrasAreWrittenOnceAndNeverOverBurnMarks) {
  QTemporaryDir dir;
  const QString clip = messageModelTestVoiceFile(dir);
  // The two clips share a file but differ in length (3 and 4) and in extras: this one is sent with
  // none, the next with the burn mark.
  ImMessagePtr plain = ChatSendHelper::sendVoice(ImVoiceContent::fromPath(clip, "audio", 3), "1002417",
                                                 ImChatType::Chat, false, {});
  ImMessagePtr burn = ChatSendHelper::sendVoice(ImVoiceContent::fromPath(clip, "audio", 4), "1002417",
                                                ImChatType::Chat, false, ChatMessageExt::sendExtras(true));
  ImMessagePtr plainIn = deliveredToLi(plain);
  ImMessagePtr burnIn = deliveredToLi(burn);
  ASSERT_TRUE(plainIn && burnIn);
  // The id is copied now because plainIn is reset before the stored messages are searched for it.
  const QString plainId = plainIn->msgId();

  MessageModelPtr first = MessageModelManager::modelWithMessage(plainIn, li->chatService());
  EXPECT_FALSE(first->isPlayed);
  EXPECT_EQ(first->time, 3);
  EXPECT_EQ(first->chatVoice.duration, 3);
  EXPECT_FALSE(first->remotePath.isEmpty());
  // The message was sent without extras, so this entry was written when the model was made from
  // it.
  EXPECT_EQ(plainIn->customFields(), QVariantMap({{"isPlayed", false}}));

  // Played since, in memory only: a second model reads it and writes nothing.
  plainIn->setCustomFields({{"isPlayed", true}});
  // If making a model rewrote the mark each time, the true set above would fall back to false and
  // this would fail.
  EXPECT_TRUE(MessageModelManager::modelWithMessage(plainIn, li->chatService())->isPlayed);

  const MessageModelPtr burnModel = MessageModelManager::modelWithMessage(burnIn, li->chatService());
  EXPECT_FALSE(burnModel->isPlayed);
  // The extras still hold nothing but the burn mark. Adding isPlayed next to it, or replacing the
  // map, would break this equality.
  EXPECT_EQ(burnIn->customFields(), QVariantMap({{"isYHJF", "1"}}));

  // What the store holds once nobody keeps the live messages.
  first.reset();
  plainIn.reset();
  burnIn.reset();
  liLog->received.clear();
  // On li's side the conversation is named after the other member, so it is opened with zhang's id
  // and not li's own.
  const ImConversationPtr conversation = li->chatService().openConversation("100231", ImChatType::Chat);
  ASSERT_TRUE(conversation);
  // Both maps start empty, so a message missing from the store fails the comparisons below instead
  // of passing unnoticed.
  QVariantMap storedPlain, storedBurn;
  for (const ImMessagePtr &m : conversation->fetchStoredMessages()) {
    if (m->msgId() == plainId) storedPlain = m->customFields();
    else if (m->firstBody().bodyKind == ImBodyType::Voice) storedBurn = m->customFields();
  }
  // The store holds the false written by the first model. The true set later on the live message
  // was never saved, so it must not show up here.
  EXPECT_EQ(storedPlain, QVariantMap({{"isPlayed", false}}));
  EXPECT_EQ(storedBurn, QVariantMap({{"isYHJF", "1"}}));
}

TEST_F(MessageModelTest, SentAndReceivedImages) {
  QImage picture(400, 300, QImage::Format_RGB32);
  picture.fill(QColor(30, 140, 200));
  ImMessagePtr sent = ChatSendHelper::sendImageMessageWithImage(picture, "1002417", ImChatType::Chat, false, {});
  ImMessagePtr received = deliveredToLi(sent);
  ASSERT_TRUE(received);

  const MessageModelPtr mine = MessageModelManager::modelWithMessage(sent, zhang->chatService());
  // No pixels held by the model: the row decodes the thumbnail file.
  EXPECT_TRUE(mine->image.isNull());
  EXPECT_TRUE(mine->thumbnailImage.isNull());
  // The thumbnail is produced on request from a file, while the two image fields above stay null.
  EXPECT_FALSE(mine->thumbnailFromFile().isNull());
  // The sender's row works from its local path and has no remote address, the opposite of the
  // received row below, which is checked for a valid one.
  EXPECT_TRUE(mine->imageRemoteURL.isEmpty());
  EXPECT_EQ(mine->size, QSizeF(400, 300));
  EXPECT_FALSE(mine->localPath.isEmpty());

  const MessageModelPtr theirs = MessageModelManager::modelWithMessage(received, li->chatService());
  EXPECT_TRUE(theirs->image.isNull());
  EXPECT_TRUE(theirs->imageRemoteURL.isValid());
  // The prefix test lets both http and https through.
  EXPECT_TRUE(theirs->imageRemoteURL.scheme().startsWith("http"));
  // The receiver knows the full 400 by 300 size although its model holds no picture.
  EXPECT_EQ(theirs->size, QSizeF(400, 300));
  EXPECT_GT(theirs->thumbnailSize.width(), 0);
}
