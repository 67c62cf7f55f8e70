// What the send helper puts on the wire, seen by a second client: emoji as
// codes, pictures at quality 0.9, positions, the burn mark and the command.
#include <QBuffer>
#include <QFile>
#include <QImage>

#include "ChatImageOptions.h"
#include "ChatMessageExt.h"
#include "ChatMessagingFixture.h"
#include "MessageModelManager.h"

// Each case sends from Zhang's client through a static helper and holds the returned message
// against the copy that reaches Li. The two clients and Li's log come from the fixture.
// deliveredToLi() gives Li's copy, which is asserted before it is read, because a message that did
// not arrive leaves nothing to look into. Commands are looked up in a log list of their own.
class ChatSendHelperTest : public ChatMessagingSuite {};

TEST_F(ChatSendHelperTest, EmojiTravelAsCodesAndShowAsEmoji) {
  // Three kinds of input in one string: 😊 has a code and leaves as [):], the hand-typed [:D] stays
  // as typed, and 😀 goes through unchanged. So 好😊[:D]😀 becomes 好[):][:D]😀.
  const QString typed = QStringLiteral("好") + QString::fromUtf8("😊") + QStringLiteral("[:D]") + QString::fromUtf8("😀");
  ImMessagePtr sent = ChatSendHelper::sendTextMessageWithString(typed, "1002417", ImChatType::Chat, false, {});
  EXPECT_EQ(sent->firstBody().text, QStringLiteral("好[):][:D]") + QString::fromUtf8("😀"));
  ImMessagePtr received = deliveredToLi(sent);
  ASSERT_TRUE(received);
  EXPECT_EQ(received->firstBody().text, QStringLiteral("好[):][:D]") + QString::fromUtf8("😀"));
  // A code typed by hand shows as its emoji too, on both sides.
  const QString shown = QStringLiteral("好") + QString::fromUtf8("😊😃😀");
  // The way back turns [):] into 😊 and [:D] into 😃. Sender and receiver build their models from
  // the same coded text, so both must show the same string.
  EXPECT_EQ(MessageModelManager::modelWithMessage(received, li->chatService())->content, shown);
  EXPECT_EQ(MessageModelManager::modelWithMessage(sent, zhang->chatService())->content, shown);
}

TEST_F(ChatSendHelperTest, PicturesGoAtQualityNinetyAsImage) {
  // The pixels vary all over the picture, so the coded size depends on the quality. A flat colour
  // would code to much the same size at other qualities and the size check below would prove
  // little.
  QImage picture(640, 480, QImage::Format_RGB32);
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) picture.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
  ImMessagePtr group = ChatSendHelper::sendImageMessageWithImage(picture, kSharedGroup, true, false, {});
  EXPECT_EQ(group->chatType(), ImChatType::GroupChat);
  EXPECT_DOUBLE_EQ(group->firstBody().jpegQuality, 0.9);
  ImMessagePtr received = deliveredToLi(group);
  ASSERT_TRUE(received);
  EXPECT_EQ(received->firstBody().displayName, QStringLiteral("image"));
  // The file that travelled is the JPEG coded at 90.
  QFile sentFile(group->firstBody().localFile);
  ASSERT_TRUE(sentFile.open(QIODevice::ReadOnly));
  QByteArray expected;
  QBuffer buffer(&expected);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "JPG", 90);
  // Qt takes the quality as 0 to 100, so 0.9 corresponds to 90. The sizes are compared, not the
  // bytes.
  EXPECT_EQ(sentFile.readAll().size(), expected.size());
  ChatImageOptions options;
  EXPECT_DOUBLE_EQ(options.jpegQuality(), 0.9);
}

TEST_F(ChatSendHelperTest, PositionsAndTheBurnMark) {
  // The two sends differ in the sendExtras() argument alone, so a difference between the arriving
  // messages can come from nothing else.
  ImMessagePtr plain = ChatSendHelper::sendLocationLatitude(31.2304, 121.4737, QStringLiteral("上海市人民广场"), "1002417",
                                                            false, false, ChatMessageExt::sendExtras(false));
  ImMessagePtr burn = ChatSendHelper::sendLocationLatitude(31.2304, 121.4737, QStringLiteral("上海市人民广场"), "1002417",
                                                           false, false, ChatMessageExt::sendExtras(true));
  ImMessagePtr plainIn = deliveredToLi(plain), burnIn = deliveredToLi(burn);
  ASSERT_TRUE(plainIn && burnIn);
  for (const ImMessagePtr &m : {plainIn, burnIn}) {
    EXPECT_DOUBLE_EQ(m->firstBody().latitude, 31.2304);
    EXPECT_DOUBLE_EQ(m->firstBody().longitude, 121.4737);
    EXPECT_EQ(m->firstBody().address, QStringLiteral("上海市人民广场"));
    EXPECT_EQ(m->chatType(), ImChatType::Chat);
  }
  // Equal wire bodies show that the mark travels in the custom fields and leaves the position
  // itself untouched. The unmarked message carries no fields at all, not a field set to zero.
  EXPECT_EQ(plainIn->firstBody().toWire(), burnIn->firstBody().toWire());
  EXPECT_EQ(plainIn->customFields(), QVariantMap());
  EXPECT_EQ(burnIn->customFields(), QVariantMap({{"isYHJF", "1"}}));
  EXPECT_FALSE(ChatMessageExt::isBurnAfterReading(*plainIn));
  EXPECT_TRUE(ChatMessageExt::isBurnAfterReading(*burnIn));
  // Only the key counts, never its value.
  EXPECT_TRUE(ChatMessageExt::isBurnAfterReading(QVariantMap{{"isYHJF", "0"}}));
}

TEST_F(ChatSendHelperTest, DeleteAllCommandAndPostAnnouncement) {
  ImMessagePtr command = ChatCommandMessage::deleteAllMessages("1002417", "100231");
  zhang->chatService().sendMessageAsync(command);
  ImMessagePtr got;
  // The command is searched in liLog->commands by its id.
  ASSERT_TRUE(waitFor([&] {
    for (const ImMessagePtr &m : liLog->commands)
      if (m->msgId() == command->msgId()) got = m;
    return got != nullptr;
  }));
  EXPECT_EQ(got->firstBody().bodyKind, ImBodyType::Command);
  EXPECT_EQ(got->firstBody().commandText(), QStringLiteral("delete all messages"));
  EXPECT_EQ(got->chatType(), ImChatType::Chat);
  EXPECT_EQ(got->sender(), QStringLiteral("100231"));
  EXPECT_EQ(command->receiver(), QStringLiteral("1002417"));
  // deleteID carries the sender's own account, 100231, the second argument of deleteAllMessages().
  EXPECT_EQ(got->customFields(), QVariantMap({{"deleteID", "100231"}}));
  EXPECT_TRUE(ChatCommandMessage::isDeleteAllMessages(*got));
  // One character off clears nothing.
  for (const char *near : {"delete all message", "Delete all messages", "delete all messages "}) {
    // The three texts drop the last letter, change the case of the first and add a blank at the
    // end, so the match must be exact, with no trimming or case folding.
    ImMessagePtr other = ImMessage::create("1002417", {ImMessageBody::createWith(ImCommandContent::create(near))});
    EXPECT_FALSE(ChatCommandMessage::isDeleteAllMessages(*other)) << near;
  }

  ImMessagePtr post = CirclePostLinkExt::announcement(kSharedGroup, QStringLiteral("周末徒步"), 5521, 301);
  zhang->chatService().sendMessageAsync(post);
  ImMessagePtr postIn = deliveredToLi(post);
  ASSERT_TRUE(postIn);
  EXPECT_EQ(postIn->chatType(), ImChatType::GroupChat);
  EXPECT_EQ(postIn->firstBody().text, QStringLiteral("“我刚发布了帖子《周末徒步》，点击查看帖子详情！”"));
  // The post id goes in as the number 5521 and arrives as the string "5521", so code that reads
  // TID has to expect text. The size check below keeps further fields from slipping in.
  EXPECT_EQ(postIn->customFields().value("TID"), QVariant(QStringLiteral("5521")));
  EXPECT_EQ(postIn->customFields().value("CircleID").toInt(), 301);
  EXPECT_EQ(postIn->customFields().size(), 2);
}
