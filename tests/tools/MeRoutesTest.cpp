// The "me" tab's routes act only for the member of the session token: the
// signature, the feedback box, both avatar paths and the friends' pictures
// of the older personal page, with what each refuses.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include "MeRoutes.h"
#include "SignedInRoutes.h"
#include "StandinStore.h"
#include "StatusPostStore.h"

// Adds a shortcut to the signed-in fixture for reading a member's stored record. It asks the store
// again on each call, so a test can compare the state before and after a request.
class MeRoutesTest : public SignedInRoutes {
 protected:
  QJsonObject record(const char *cruID) { return MeRoutes::recordOf(host->store(), QString::fromLatin1(cruID)); }
};

TEST_F(MeRoutesTest, TheSignatureChangesOnlyTheSessionsOwnRecord) {
  // `zhangToken` chooses between the session's token and an empty one. `stored` matters only when
  // `result` is 1, because a refused request must leave the record as it was.
  struct Case {
    const char *name;
    std::string path;
    httplib::Params form;
    bool zhangToken;
    int result;
    QString stored;
  };
  const std::string emoji34 = std::string(32, 'a') + "\xF0\x9F\x98\x80";  // 32 + a pair = 34 units
  // The limit is 34 UTF-16 units, not bytes: the emoji text is 36 bytes in UTF-8 yet passes, while
  // 35 plain letters fail. An empty signature is refused but one of blanks is stored unchanged.
  // The paths appear with and without a leading slash.
  const Case cases[] = {
      {"no session", "API/UpdateUser_qm", {{"cruid", kZhang}, {"qm", "x"}}, false, -44, QString()},
      {"another member", "API/UpdateUser_qm", {{"cruid", kLi}, {"qm", "x"}}, true, -1, QString()},
      {"empty", "API/UpdateUser_qm", {{"cruid", kZhang}, {"qm", ""}}, true, -1, QString()},
      {"35 units", "API/UpdateUser_qm", {{"cruid", kZhang}, {"qm", std::string(35, 'b')}}, true, -1, QString()},
      {"34 units with a pair", "/API/UpdateUser_qm", {{"cruid", kZhang}, {"qm", emoji34}}, true, 1,
       QString::fromStdString(emoji34)},
      {"blanks", "/API/UpdateUser_qm", {{"cruid", kZhang}, {"qm", "   "}}, true, 1, QStringLiteral("   ")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Taken anew for every case, so the comparison holds whatever an earlier accepted case has
    // stored.
    const QJsonObject before = record(kZhang);
    const QJsonObject answer = post(c.path, c.form, c.zhangToken ? zhangToken : std::string());
    EXPECT_EQ(answer.value("Result").toInt(), c.result);
    if (c.result == 1) EXPECT_EQ(record(kZhang).value("qm").toString(), c.stored);
    else EXPECT_EQ(record(kZhang), before);
    // Checked after accepted requests too, so a write that lands on the wrong member is caught.
    EXPECT_FALSE(record(kLi).contains("qm"));
  }
}

TEST_F(MeRoutesTest, FeedbackIsKeptForTheSessionsMemberOnly) {
  // A valid session that names another member gets -1, while a request without a session gets -44.
  EXPECT_EQ(post("/api/ViewData/Feedback_collection", {{"cruid", kLi}, {"content", "x"}, {"name", "z"}}, zhangToken)
                .value("Result")
                .toInt(),
            -1);
  EXPECT_EQ(post("/api/ViewData/Feedback_collection", {{"cruid", kZhang}, {"content", "x"}}, "").value("Result").toInt(),
            -44);
  // One character over the limit of 500 given in the message.
  const QJsonObject tooLong =
      post("/api/ViewData/Feedback_collection", {{"cruid", kZhang}, {"content", std::string(501, 'c')}}, zhangToken);
  EXPECT_EQ(tooLong.value("Result").toInt(), -1);
  EXPECT_EQ(tooLong.value("Message").toString(), "意见最多500字");
  const QJsonObject blank = post("/api/ViewData/Feedback_collection", {{"cruid", kZhang}, {"content", "  "}}, zhangToken);
  EXPECT_EQ(blank.value("Result").toInt(), -1);
  EXPECT_EQ(blank.value("Message").toString(), "意见内容不能为空");
  // Has to run before the accepted request below. It shows that none of the four refusals left an
  // entry behind.
  EXPECT_TRUE(host->store().document("feedback").isEmpty());
  const QJsonObject ok =
      post("/api/ViewData/Feedback_collection", {{"cruid", kZhang}, {"content", "好用"}, {"name", "张伟"}}, zhangToken);
  EXPECT_EQ(ok.value("Result").toInt(), 1);
  // The feedback document maps a cruID to an array of entries.
  const QJsonArray kept = host->store().document("feedback").value(kZhang).toArray();
  ASSERT_EQ(kept.size(), 1);
  EXPECT_EQ(kept[0].toObject().value("content").toString(), "好用");
}

namespace {
// Makes a one-colour PNG of the given size as Base64 text. The tests pick 300 by 200 so that the
// size can be recognised when the stored picture is read back.
std::string mePngBase64(int w, int h) {
  QImage picture(w, h, QImage::Format_RGB32);
  picture.fill(Qt::darkCyan);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "PNG");
  // Lines of 64 characters, as the app sends them.
  QByteArray b64 = png.toBase64(), out;
  // The last line may be shorter and also ends in a line break: 100 characters become lines of 64
  // and 36. The host therefore has to accept breaks inside the Base64.
  for (qsizetype i = 0; i < b64.size(); i += 64) out += b64.mid(i, 64) + "\r\n";
  return out.toStdString();
}
}  // namespace

TEST_F(MeRoutesTest, BothAvatarPathsStoreAPictureForTheSessionsMemberOnly) {
  // The "me" tab's path names the member by SUID, not cruID, so the record needs a known one
  // before the cases below can match or miss it.
  MeRoutes::updateRecord(host->store(), kZhang, [](QJsonObject &r) { r.insert("SUID", "8801"); });
  const std::string png = mePngBase64(300, 200);
  struct Case {
    const char *name;
    std::string path;
    httplib::Params form;
    bool zhangToken;
    int result;
  };
  // The session is checked first here (-44), then whose avatar it is (-1). Text that is no picture
  // and text that is not Base64 both end in -10.
  const Case cases[] = {
      {"older page, no session", "mobile/Home/UpdateUser", {{"user", kZhang}, {"base64", png}}, false, -44},
      {"older page, another member", "mobile/Home/UpdateUser", {{"user", kLi}, {"base64", png}}, true, -1},
      {"older page, no picture", "mobile/Home/UpdateUser", {{"user", kZhang}, {"base64", "bm90IGEgcG5n"}}, true, -10},
      {"older page, not Base64", "mobile/Home/UpdateUser", {{"user", kZhang}, {"base64", "%%%"}}, true, -10},
      {"me tab, another SUID", "/api/ViewData/UpdateUser", {{"SUID", "9999"}, {"base64", png}}, true, -1},
      {"me tab, no picture", "/api/ViewData/UpdateUser", {{"SUID", "8801"}, {"base64", "bm90IGEgcG5n"}}, true, -10},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(post(c.path, c.form, c.zhangToken ? zhangToken : std::string()).value("Result").toInt(), c.result);
    // The refusals run before any upload succeeds, so yl2 must still be absent. Moving the
    // accepted uploads above this loop would break the check.
    EXPECT_FALSE(record(kZhang).contains("yl2"));
    EXPECT_FALSE(record(kLi).contains("yl2"));
  }
  // The form carries both `user` and `SUID`, so one request suits either path. Whichever is used,
  // the files are named after the cruID, with yl2 for the normal picture and _yl2 for the big one.
  for (const std::string path : {"mobile/Home/UpdateUser", "/api/ViewData/UpdateUser", "api/ViewData/UpdateUser"}) {
    SCOPED_TRACE(path);
    const QJsonObject answer =
        post(path, {{"user", kZhang}, {"SUID", "8801"}, {"base64", png}}, zhangToken);
    ASSERT_EQ(answer.value("Result").toInt(), 1);
    EXPECT_EQ(answer.value("Data").toObject().value("filePath").toString(), "Upload/Avatar/100231.jpg");
    EXPECT_EQ(record(kZhang).value("yl2").toString(), "Upload/Avatar/100231.jpg");
    EXPECT_EQ(record(kZhang).value("_yl2").toString(), "Upload/Avatar/100231_big.jpg");
    // Fetches the file over HTTP, which shows that the stored path is really served and that the
    // big picture keeps its 300 by 200 size.
    httplib::Result big = client().Get(Standin::apiPrefix() + "Upload/Avatar/100231_big.jpg");
    ASSERT_TRUE(big);
    EXPECT_EQ(QImage::fromData(QByteArray::fromStdString(big->body)).size(), QSize(300, 200));
  }
  EXPECT_FALSE(record(kLi).contains("yl2"));
}

TEST_F(MeRoutesTest, FriendsPicturesAreThePostsWithPicturesOfTheNamedMembersTheSessionMaySee) {
  // The seed posts: 张伟's friends 李娜 (1002417) and 王芳 (10025839); 刘洋
  // (100264) is no friend of his and keeps one post to his own friends.
  const auto ids = [](const QJsonObject &answer) {
    EXPECT_EQ(answer.value("Result").toInt(), 1);
    EXPECT_TRUE(answer.value("Data").isString()) << "Data travels as JSON text";
    QStringList out;
    for (const QJsonValue &v : QJsonDocument::fromJson(answer.value("Data").toString().toUtf8()).array()) {
      EXPECT_FALSE(v.toObject().value("Imgs").toString().isEmpty());
      // The field must not leave the host in a reply.
      EXPECT_FALSE(v.toObject().contains("bf_CRUIDs"));
      // Going through QVariant reads the ID whether it is sent as a number or as text.
      out << v.toObject().value("ID").toVariant().toString();
    }
    return out;
  };
  // `ids` lists whose posts are wanted and `id` is the member asking, which has to match the
  // session. 100264 is included although he is no friend.
  const httplib::Params friends{{"ids", "1002417,10025839,100264"}, {"id", kZhang}, {"PageIndex", "1"}};
  // The lists are compared in order. Three of the five posts are 王芳's, as the next check shows,
  // and 李娜 has one, so the fifth is 刘洋's: not being a friend hides his restricted post, not his
  // public one.
  EXPECT_EQ(ids(post("API/GetPYQ_Imgs", friends, zhangToken)),
            (QStringList{"50002", "50007", "50008", "50011", "50012"}))
      << "no post without pictures, none for the author alone or for friends he is not";
  EXPECT_EQ(ids(post("API/GetPYQ_Imgs", {{"ids", "10025839"}, {"id", kZhang}, {"PageIndex", "1"}}, zhangToken)),
            (QStringList{"50002", "50007", "50012"}));
  // An empty id list is a valid question with an empty answer, as is a page past the end; `ids`
  // still expects Result 1 for both.
  EXPECT_TRUE(ids(post("API/GetPYQ_Imgs", {{"ids", ""}, {"id", kZhang}, {"PageIndex", "1"}}, zhangToken)).isEmpty());
  EXPECT_TRUE(ids(post("API/GetPYQ_Imgs", {{"ids", "10025839"}, {"id", kZhang}, {"PageIndex", "2"}}, zhangToken)).isEmpty());
  // Only for the session's own member.
  EXPECT_EQ(post("API/GetPYQ_Imgs", friends, "").value("Result").toInt(), -44);
  EXPECT_EQ(post("API/GetPYQ_Imgs", {{"ids", "10025839"}, {"id", kLi}, {"PageIndex", "1"}}, zhangToken)
                .value("Result")
                .toInt(),
            -1);
}

TEST_F(MeRoutesTest, FriendsPicturesComeTenAPageAndALongIdListIsRead) {
  for (int i = 0; i < 12; ++i)
    statuspoststore::addPost(*host, QJsonObject{{"fbz_ID", kLi}, {"qxState", 1}, {"Imgs", "Upload/Moments/x.jpg#1#1,"}},
                             {});
  // Some thousand contacts: far past the HTTP library's own form limit.
  QStringList many;
  // With their commas these ids make about 24,000 characters before form encoding.
  for (int i = 0; i < 3000; ++i) many << QString::number(2000000 + i);
  // 李娜 comes last on purpose: if the list were cut short anywhere, her posts would be missing and
  // the counts below would drop to 0.
  many << QString::fromLatin1(kLi);
  const auto count = [&](const char *page) {
    const QJsonObject answer =
        post("API/GetPYQ_Imgs", {{"ids", many.join(QLatin1Char(',')).toStdString()}, {"id", kZhang}, {"PageIndex", page}}, zhangToken);
    EXPECT_EQ(answer.value("Result").toInt(), 1);
    return QJsonDocument::fromJson(answer.value("Data").toString().toUtf8()).array().size();
  };
  // Twelve added posts and one from the seed make 13, so the pages hold 10, 3 and 0.
  EXPECT_EQ(count("1"), 10);
  EXPECT_EQ(count("2"), 12 + 1 - 10) << "the seed's one public 李娜 post with pictures follows";
  EXPECT_EQ(count("3"), 0);
}
