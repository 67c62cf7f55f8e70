// What one member makes the hosts keep is charged to him on one ledger: every
// path that stores for a member, driven past its bound by one account, is
// refused in words, keeps what it stored before, and takes more once room is
// made (a confirmed queue, a deleted post, the window past) where room can
// come back; meanwhile another member's text, picture and voice still go
// through and the queue waiting for a third member reaches him.
#include "CircleKit.h"
#include "ImHub.h"
#include "ImHubStore.h"
#include "ImMessagingFixture.h"
#include "ImRawPeer.h"
#include "MemberLedger.h"
#include "SecurityUtil.h"
#include "StatusPostStore.h"
#include "TestImages.h"
#include "UnnamedUploads.h"
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QUrl>
#include <algorithm>
#include <functional>
#include <httplib.h>
#include <map>
#include <memory>

namespace {

constexpr qint64 kLedgerKB = 1024;
constexpr const char *kLedgerCoding = "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEF";

// A letter's body coded as the app codes it (start 3 of kLedgerCoding).
std::string ledgerLetterBody(const QString &body) {
  const QString key = QString::fromLatin1(kLedgerCoding).mid(3, 16);
  QString iv;
  for (auto it = key.crbegin(); it != key.crend(); ++it) iv.append(*it);
  return SecurityUtil::encryptAESData(body, key, iv).value().toStdString();
}

// One storing attempt: taken, or refused (its code or words).
struct LedgerTry {
  bool taken = false;
  QString refusal;
};

class ImStorageLedger : public ImMessagingSuite {
 protected:
  void TearDown() override {
    MemberLedger::setBounds({});
    ImMessagingSuite::TearDown();
  }
  static ImHubStore &hubStore() { return standin->hub().hubStore(); }

  // A script's link signed in as m.
  std::unique_ptr<RawPeer> linkOf(const imseed::Member &m) {
    auto peer = std::make_unique<RawPeer>(standin->wsPort());
    EXPECT_TRUE(peer->login(m.cruID, kImPw, sessionOf(m)).value("ok").toBool()) << m.cruID;
    return peer;
  }
  static LedgerTry answered(const QJsonObject &reply) {
    if (reply.value("ok").toBool()) return {true, {}};
    return {false, reply.value("code").toString()};
  }
  static QJsonObject text(const QString &id, const QString &to, qint64 bytes, int chatType = 0) {
    return {{"op", "msg"},        {"id", id},
            {"to", to},           {"chatType", chatType},
            {"body", QJsonObject{{"kind", 1}, {"text", QString(int(bytes), QLatin1Char('t'))}}}, {"ext", QJsonObject{}}};
  }
  static QJsonObject fileMessage(const QString &id, const QString &to, int kind, const QString &name,
                                 const QString &thumb = {}) {
    QJsonObject body{{"kind", kind}, {"name", "f"}, {"bytes", 1}, {"url", standin->hub().fileUrl(name)}};
    if (!thumb.isEmpty()) body.insert("thumbUrl", standin->hub().fileUrl(thumb));
    return {{"op", "msg"}, {"id", id}, {"to", to}, {"chatType", 0}, {"body", body}, {"ext", QJsonObject{}}};
  }
  // An attachment uploaded with a ticket asked on the link: its status and
  // the file's name, or the host's error when refused.
  static std::pair<int, QString> attach(RawPeer &link, const QByteArray &bytes) {
    const QString path =
        QUrl(link.request({{"op", "upload"}, {"bytes", bytes.size()}}).value("uploadUrl").toString()).path();
    httplib::Client http("127.0.0.1", standin->httpPort());
    http.set_read_timeout(60, 0);
    const auto res = http.Post(path.toStdString(), bytes.toStdString(), "application/octet-stream");
    if (!res) return {-1, {}};
    const QJsonObject answer = QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object();
    return {res->status, res->status == 200 ? QUrl(answer.value("url").toString()).fileName() : answer.value("error").toString()};
  }
  static int served(const QString &path) {
    httplib::Client http("127.0.0.1", standin->httpPort());
    const auto res = http.Get(path.toStdString());
    return res ? res->status : -1;
  }
  static QString attachmentPath(const QString &name) { return "/im/files/" + name; }
  static QString uploadPath(const QString &entry) {
    return QString::fromStdString(Standin::imagePrefix()) + entry.section('#', 0, 0);
  }
  // A form POST under a host's prefix with the member's session.
  static QJsonObject post(const std::string &prefix, const std::string &path, const httplib::Params &form,
                          const QString &token) {
    httplib::Client http("127.0.0.1", standin->httpPort());
    http.set_read_timeout(60, 0);
    const auto res = http.Post(prefix + path, httplib::Headers{{"token", token.toStdString()}}, form);
    EXPECT_TRUE(res) << path;
    return res ? QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object() : QJsonObject();
  }
  static LedgerTry result(const QJsonObject &answer) {
    if (answer.value("Result").toInt() == 1) return {true, {}};
    return {false, answer.value("Message").toString()};
  }
  // A picture no coding makes small, as a Base64 PNG in the app's lines.
  static std::string noise(int side) {
    QImage img(side, side, QImage::Format_RGB32);
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x) img.setPixel(x, y, QRandomGenerator::global()->generate());
    return TestImages::base64Lines(TestImages::pngOf(img)).toStdString();
  }
  // A picture uploaded to the image host by the member: its entry.
  QString uploaded(const imseed::Member &m) {
    const QJsonObject answer =
        post(Standin::imagePrefix(), "home/Upload", {{"imgs", noise(120)}, {"type", "7"}}, sessionOf(m));
    EXPECT_EQ(answer.value("Result").toInt(), 1) << answer.value("Message").toString().toStdString();
    return answer.value("path").toString().section(',', 0, 0);
  }
  // Takes the member's queue as the app does: every frame of his sign-in's
  // batches confirmed; the ids of the messages among them.
  QStringList takeQueue(const imseed::Member &m) {
    std::unique_ptr<RawPeer> link = linkOf(m);
    QStringList ids;
    qsizetype seen = 0;
    bool last = false;
    while (!last && QTest::qWaitFor([&] { return link->frames.size() > seen; }, 5000)) {
      const QJsonObject frame = link->frames.at(seen++);
      if (frame.value("op") != "offline") continue;
      QJsonArray qids;
      for (const QJsonValue &item : frame.value("items").toArray()) {
        if (item.toObject().value("op") == "msg") ids << item.toObject().value("id").toString();
        qids.append(item.toObject().value("qid"));
      }
      EXPECT_TRUE(link->request({{"op", "ack"}, {"qids", qids}}).value("ok").toBool());
      last = frame.value("last").toBool();
    }
    EXPECT_TRUE(last) << m.cruID << "'s last batch";
    return ids;
  }
  // A bound on what members hold of the ledger that the flooding one passes
  // within a few tries while the others' own stay well inside it.
  static qint64 heldRoom(qint64 room) {
    qint64 most = 0;
    for (const imseed::Member &m : {imseed::kZhang, imseed::kLi, imseed::kWang})
      most = std::max(most, hubStore().heldBy(m.cruID).bytes);
    return most + room;
  }

  // 李娜 sends 王芳, who is offline, a text, a picture and a voice clip as the
  // app does (tickets, uploads, messages naming them): each is taken, and
  // 王芳's sign-in brings the three, whose files he downloads.
  void othersGoThrough(const std::string &when) {
    SCOPED_TRACE(when);
    std::unique_ptr<RawPeer> li = linkOf(imseed::kLi);
    const auto [pictureStatus, picture] = attach(*li, QByteArray(30 * 1024, 'p'));
    const auto [thumbStatus, thumb] = attach(*li, QByteArray(4 * 1024, 'q'));
    const auto [voiceStatus, voice] = attach(*li, QByteArray("#!AMR\n") + QByteArray(20000, '\x3c'));
    ASSERT_EQ(pictureStatus, 200) << picture.toStdString();
    ASSERT_EQ(thumbStatus, 200) << thumb.toStdString();
    ASSERT_EQ(voiceStatus, 200) << voice.toStdString();
    const QString stamp = QString::number(++round_);
    const QString wang = QString::fromLatin1(imseed::kWang.cruID);
    EXPECT_TRUE(li->request(text("others-text-" + stamp, wang, 20)).value("ok").toBool());
    EXPECT_TRUE(li->request(fileMessage("others-picture-" + stamp, wang, 2, picture, thumb)).value("ok").toBool());
    EXPECT_TRUE(li->request(fileMessage("others-voice-" + stamp, wang, 5, voice)).value("ok").toBool());
    const QStringList got = takeQueue(imseed::kWang);
    for (const char *kind : {"text", "picture", "voice"})
      EXPECT_TRUE(got.contains(QStringLiteral("others-%1-").arg(QLatin1String(kind)) + stamp)) << kind;
    for (const QString &name : {picture, thumb, voice}) EXPECT_EQ(served(attachmentPath(name)), 200);
  }

  int round_ = 0;
};

// 张伟's script drives each path past its bound in turn, each bound made small
// for its row (those on what he holds a little above what any of the three
// holds already).
TEST_F(ImStorageLedger, EveryPathThatStoresForAMemberIsRefusedPastItsBoundWhileOthersGoOn) {
  const QString zhang = QString::fromLatin1(imseed::kZhang.cruID), liu = QString::fromLatin1(imseed::kLiu.cruID);
  const QString token = sessionOf(imseed::kZhang);
  const QString refusal = QString::fromUtf8(MemberLedger::kRefusal), code = QString::fromUtf8(MemberLedger::kRefusalCode);
  std::unique_ptr<RawPeer> script = linkOf(imseed::kZhang);
  // A group of three: 张伟's, with 李娜 and 王芳.
  const QJsonObject made = script->request({{"op", "groupCreate"}, {"opId", "ledger-group"}, {"title", "三人群"},
                                            {"members", QJsonArray{"1002417", "10025839"}}});
  ASSERT_TRUE(made.value("ok").toBool()) << made.value("code").toString().toStdString();
  const QString group = made.value("group").toObject().value("groupId").toString();
  int n = 0;
  const auto id = [&n](const char *kind) { return QStringLiteral("%1-%2").arg(QLatin1String(kind)).arg(++n); };
  // The window passes: everyone's count starts again.
  const auto windowPasses = [&] {
    clock->advance(2 * MemberLedger::bounds().windowSeconds);
    return true;
  };
  // Frames of the kind queued for a member whose `key` names `value` (or a
  // group of that id).
  const auto framesAbout = [&](const imseed::Member &m, const QStringList &ops, const QString &key, const QString &value) {
    int count = 0;
    for (const ImHubStore::Queued &q : hubStore().queued(m.cruID))
      count += ops.contains(q.frame.value("op").toString()) &&
               (q.frame.value(key).toString() == value || q.frame.value(key).toObject().value("groupId") == value);
    return count;
  };
  const QStringList groupOps{"groupJoined", "groupUpdated", "groupLeft"};
  std::map<QString, int> queuedAtStart;  // by member, when the row began
  const auto queuedSince = [&](const QString &m) { return hubStore().queuedCount(m) - queuedAtStart[m]; };
  QStringList taken;  // what the row stored: ids, or paths served
  const auto allServed = [&] {
    return std::all_of(taken.begin(), taken.end(), [](const QString &p) { return served(p) == 200; });
  };
  const auto allOnDisk = [&] {
    return std::all_of(taken.begin(), taken.end(), [](const QString &p) { return QFile::exists(p); });
  };
  const auto deleted = [&](const char *path, httplib::Params form) {
    return post(Standin::apiPrefix(), path, form, token).value("Result").toInt() == 1;
  };
  QStringList records;  // ids of the posts, notices and drafts the rows made
  const auto textTo = [&](const char *kind, const QString &to, qint64 bytes, int chatType = 0) {
    const QString messageId = id(kind);
    const LedgerTry t = answered(script->request(text(messageId, to, bytes, chatType)));
    if (t.taken) taken << messageId;
    return t;
  };

  struct Row {
    const char *path;
    std::function<void(MemberLedger::Bounds &)> bound;
    std::function<LedgerTry()> storeOne;
    QString refusal;
    std::function<bool()> keptAll;
    // Room made; none where what was stored is kept for good.
    std::function<bool()> makeRoom;
  };
  const Row rows[] = {
      {"texts queued for one member", [](MemberLedger::Bounds &b) { b.pairBytes = 64 * kLedgerKB; },
       [&] { return textTo("pair", liu, 8 * kLedgerKB); }, code, [&] { return queuedSince(liu) == taken.size(); },
       [&] { return takeQueue(imseed::kLiu).size() >= taken.size(); }},
      {"texts queued for anyone", [](MemberLedger::Bounds &b) { b.heldBytes = heldRoom(192 * kLedgerKB); },
       [&] { return textTo("held", liu, 32 * kLedgerKB); }, code, [&] { return queuedSince(liu) == taken.size(); },
       [&] { return takeQueue(imseed::kLiu).size() >= taken.size(); }},
      {"texts to himself", [](MemberLedger::Bounds &b) { b.heldBytes = heldRoom(192 * kLedgerKB); },
       [&] { return textTo("self", zhang, 32 * kLedgerKB); }, code, [&] { return queuedSince(zhang) == taken.size(); },
       [&] {
         script.reset();
         const bool took = takeQueue(imseed::kZhang).size() >= taken.size();
         script = linkOf(imseed::kZhang);
         return took;
       }},
      {"group messages, stored once", [](MemberLedger::Bounds &b) { b.heldBytes = heldRoom(192 * kLedgerKB); },
       [&] {
         const qint64 before = hubStore().heldBy(zhang).bytes;
         const LedgerTry t = textTo("group", group, 32 * kLedgerKB, 1);
         // Its two members' rows name one copy.
         if (t.taken) EXPECT_LT(hubStore().heldBy(zhang).bytes - before, 40 * kLedgerKB);
         return t;
       },
       code, [&] { return queuedSince(imseed::kWang.cruID) == taken.size(); },
       // Its copy goes once both members took it (王芳 took his above).
       [&] {
         takeQueue(imseed::kLi);
         takeQueue(imseed::kWang);
         return hubStore().queuedCount(imseed::kLi.cruID) == 0 && hubStore().queuedCount(imseed::kWang.cruID) == 0;
       }},
      {"group changes", [](MemberLedger::Bounds &b) { b.windowCount = 8; },
       [&] {
         return answered(script->request(
             {{"op", "groupRename"}, {"opId", id("rename")}, {"groupId", group}, {"title", QStringLiteral("群%1").arg(n)}}));
       },
       code,
       // Each member holds one frame of the group: the latest.
       [&] {
         return framesAbout(imseed::kLi, groupOps, "group", group) == 1 &&
                framesAbout(imseed::kWang, groupOps, "group", group) == 1;
       },
       windowPasses},
      {"contact requests", [](MemberLedger::Bounds &b) { b.windowCount = 8; },
       [&] {
         return answered(
             script->request({{"op", "contactRequest"}, {"opId", id("request")}, {"account", liu}, {"message", "你好"}}));
       },
       code, [&] { return framesAbout(imseed::kLiu, {"contactRequest"}, "from", zhang) == 1; }, windowPasses},
      {"attachments messages name", [](MemberLedger::Bounds &b) { b.heldBytes = heldRoom(256 * kLedgerKB); },
       [&] {
         const auto [status, name] = attach(*script, QByteArray(64 * kLedgerKB, 'f'));
         if (status != 200) return LedgerTry{false, name};
         const LedgerTry t = answered(script->request(fileMessage(id("file"), liu, 6, name)));
         // Refused, it stays his unnamed upload for a later try.
         EXPECT_EQ(served(attachmentPath(name)), 200);
         if (t.taken) taken << attachmentPath(name);
         return t;
       },
       code, allServed, nullptr},
      {"attachment uploads", [](MemberLedger::Bounds &b) { b.windowBytes = 384 * kLedgerKB; },
       [&] {
         const auto [status, name] = attach(*script, QByteArray(64 * kLedgerKB, 'u'));
         if (status == 200) taken << attachmentPath(name);
         return LedgerTry{status == 200, status == 429 ? name : QString::number(status)};
       },
       code, allServed, windowPasses},
      {"picture uploads", [](MemberLedger::Bounds &b) { b.windowBytes = 384 * kLedgerKB; },
       [&] {
         const QJsonObject answer = post(Standin::imagePrefix(), "home/Upload", {{"imgs", noise(200)}, {"type", "7"}}, token);
         if (answer.value("Result").toInt() == 1) taken << uploadPath(answer.value("path").toString().section(',', 0, 0));
         return result(answer);
       },
       refusal, allServed, windowPasses},
      {"status posts' pictures", [](MemberLedger::Bounds &b) { b.heldBytes = heldRoom(384 * kLedgerKB); },
       [&] {
         const QJsonObject answer = post(Standin::apiPrefix(), "API/AddSincerityring2",
                                         {{"fbz_ID", imseed::kZhang.cruID}, {"Content", "今天天气不错呀"},
                                          {"Imgs", noise(200) + "," + noise(200)}, {"qxState", "1"}, {"Point", ""}},
                                         token);
         if (answer.value("Result").toInt() == 1) {
           records << QString::number(answer.value("Data").toInteger());
           taken << QDir(statuspoststore::pictureDir(*standin)).filePath(records.last() + "_1_da.jpg");
         }
         return result(answer);
       },
       refusal, allOnDisk, [&] { return deleted("API/DeleteSincerityRing", {{"ID", records.takeLast().toStdString()}}); }},
      {"circle posts' pictures", [](MemberLedger::Bounds &b) { b.heldBytes = heldRoom(384 * kLedgerKB); },
       [&] {
         const QJsonObject answer = post(Standin::apiPrefix(), "API/AddSincerityring1",
                                         {{"fbz_ID", imseed::kZhang.cruID}, {"Content", "正文"}, {"Title", "标题"},
                                          {"Imgs", noise(200) + "," + noise(200)}, {"yl2", "302"}},
                                         token);
         if (answer.value("Result").toInt() == 1) {
           records << QString::number(answer.value("Tag").toInteger());
           taken << QDir(circlekit::pictureDir(standin->store())).filePath(records.last() + "_1.jpg");
         }
         return result(answer);
       },
       refusal, allOnDisk, [&] { return deleted("API/DeleteSincerityRing", {{"ID", records.takeLast().toStdString()}}); }},
      {"circle notices' pictures", [](MemberLedger::Bounds &b) { b.heldBytes = heldRoom(192 * kLedgerKB); },
       [&] {
         const QJsonObject answer = post(Standin::apiPrefix(), "API/MyCircleNoticeAdd",
                                         {{"PublisherCRUID", imseed::kZhang.cruID}, {"cID", "302"}, {"Title", "公告"},
                                          {"Content", "内容"}, {"tType", "1"}, {"yl1", noise(200)}},
                                         token);
         if (answer.value("Result").toInt() == 1) {
           const QJsonArray notices = circlekit::circleById(standin->store(), "302").value("notices").toArray();
           records << notices.first().toObject().value("ID").toVariant().toString();
           taken << QDir(circlekit::pictureDir(standin->store())).filePath("n" + records.last() + "_0.jpg");
         }
         return result(answer);
       },
       refusal, allOnDisk, [&] { return deleted("API/MyCircleNoticeDelete", {{"id", records.takeLast().toStdString()}}); }},
      {"letters' pictures", [](MemberLedger::Bounds &b) { b.heldBytes = heldRoom(192 * kLedgerKB); },
       [&] {
         const QString picture = uploaded(imseed::kZhang);
         const QJsonObject answer =
             post(Standin::apiPrefix(), "api/ViewData/c_CorrespondenceAction",
                  {{"AddresseeCRUID", imseed::kLi.cruID}, {"AddresseeName", "李娜"}, {"AddresseePhone", "13912345672"},
                   {"CRUID", imseed::kZhang.cruID}, {"ID", ""}, {"Image", picture.toStdString()}, {"Title", "问候"},
                   {"actionType", "1"}, {"content", ledgerLetterBody("见字如面。")}, {"Coding", kLedgerCoding},
                   {"k", "3"}, {"tType", "5"}, {"sendTime", ""}, {"SignatureTime", "2026-12-14"}},
                  token);
         // Refused, the picture stays his upload for the next try.
         EXPECT_EQ(served(uploadPath(picture)), 200);
         if (answer.value("Result").toInt() == 1) {
           records << QString::number(answer.value("Tag").toInteger());
           taken << uploadPath(picture);
         }
         return result(answer);
       },
       refusal, allServed,
       [&] { return deleted("api/ViewData/c_CorrespondenceAction", {{"actionType", "3"}, {"k_", "3"}, {"ID", records.takeLast().toStdString()}}); }},
      {"supply posts' pictures", [](MemberLedger::Bounds &b) { b.heldBytes = heldRoom(192 * kLedgerKB); },
       [&] {
         const QString picture = uploaded(imseed::kZhang);
         const QJsonObject answer = post(
             Standin::apiPrefix(), "api/ViewData/SupplyDemand_Add",
             {{"CRUID", imseed::kZhang.cruID}, {"yl2", "13912345678"}, {"Title", "供应红茶"}, {"sy_dq", "杭州市"},
              {"yl1", "2"}, {"yl3", "张伟"}, {"yl5", "5"}, {"Content", "正山小种，欢迎联系。"},
              {"dataPublishPoint", "120.500000,30.250000"}, {"lng", "120.500000"}, {"lat", "30.250000"},
              {"keyword", "红茶"}, {"dataSource", "IOS"}, {"Img", picture.toStdString() + ","}, {"yl7", "0"},
              {"dataPublishAddress", "西湖区文三路"}},
             token);
         EXPECT_EQ(served(uploadPath(picture)), 200);
         if (answer.value("Result").toInt() == 1) taken << uploadPath(picture);
         return result(answer);
       },
       refusal, allServed, nullptr},
      {"avatars", [](MemberLedger::Bounds &b) { b.windowCount = 8; },
       [&] {
         return result(post(Standin::apiPrefix(), "mobile/Home/UpdateUser",
                            {{"user", imseed::kZhang.cruID}, {"base64", noise(60)}}, token));
       },
       refusal, [] { return true; }, windowPasses},
      {"group pictures", [](MemberLedger::Bounds &b) { b.windowCount = 8; },
       [&] {
         return result(post(Standin::apiPrefix(), "API/SettingQunHeaderImg",
                            {{"qunId", "1445330000001"}, {"base64", noise(60)}}, token));
       },
       refusal, [] { return true; }, windowPasses},
      {"circle pictures", [](MemberLedger::Bounds &b) { b.windowCount = 8; },
       [&] {
         return result(post(Standin::apiPrefix(), "API/UpdateMyCircle",
                            {{"cruid", imseed::kZhang.cruID}, {"ID", "302"}, {"qName", "北京创业交流"}, {"bq", ""},
                             {"remark", ""}, {"HeaderImg", noise(60)}},
                            token));
       },
       refusal, [] { return true; }, windowPasses},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.path);
    MemberLedger::setBounds({});
    windowPasses();
    taken.clear();
    for (const QString &m : {zhang, liu, QString::fromLatin1(imseed::kWang.cruID)}) queuedAtStart[m] = hubStore().queuedCount(m);
    MemberLedger::Bounds b;
    row.bound(b);
    MemberLedger::setBounds(b);
    int stored = 0;
    LedgerTry last;
    for (int i = 0; i < 40 && (last = row.storeOne()).taken; ++i) ++stored;
    ASSERT_FALSE(last.taken) << "never refused";
    EXPECT_GE(stored, 1) << "up to its bound the work goes on";
    EXPECT_EQ(last.refusal, row.refusal);
    // Refused again, and what it stored before stays.
    EXPECT_EQ(row.storeOne().refusal, row.refusal);
    EXPECT_TRUE(row.keptAll()) << "what was stored before the bound";
    othersGoThrough(row.path);
    if (!row.makeRoom) continue;
    ASSERT_TRUE(row.makeRoom());
    EXPECT_TRUE(row.storeOne().taken) << "once room is made";
  }
}

}  // namespace

namespace {

// The app's side of a refusal: 张伟's text to 刘洋, beyond what he may queue
// for him, is marked failed and told as refused with the host's words; his
// text to 李娜 goes.
TEST_F(ImStorageLedger, TheAppMarksAMessageRefusedForItsSendersBoundsFailed) {
  MemberLedger::Bounds b;
  b.pairBytes = hubStore().pairOf(imseed::kZhang.cruID, imseed::kLiu.cruID).bytes + 4 * kLedgerKB;
  MemberLedger::setBounds(b);
  ImEventLog *log = nullptr;
  ImClient &zhang = signedIn(imseed::kZhang, &log);
  const ImMessagePtr refused =
      sendAndWait(zhang, imseed::kLiu.cruID, ImMessageBody::createWith(ImTextContent::create(QString(8 * 1024, QLatin1Char('t')))));
  EXPECT_EQ(refused->sendPhase(), ImSendState::Failed);
  ASSERT_TRUE(waitFor([&] { return log->has("refused:" + refused->msgId() + ":" + QString::number(ImError::OverQuota)); }))
      << log->events.join(' ').toStdString();
  EXPECT_EQ(ImError::fromServerCode(MemberLedger::kRefusalCode).description(), QString::fromUtf8(MemberLedger::kRefusal));
  const ImMessagePtr taken = sendAndWait(zhang, imseed::kLi.cruID, ImMessageBody::createWith(ImTextContent::create("在吗")));
  EXPECT_EQ(taken->sendPhase(), ImSendState::Delivered);
}

// A picture refused beyond the bounds leaves its uploads unnamed, and an hour
// later they are swept: sent again then (a tap on its mark), it uploads them
// anew and goes, instead of naming files the host no longer has.
TEST_F(ImStorageLedger, APictureRefusedBeyondTheBoundsGoesWhenSentAgainAfterItsUploadsWereSwept) {
  ImClient &zhang = signedIn(imseed::kZhang);
  MemberLedger::Bounds b;
  b.pairBytes = hubStore().pairOf(imseed::kZhang.cruID, imseed::kLiu.cruID).bytes;
  MemberLedger::setBounds(b);
  QImage picture(160, 120, QImage::Format_RGB32);
  picture.fill(QColor(40, 120, 200));
  const ImMessagePtr m =
      sendAndWait(zhang, imseed::kLiu.cruID, ImMessageBody::createWithImage(ImImageContent::fromImage(picture, "image")));
  ASSERT_EQ(m->sendPhase(), ImSendState::Failed);
  const QString uploaded = m->firstBody().remoteUrl;
  ASSERT_FALSE(uploaded.isEmpty()) << "refused at the message, its uploads taken";

  MemberLedger::setBounds({});
  clock->advance(2 * unnameduploads::kKeepSeconds);
  unnameduploads::sweep(standin->store());
  ASSERT_FALSE(QFile::exists(QDir(standin->hub().fileDirectory()).filePath(QUrl(uploaded).fileName())));
  ASSERT_TRUE(waitFor([&] { return zhang.chatService().state() == ImChatService::State::LoggedIn; }));
  std::optional<ImError> outcome;
  zhang.chatService().resendMessageAsync(m, {}, [&](const ImMessagePtr &, const ImError &e) { outcome = e; });
  ASSERT_TRUE(waitFor([&] { return outcome.has_value(); })) << "the resend answered";
  EXPECT_FALSE(outcome->isError()) << outcome->description().toStdString();
  EXPECT_EQ(m->sendPhase(), ImSendState::Delivered);
  EXPECT_NE(m->firstBody().remoteUrl.toStdString(), uploaded.toStdString()) << "uploaded anew";
}

}  // namespace
