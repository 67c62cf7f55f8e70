// A picture that stays until something removes it is held against the member
// who set it for as long as it stays: one account making groups with nobody
// else in them, each with a picture, hour after hour, is refused in words at
// what he may hold, and the pictures on disk stay within it; a replaced
// picture and a dissolved group give their room back.
#include "ImHub.h"
#include "ImHubStore.h"
#include "ImMessagingFixture.h"
#include "ImRawPeer.h"
#include "MemberLedger.h"
#include "TestImages.h"
#include "TestSupport.h"
#include "UnnamedUploads.h"
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QRandomGenerator>
#include <functional>
#include <httplib.h>
#include <memory>

namespace {

class ImHeldPictures : public ImMessagingSuite {
 protected:
  void TearDown() override {
    MemberLedger::setBounds({});
    ImMessagingSuite::TearDown();
  }
  static ImHubStore &hubStore() { return standin->hub().hubStore(); }
  // A picture no coding makes small, as a Base64 PNG in the app's lines.
  static std::string noise(int side) {
    QImage img(side, side, QImage::Format_RGB32);
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x) img.setPixel(x, y, QRandomGenerator::global()->generate());
    return TestImages::base64Lines(TestImages::pngOf(img)).toStdString();
  }
  // One session for the script's link and its requests, as one copy of the app holds one.
  QString session;
  QJsonObject setPicture(const QString &group, const std::string &picture) {
    httplib::Client http("127.0.0.1", standin->httpPort());
    http.set_read_timeout(60, 0);
    const auto res = http.Post(Standin::apiPrefix() + "API/SettingQunHeaderImg",
                               httplib::Headers{{"token", session.toStdString()}},
                               httplib::Params{{"qunId", group.toStdString()}, {"base64", picture}});
    EXPECT_TRUE(res);
    return res ? QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object() : QJsonObject();
  }
  // What the group pictures hold on disk, each file in whole blocks.
  static qint64 picturesOnDisk() {
    const QDir dir(QDir(standin->store().dataDir()).filePath("group-pictures"));
    qint64 bytes = 0;
    for (const QFileInfo &f : dir.entryInfoList({"*.jpg"}, QDir::Files)) bytes += unnameduploads::fileBytes(f.size());
    return bytes;
  }
  // A form POST under the API host with the script's session: its "Result".
  int post(const std::string &path, const httplib::Params &form) {
    httplib::Client http("127.0.0.1", standin->httpPort());
    http.set_read_timeout(60, 0);
    const auto res = http.Post(Standin::apiPrefix() + path, httplib::Headers{{"token", session.toStdString()}}, form);
    EXPECT_TRUE(res) << path;
    return res ? QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object().value("Result").toInt() : 0;
  }
  // What the files of a folder of the data folder hold on disk, in whole blocks.
  static qint64 filesIn(const char *folder) {
    qint64 bytes = 0;
    for (const QFileInfo &f : QDir(QDir(standin->store().dataDir()).filePath(folder)).entryInfoList(QDir::Files))
      bytes += unnameduploads::fileBytes(f.size());
    return bytes;
  }
  static QString pictureFile(const QString &group) {
    return QDir(QDir(standin->store().dataDir()).filePath("group-pictures")).filePath(group + ".jpg");
  }
};

TEST_F(ImHeldPictures, GroupPicturesHourAfterHourStopAtWhatTheOwnerMayHold) {
  const QString zhang = QString::fromLatin1(imseed::kZhang.cruID);
  session = sessionOf(imseed::kZhang);
  auto script = std::make_unique<RawPeer>(standin->wsPort());
  ASSERT_TRUE(script->login(zhang, kImPw, session).value("ok").toBool());
  const QString refusal = QString::fromUtf8(MemberLedger::kRefusal);
  const std::string picture = noise(240);
  const qint64 heldBefore = hubStore().heldBy(zhang).bytes;

  // Four groups and their pictures an hour; what he may hold is a dozen such
  // pictures more than he holds, so his hours run out long before it does.
  MemberLedger::Bounds b;
  b.windowCount = 8;
  MemberLedger::setBounds(b);
  int n = 0;
  const auto makeGroup = [&] {
    return script->request({{"op", "groupCreate"}, {"opId", QStringLiteral("held-%1").arg(++n)},
                            {"title", QStringLiteral("群%1").arg(n)}, {"members", QJsonArray{}}});
  };
  QStringList groups;
  QJsonObject made = makeGroup();
  ASSERT_TRUE(made.value("ok").toBool());
  groups << made.value("group").toObject().value("groupId").toString();
  // His first picture, and the same group's again: the one it replaces gives
  // its room back.
  ASSERT_EQ(setPicture(groups.last(), picture).value("Result").toInt(), 1);
  const qint64 onePicture = hubStore().heldBy(zhang).bytes - heldBefore;
  ASSERT_GT(onePicture, 0);
  ASSERT_EQ(setPicture(groups.last(), noise(240)).value("Result").toInt(), 1);
  EXPECT_LE(hubStore().heldBy(zhang).bytes - heldBefore, onePicture + 8 * 1024);
  EXPECT_EQ(picturesOnDisk(), hubStore().heldBy(zhang).bytes - heldBefore);

  const qint64 room = 12 * onePicture;
  b.heldBytes = heldBefore + room;
  MemberLedger::setBounds(b);
  int hours = 1;
  QJsonObject refused;
  while (refused.isEmpty() && hours < 20) {
    made = makeGroup();
    if (!made.value("ok").toBool()) {
      ASSERT_EQ(made.value("code").toString(), QString::fromUtf8(MemberLedger::kRefusalCode));
      clock->advance(b.windowSeconds);
      ++hours;
      continue;
    }
    groups << made.value("group").toObject().value("groupId").toString();
    const QJsonObject set = setPicture(groups.last(), picture);
    if (set.value("Result").toInt() == 1) continue;
    ASSERT_EQ(set.value("Message").toString(), refusal);
    // Refused for what he holds, with room left in his hour.
    if (hubStore().windowOf(zhang).count < b.windowCount) refused = set;
  }
  ASSERT_FALSE(refused.isEmpty()) << "never refused for what he holds, after " << hours << " hours";
  EXPECT_GE(hours, 3);
  EXPECT_LE(hubStore().heldBy(zhang).bytes, b.heldBytes);
  EXPECT_LE(picturesOnDisk(), room);
  EXPECT_GE(picturesOnDisk(), room - 2 * onePicture) << "his pictures up to the bound were kept";

  // A dissolved group's picture goes and gives its room back: one more is taken.
  const QString gone = groups.first();
  const qint64 heldAtTheBound = hubStore().heldBy(zhang).bytes;
  ASSERT_TRUE(script->request({{"op", "groupDissolve"}, {"opId", "held-dissolve"}, {"groupId", gone}}).value("ok").toBool());
  ASSERT_TRUE(TestSupport::waitUntil([&] { return !QFileInfo::exists(pictureFile(gone)); })) << "the dissolved group's picture";
  ASSERT_TRUE(TestSupport::waitUntil([&] { return hubStore().heldBy(zhang).bytes < heldAtTheBound; }))
      << "its room given back";
  EXPECT_EQ(setPicture(groups.last(), picture).value("Result").toInt(), 1);
  EXPECT_LE(picturesOnDisk(), room);
}

// Each picture that stays until something replaces or removes it is held
// against whoever set it: a second one gives back what the first held once
// it is stored, and a group's or circle's picture gives back all it held when
// the group or circle is dissolved. What is held is what lies on disk.
TEST_F(ImHeldPictures, EachPictureThatStaysIsHeldUntilReplacedOrDissolved) {
  const QString zhang = QString::fromLatin1(imseed::kZhang.cruID);
  session = sessionOf(imseed::kZhang);
  const ImHub::GroupOutcome group = standin->hub().createGroup(zhang, "头像小组", {}, 500, false);
  ASSERT_TRUE(group.refused.isEmpty());
  const std::string groupId = group.group.groupId.toStdString();
  struct Row {
    const char *name, *folder;
    std::function<int(const std::string &picture)> set;
    std::function<void()> dissolve;  // none: it stays, replaced only
  };
  const Row rows[] = {
      {"avatar", "avatars",
       [&](const std::string &p) { return post("mobile/Home/UpdateUser", {{"user", imseed::kZhang.cruID}, {"base64", p}}); },
       nullptr},
      {"group picture", "group-pictures",
       [&](const std::string &p) { return post("API/SettingQunHeaderImg", {{"qunId", groupId}, {"base64", p}}); },
       [&] { ASSERT_TRUE(standin->hub().dissolveGroupBy(zhang, group.group.groupId).refused.isEmpty()); }},
      {"circle picture", "circle-heads",
       [&](const std::string &p) {
         return post("API/UpdateMyCircle", {{"cruid", imseed::kZhang.cruID}, {"ID", "302"}, {"qName", "北京创业交流"},
                                            {"bq", ""}, {"remark", ""}, {"HeaderImg", p}});
       },
       [&] { ASSERT_EQ(post("API/JieSanCircles", {{"mcid", "302"}, {"Cruid", imseed::kZhang.cruID}}), 1); }},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const qint64 heldBefore = hubStore().heldBy(zhang).bytes, onDiskBefore = filesIn(row.folder);
    const auto heldNow = [&] { return hubStore().heldBy(zhang).bytes - heldBefore; };
    ASSERT_EQ(row.set(noise(160)), 1);
    EXPECT_GT(heldNow(), 0);
    EXPECT_EQ(heldNow(), filesIn(row.folder) - onDiskBefore);
    // A larger one in its place: what is held is what the new one holds.
    ASSERT_EQ(row.set(noise(240)), 1);
    EXPECT_EQ(heldNow(), filesIn(row.folder) - onDiskBefore);
    if (!row.dissolve) continue;
    row.dissolve();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return heldNow() == 0 && filesIn(row.folder) == onDiskBefore; }))
        << "held " << heldNow() << ", on disk " << filesIn(row.folder) - onDiskBefore;
  }
}

}  // namespace
