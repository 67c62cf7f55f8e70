// Sending pictures: the message is stored with its thumbnail before the
// picture itself is coded, a conversation's messages arrive in the order they
// were sent however long each took, and a picture that cannot be written
// fails and can be sent again.
#include "ImMessagingFixture.h"
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QRandomGenerator>
#include <algorithm>

namespace {

class ImPictureSend : public ImMessagingSuite {
 protected:
  static ImMessagePtr pictureTo(const QString &to, const QImage &image) {
    return ImMessage::create(to, {ImMessageBody::createWithImage(ImImageContent::fromImage(image, "image"))});
  }
  static bool ended(const ImMessagePtr &m) {
    return m->sendPhase() == ImSendState::Delivered || m->sendPhase() == ImSendState::Failed;
  }
  ImMessagePtr receivedBy(ImEventLog *log, const QString &id) {
    ImMessagePtr got;
    EXPECT_TRUE(waitFor([&] {
      for (const ImMessagePtr &m : log->received)
        if (m->msgId() == id) got = m;
      return got != nullptr;
    })) << "message " << id.toStdString() << " received";
    return got;
  }
};

// Noise codes to a large file, so its upload takes longer than a small one's.
QImage imPictureSendNoise(int w, int h, quint32 seed) {
  QImage img(w, h, QImage::Format_RGB32);
  QRandomGenerator gen(seed);
  for (int y = 0; y < h; ++y) {
    auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
    for (int x = 0; x < w; ++x) line[x] = 0xff000000u | (gen.generate() & 0xffffffu);
  }
  return img;
}

TEST_F(ImPictureSend, FifteenPicturesAndATextArriveInTheOrderSent) {
  ImEventLog *zLog = nullptr, *lLog = nullptr;
  ImClient &zhang = signedIn(imseed::kZhang, &zLog);
  signedIn(imseed::kLi, &lLog);
  ImMessageList sent;
  for (int i = 0; i < 15; ++i) {
    // Large and small in turn: a small one is ready long before the large one ahead of it.
    QImage img = i % 2 == 0 ? imPictureSendNoise(900 + i, 700, quint32(i + 1)) : QImage(16 + i, 12, QImage::Format_RGB32);
    if (i % 2 == 1) img.fill(Qt::darkGreen);
    sent << zhang.chatService().sendMessageAsync(pictureTo(imseed::kLi.cruID, img));
  }
  // A text has nothing to prepare, yet it follows the pictures sent before it.
  sent << zhang.chatService().sendMessageAsync(
      ImMessage::create(imseed::kLi.cruID, {ImMessageBody::createWith(ImTextContent::create("最后一条"))}));
  // Both ends: the receiver may have every message before the sender hears the last outcomes.
  ASSERT_TRUE(QTest::qWaitFor([&] { return lLog->received.size() == sent.size() && zLog->sent.size() == sent.size(); },
                              30000));
  for (int i = 0; i < sent.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(lLog->received[i]->msgId().toStdString(), sent[i]->msgId().toStdString());
    EXPECT_EQ(sent[i]->sendPhase(), ImSendState::Delivered);
    if (i < 15) EXPECT_EQ(lLog->received[i]->firstBody().size.width(), i % 2 == 0 ? 900 + i : 16 + i);
  }
  EXPECT_EQ(lLog->received.last()->firstBody().text, "最后一条");
  // The outcomes were told in the same order.
  ASSERT_EQ(zLog->sent.size(), sent.size());
  for (int i = 0; i < sent.size(); ++i) EXPECT_EQ(zLog->sent[i], sent[i]);
}

TEST_F(ImPictureSend, APictureIsStoredAtSendingWithItsThumbnailBeforeItIsCoded) {
  ImClient &zhang = signedIn(imseed::kZhang);
  QImage big(4000, 3000, QImage::Format_RGB32);
  big.fill(Qt::darkBlue);
  const ImMessagePtr m = zhang.chatService().sendMessageAsync(pictureTo(imseed::kLi.cruID, big));
  // No turn of the event loop yet: the picture's coding cannot have been answered.
  EXPECT_EQ(m->sendPhase(), ImSendState::Sending);
  ImConversationPtr conv = zhang.chatService().openConversation(imseed::kLi.cruID, ImChatType::Chat);
  ASSERT_TRUE(conv);
  EXPECT_EQ(conv->lastMessage(), m);
  const ImMessageBody early = m->firstBody();
  EXPECT_TRUE(early.localFile.isEmpty());
  EXPECT_EQ(early.size, QSizeF(4000, 3000));
  EXPECT_EQ(early.thumbnailSize, QSizeF(200, 150));
  EXPECT_EQ(QImage(early.thumbnailFile).size(), QSize(200, 150));

  ASSERT_TRUE(QTest::qWaitFor([&] { return ended(m); }, 30000));
  EXPECT_EQ(m->sendPhase(), ImSendState::Delivered);
  const ImMessageBody done = m->firstBody();
  EXPECT_EQ(QImageReader(done.localFile).size(), QSize(4000, 3000));
  EXPECT_EQ(done.fileBytes, QFileInfo(done.localFile).size());
  EXPECT_FALSE(done.remoteUrl.isEmpty());
  EXPECT_EQ(done.thumbnailFile, early.thumbnailFile);
}

TEST_F(ImPictureSend, APictureThatCannotBeWrittenFailsAndItsResendGoesOut) {
  ImEventLog *zLog = nullptr, *lLog = nullptr;
  ImClient &zhang = signedIn(imseed::kZhang, &zLog);
  signedIn(imseed::kLi, &lLog);
  QImage img(800, 600, QImage::Format_RGB32);
  img.fill(Qt::darkRed);
  // The first picture shows where the pictures are written.
  const ImMessagePtr first = sendAndWait(zhang, imseed::kLi.cruID, pictureTo("", img)->firstBody());
  ASSERT_EQ(first->sendPhase(), ImSendState::Delivered);
  const QDir files = QFileInfo(first->firstBody().localFile).absoluteDir();

  const ImMessagePtr m = pictureTo(imseed::kLi.cruID, img);
  // A folder where the picture's file goes: the write fails whoever runs the test.
  ASSERT_TRUE(files.mkpath(m->msgId() + ".jpg"));
  zhang.chatService().sendMessageAsync(m);
  const ImMessagePtr after = zhang.chatService().sendMessageAsync(
      ImMessage::create(imseed::kLi.cruID, {ImMessageBody::createWith(ImTextContent::create("之后"))}));
  ASSERT_TRUE(waitFor([&] { return ended(m) && ended(after); }));
  EXPECT_EQ(m->sendPhase(), ImSendState::Failed);
  EXPECT_TRUE(zLog->has(QStringLiteral("sent:%1:%2").arg(m->msgId()).arg(int(ImError::StoreFailed))));
  EXPECT_FALSE(zLog->events.join(' ').contains("refused:" + m->msgId()));
  EXPECT_EQ(zhang.chatService().openConversation(imseed::kLi.cruID, ImChatType::Chat)->lastMessage()->msgId(),
            after->msgId());
  // The failure held nothing up behind it.
  EXPECT_EQ(after->sendPhase(), ImSendState::Delivered);
  ASSERT_TRUE(receivedBy(lLog, after->msgId()));

  ASSERT_TRUE(files.rmdir(m->msgId() + ".jpg"));
  bool done = false;
  zhang.chatService().resendMessageAsync(m, {}, [&](const ImMessagePtr &, const ImError &) { done = true; });
  ASSERT_TRUE(waitFor([&] { return done; }));
  EXPECT_EQ(m->sendPhase(), ImSendState::Delivered);
  const ImMessagePtr got = receivedBy(lLog, m->msgId());
  ASSERT_TRUE(got);
  EXPECT_EQ(got->firstBody().size, QSizeF(800, 600));
  EXPECT_EQ(QImageReader(m->firstBody().localFile).size(), QSize(800, 600));
}

TEST_F(ImPictureSend, AServiceGoneBeforeItsPictureIsCodedDropsTheAnswer) {
  signedIn(imseed::kZhang);
  ImClient &li = signedIn(imseed::kLi);
  QImage big(4000, 3000, QImage::Format_RGB32);
  big.fill(Qt::darkMagenta);
  const ImMessagePtr m = clients.front()->chatService().sendMessageAsync(pictureTo(imseed::kLi.cruID, big));
  ASSERT_EQ(m->sendPhase(), ImSendState::Sending);
  clients.erase(clients.begin());  // Zhang's client and its service go at once
  // Pictures are coded one at a time, in order: once Li's is answered, the
  // answer to Zhang's has come too and found nobody.
  QImage small(64, 48, QImage::Format_RGB32);
  small.fill(Qt::yellow);
  const ImMessagePtr after = sendAndWait(li, imseed::kZhang.cruID, pictureTo("", small)->firstBody());
  EXPECT_EQ(after->sendPhase(), ImSendState::Delivered);
  EXPECT_EQ(m->sendPhase(), ImSendState::Sending);
  EXPECT_TRUE(m->firstBody().localFile.isEmpty());
}

struct ImThumbnailCase {
  const char *name;
  QSize size;
  QImage::Format format;
  QSize thumbnail;
};

TEST_F(ImPictureSend, ThumbnailsKeepTheShapeAndTheColoursOfEveryPicture) {
  ImClient &zhang = signedIn(imseed::kZhang);
  const ImThumbnailCase cases[] = {
      {"camera", {4000, 3000}, QImage::Format_RGB32, {200, 150}},
      {"upright, premultiplied", {3000, 4000}, QImage::Format_ARGB32_Premultiplied, {150, 200}},
      {"24-bit", {1600, 1200}, QImage::Format_RGB888, {200, 150}},
      {"a little larger", {640, 480}, QImage::Format_RGB32, {200, 150}},
      {"small stays", {120, 90}, QImage::Format_RGB32, {120, 90}},
      {"a strip", {4000, 8}, QImage::Format_RGB32, {200, 1}},
  };
  ImMessageList sent;
  for (const ImThumbnailCase &c : cases) {
    SCOPED_TRACE(c.name);
    QImage img(c.size, c.format);
    QPainter p(&img);
    p.fillRect(0, 0, c.size.width() / 2, c.size.height(), Qt::red);
    p.fillRect(c.size.width() / 2, 0, c.size.width() - c.size.width() / 2, c.size.height(), Qt::blue);
    p.end();
    const ImMessagePtr m = zhang.chatService().sendMessageAsync(pictureTo(imseed::kLi.cruID, img));
    sent << m;
    const ImMessageBody b = m->firstBody();
    const QImage thumb(b.thumbnailFile);
    ASSERT_EQ(thumb.size(), c.thumbnail);
    EXPECT_EQ(b.thumbnailSize, QSizeF(c.thumbnail));
    const QColor left = thumb.pixelColor(0, thumb.height() / 2), right = thumb.pixelColor(thumb.width() - 1, thumb.height() / 2);
    EXPECT_GT(left.red(), 200);
    EXPECT_LT(left.blue(), 60);
    EXPECT_GT(right.blue(), 200);
    EXPECT_LT(right.red(), 60);
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return std::all_of(sent.begin(), sent.end(), ended); }, 30000));
  for (const ImMessagePtr &m : sent) EXPECT_EQ(m->sendPhase(), ImSendState::Delivered);
}

}  // namespace
