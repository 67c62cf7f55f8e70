// The settings screen's cache row: the size it shows (picture cache, the
// voice and video files of stored messages, the chat buffer), and clearing,
// which keeps the messages, stores them as not downloaded, and removes only
// regular files inside the data folder, never a file reached through a link.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "ChatMediaCache.h"
#include "ImConversation.h"
#include "ImageDiskCache.h"
#include "SettingsFixture.h"

using Section = MyDetailSettingViewController::Section;

namespace {
bool writeBytes(const QString &path, qint64 size) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return false;
  return f.write(QByteArray(size, 'x')) == size;
}
}  // namespace

class SettingsCacheTest : public SettingsSuite {
 protected:
  void SetUp() override {
    SettingsSuite::SetUp();
    client = &signedIn(imseed::kZhang);
    ChatSendHelper::setChatService(&client->chatService());
    bool wiped = false;
    ImageDiskCache::shared().wipeDisk([&] { wiped = true; });
    ASSERT_TRUE(waitFor([&] { return wiped; }));
    QDir(ChatMediaCache::chatBufferFolder()).removeRecursively();
    media = QDir(Preferences::dataDirectory()).filePath(QStringLiteral("me-cache-%1").arg(++round));
  }
  void TearDown() override {
    ShownAlerts::dismissAll();
    QDir(media).removeRecursively();
    QDir(ChatMediaCache::chatBufferFolder()).removeRecursively();
    SettingsSuite::TearDown();
  }
  // A stored message from 李娜 whose first body names the file.
  ImMessagePtr store(ImBodyType kind, const QString &file, qint64 bytes) {
    ImMessageBody body = kind == ImBodyType::Voice
                             ? ImMessageBody::createWith(ImVoiceContent::fromPath(file, QStringLiteral("v"), 3))
                             : ImMessageBody::createWith(ImVideoContent::fromPath(file, QStringLiteral("c"), 3));
    body.fileBytes = bytes;
    ImMessagePtr m = ImMessage::create(QStringLiteral("1002417"), {body});
    EXPECT_TRUE(client->chatService().insertLocalMessage(m));
    return m;
  }
  QString cacheTitle() {
    QPushButton *b = button(Section::ClearCache);
    return b ? b->text() : QString();
  }

  static inline int round = 0;
  ImClient *client = nullptr;
  QString media;
};

TEST_F(SettingsCacheTest, TheTitleShowsMegabytesWithTwoDecimals) {
  EXPECT_EQ(MyDetailSettingViewController::cacheTitle(1572864), "清除缓存(1.50M)");
  EXPECT_EQ(MyDetailSettingViewController::cacheTitle(0), "清除缓存(0.00M)");
  EXPECT_EQ(MyDetailSettingViewController::cacheTitle(10485), "清除缓存(0.01M)");
}

TEST_F(SettingsCacheTest, TheRowCountsChatMediaAndTheChatBufferAfterComputing) {
  const QString voice = QDir(media).filePath("v1.amr");
  ASSERT_TRUE(writeBytes(voice, 1000));
  store(ImBodyType::Voice, voice, 524288);  // the recorded length counts
  store(ImBodyType::Video, QDir(media).filePath("gone.mp4"), 999999);  // no file: not counted
  ASSERT_TRUE(writeBytes(QDir(ChatMediaCache::chatBufferFolder()).filePath("rec.amr"), 1048576));
  open();
  // Every build of the row starts disabled and counts again on a worker.
  std::unique_ptr<ui::TableViewCell> fresh(page->cellForRowAtIndexPath(page->tableView(), {Section::ClearCache, 0}));
  QPushButton *row = fresh->contentView()->findChild<QPushButton *>();
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->text(), "计算缓存中...");
  EXPECT_FALSE(row->isEnabled());
  ASSERT_TRUE(waitFor([&] { return row->text() == "清除缓存(1.50M)"; })) << row->text().toStdString();
  EXPECT_TRUE(row->isEnabled());
  EXPECT_EQ(cacheTitle(), "清除缓存(1.50M)");
}

TEST_F(SettingsCacheTest, PicturesStillBeingWrittenAreCountedOnTheCachesOwnQueue) {
  // Pictures handed to the cache just before the page opens: their files are
  // still queued for writing, and the count waits for them.
  for (int i = 0; i < 8; ++i)
    ImageDiskCache::shared().storeImage(QImage(), QByteArray(262144, char('a' + i)),
                                        QStringLiteral("http://pics/settings-%1.jpg").arg(i));
  open();
  ASSERT_TRUE(waitFor([&] { return cacheTitle().startsWith("清除缓存("); }));
  EXPECT_EQ(cacheTitle(), "清除缓存(2.00M)");
}

TEST_F(SettingsCacheTest, ClearingKeepsMessagesStoresThemNotDownloadedAndSparesOutsideFiles) {
  QTemporaryDir outside;
  const QString voice = QDir(media).filePath("v1.amr");
  const QString video = QDir(media).filePath("c1.mp4");
  const QString outsideFile = QDir(outside.path()).filePath("keep.amr");
  const QString linkTarget = QDir(outside.path()).filePath("target.amr");
  const QString link = QDir(media).filePath("link.amr");
  const QString bufferLinkTarget = QDir(outside.path()).filePath("buffer-target.amr");
  for (const QString &f : {voice, video, outsideFile, linkTarget, bufferLinkTarget}) ASSERT_TRUE(writeBytes(f, 100));
  ASSERT_TRUE(QFile::link(linkTarget, link));
  // A folder inside the data folder that is a link to a folder outside.
  const QString outsideFolder = QDir(outside.path()).filePath("folder");
  const QString throughFolderLink = QDir(media).filePath("out/f.amr");
  ASSERT_TRUE(writeBytes(QDir(outsideFolder).filePath("f.amr"), 100));
  ASSERT_TRUE(QFile::link(outsideFolder, QDir(media).filePath("out")));
  ASSERT_TRUE(writeBytes(QDir(ChatMediaCache::chatBufferFolder()).filePath("rec.amr"), 100));
  ASSERT_TRUE(QFile::link(bufferLinkTarget, QDir(ChatMediaCache::chatBufferFolder()).filePath("l.amr")));
  // Recorded lengths that make the title more than nothing until the clearing ends.
  const QList<ImMessagePtr> messages = {store(ImBodyType::Voice, voice, 524288), store(ImBodyType::Video, video, 524288),
                                        store(ImBodyType::Voice, outsideFile, 100),
                                        store(ImBodyType::Voice, link, 100),
                                        store(ImBodyType::Video, throughFolderLink, 100)};
  open();
  ASSERT_TRUE(waitFor([&] { return cacheTitle().startsWith("清除缓存("); }));
  ASSERT_NE(cacheTitle().toStdString(), "清除缓存(0.00M)") << "the files are counted before the clearing";
  button(Section::ClearCache)->click();
  settle();
  ui::AlertController *ask =
      alertWith("确定清除所有缓存(包括聊天记录内的所有图片和视频、语音文件,不会删除消息记录)？");
  ASSERT_NE(ask, nullptr);
  ASSERT_TRUE(ask->tapButton("好的"));
  settle();
  ASSERT_TRUE(waitFor([&] { return cacheTitle() == "清除缓存(0.00M)" && !shownHints().contains("清除中..."); }))
      << "waited for the clearing to end and its count to say nothing is left; the title says "
      << cacheTitle().toStdString();
  EXPECT_FALSE(QFile::exists(voice));
  EXPECT_FALSE(QFile::exists(video));
  EXPECT_FALSE(QFileInfo::exists(ChatMediaCache::chatBufferFolder()));
  EXPECT_TRUE(QFile::exists(outsideFile)) << "a file outside the data folder stays";
  EXPECT_TRUE(QFile::exists(linkTarget)) << "a link's target stays";
  EXPECT_TRUE(QFile::exists(QDir(outsideFolder).filePath("f.amr"))) << "a file reached through a folder link stays";
  EXPECT_TRUE(QFile::exists(bufferLinkTarget)) << "a link in the chat buffer is removed as a link";

  // After a restart of the chat store the messages are there, not downloaded.
  client->chatService().signOut(false);
  ImMessagingSuite::signIn(*client, QStringLiteral("100231"));
  ASSERT_TRUE(client->chatService().loadLocalData());
  ImConversationPtr chat = client->chatService().openConversation(QStringLiteral("1002417"), ImChatType::Chat);
  ASSERT_NE(chat, nullptr);
  const ImMessageList stored = chat->fetchStoredMessages();
  int media = 0;
  for (const ImMessagePtr &m : stored) {
    const ImMessageBody b = m->firstBody();
    if (b.bodyKind != ImBodyType::Voice && b.bodyKind != ImBodyType::Video) continue;
    ++media;
    EXPECT_EQ(b.downloadState, ImAttachmentState::NotDownloaded) << b.localFile.toStdString();
  }
  EXPECT_EQ(media, messages.size());
}
