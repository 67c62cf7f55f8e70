// The stand-in's circle writing routes: a post with its pictures goes into a
// circle only from one of its members acting for himself, a notice only
// from its creator or managers, a circle is made for a group the member owns
// with the host's limits, and changed by its creator or managers only.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <httplib.h>

#include "CircleKit.h"
#include "ImHub.h"
#include "ImSeedSession.h"
#include "SeedData.h"
#include "StandinStore.h"
#include "StandinSuite.h"

namespace {
// A picture whose pixels all differ, so a lossy copy is told apart.
QImage circlePublishPicture(int w, int h, int seed) {
  // RGB32 has no alpha channel, so the opaque qRgb values survive a round trip through PNG and a
  // decoded copy can be compared with the source by ==.
  QImage img(w, h, QImage::Format_RGB32);
  quint32 s = quint32(seed);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The unsigned product wraps modulo 2^32, so a seed gives the same pixels on every run. The
      // colour comes from the upper three bytes of s, because the low bits of such a generator
      // repeat after a few steps.
      s = s * 1664525u + 1013904223u;
      img.setPixel(x, y, qRgb(int(s >> 24), int((s >> 16) & 0xff), int((s >> 8) & 0xff)));
    }
  return img;
}

// Base64 PNG in lines of 64 joined by CRLF, as the app writes a picture field.
std::string circlePublishField(const QList<QImage> &pictures) {
  // The pictures are encoded in list order and end up in one string, so the field holds as many
  // entries as the list. An empty list gives an empty string.
  QByteArray out;
  for (const QImage &img : pictures) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    QByteArray text = png.toBase64();
    // The step is 66 because each insert adds two characters to the 64 that follow. A text of 150
    // characters is broken at 64 and 130 and leaves lines of 64, 64 and 22. A text of exactly 64
    // gets no break, and no text ends in one.
    for (qsizetype at = 64; at < text.size(); at += 66) text.insert(at, "\r\n");
    // The comma goes before every picture but the first. The base64 alphabet has no comma, so
    // splitting on it cannot cut into a picture.
    if (!out.isEmpty()) out += ',';
    out += text;
  }
  return out.toStdString();
}
}  // namespace

// The tests write through the HTTP routes and then read the result back, partly through other
// routes and partly straight from the host's store with circlekit. That way a route that answers
// well but saves nothing is noticed.
class CirclePublishRoutesTest : public StandinSuite {
 protected:
  // A failed connection gives an empty object, whose "Result" reads as 0, the same number as a
  // plain refusal. The expectation on status 200 keeps the two apart, so a caller expecting 0
  // still fails when the host did not answer.
  QJsonObject post(const std::string &path, const httplib::Params &form, const QString &token) {
    httplib::Client http("127.0.0.1", standin->httpPort());
    httplib::Headers headers;
    // An empty token sends no header at all instead of a blank one; the "no session" case depends
    // on this.
    if (!token.isEmpty()) headers.emplace("token", token.toStdString());
    // The path is joined to the prefix as given, so "API/..." and "/API/..." reach the host as two
    // spellings. The tests use both.
    const auto res = http.Post(Standin::apiPrefix() + path, headers, form);
    EXPECT_TRUE(res && res->status == 200) << path;
    return res ? QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object() : QJsonObject();
  }
  // A post's picture, as a member who may read the circle's posts asks for it.
  QImage fetch(const QString &path, const QString &token) {
    httplib::Client http("127.0.0.1", standin->httpPort());
    const auto res = http.Get(Standin::apiPrefix() + path.toStdString(), {{"token", token.toStdString()}});
    // Any failure gives a null image. Its size is 0 by 0 and it equals no real picture, so the
    // callers' comparisons fail without a check of their own.
    return res && res->status == 200 ? QImage::fromData(QByteArray::fromStdString(res->body)) : QImage();
  }
  QString token(const imseed::Member &m) { return imseed::apiToken(standin->httpPort(), m); }
  QString makeGroup(const QString &owner, const QString &title, const QStringList &members = {}) {
    // The group is made directly in the hub, not over HTTP, so a circle test depends on no group
    // route. A refusal is reported here, but the test goes on with whatever id came back.
    const ImHub::GroupOutcome made = standin->hub().createGroup(owner, title, members, 500, false);
    EXPECT_TRUE(made.refused.isEmpty());
    return made.group.groupId;
  }
  httplib::Params postForm(const std::string &member, const std::string &circle, const std::string &imgs) {
    // The name is the same for every member passed in. The cases therefore differ only in member,
    // circle (sent as yl2) and pictures, and a different result must come from one of these three.
    return {{"fbz_ID", member}, {"fbz_Name", "张伟"}, {"Content", "正文"},  {"tType", "1"},   {"Imgs", imgs},
            {"Point", ""},      {"Addresss", "北京市北京市朝阳区"},  {"qxState", "5"}, {"Title", "标题"},
            {"yl2", circle},    {"yl3", "北京创业交流"}, {"yl1", "2"}};
  }
  httplib::Params circleForm(const std::string &member, const std::string &name, const QString &group,
                             const std::string &invitees = "", const std::string &head = "") {
    // The group to turn into a circle travels in yl6 and the invited members in yl3. With the
    // defaults the request has no invitees and no avatar.
    return {{"qName", name}, {"Code", "C1"},  {"cruid", member}, {"yl3", invitees},       {"yl6", group.toStdString()},
            {"bq", "a,b"},   {"remark", "介绍"}, {"HeaderImg", head}, {"yl2", "北京市,北京市"}};
  }
};

TEST_F(CirclePublishRoutesTest, APostKeepsItsPicturesAndTakesANewIdOnlyFromAMemberActingForHimself) {
  const QString zhang = token(imseed::kZhang), liu = token(imseed::kLiu);
  // The two pictures differ in size and neither is square, so swapped pictures or a swapped width
  // and height would show up in the checks below.
  const QList<QImage> two{circlePublishPicture(64, 40, 1), circlePublishPicture(30, 50, 2)};
  const QJsonObject accepted = post("API/AddSincerityring1", postForm("100231", "302", circlePublishField(two)), zhang);
  ASSERT_EQ(accepted.value("Result").toInt(), 1);
  const qint64 id = accepted.value("Tag").toInteger();
  // A reply without a numeric "Tag" reads as 0 and fails here too.
  EXPECT_GT(id, 3203) << "above every stored post";

  // The newest post is expected at the front of the stored array, ahead of the seeded ones.
  const QJsonObject stored = circlekit::circleById(standin->store(), "302").value("posts").toArray().first().toObject();
  EXPECT_EQ(stored.value("ID").toInteger(), id);
  EXPECT_EQ(stored.value("fbz_ID").toString(), "100231");
  // Each stored entry has the form path#width#height, in the order sent, so the first one here
  // must end in #64#40 and the second in #30#50.
  const QStringList entries = stored.value("Imgs").toString().split(',', Qt::SkipEmptyParts);
  ASSERT_EQ(entries.size(), 2);
  for (int i = 0; i < 2; ++i) {
    const QStringList parts = entries[i].split('#');
    ASSERT_EQ(parts.size(), 3);
    EXPECT_EQ(parts[1].toInt(), two[i].width());
    EXPECT_EQ(parts[2].toInt(), two[i].height());
    // Only the size is compared for post pictures; the avatar test further down compares the
    // pixels.
    EXPECT_EQ(fetch(parts[0], zhang).size(), two[i].size()) << "served under its path";
  }
  // A second post takes the next id.
  const QJsonObject next = post("/API/AddSincerityring1", postForm("100231", "302", circlePublishField({two[0]})), zhang);
  // Ids run on without a gap: if the first post got 3204, this one must get 3205.
  EXPECT_EQ(next.value("Tag").toInteger(), id + 1);

  struct Case {
    const char *name;
    httplib::Params form;
    QString token;
    int result;
  };
  // A result of -44 means the token does not stand for the member named in the form, or there is
  // no token. A result of 0 means the member is who he says, but the circle or the picture rules
  // the post out.
  const Case refused[] = {
      {"no session", postForm("100231", "302", circlePublishField(two)), QString(), -44},
      {"another member's id", postForm("10025839", "301", circlePublishField(two)), zhang, -44},
      {"not a member of the circle", postForm("100264", "302", circlePublishField(two)), liu, 0},
      {"no such circle", postForm("100231", "999", circlePublishField(two)), zhang, 0},
      {"a picture that is no PNG", postForm("100231", "302", "bm90IGEgcGljdHVyZQ=="), zhang, 0},
  };
  // Counted after the two accepted posts, so the comparison after the loop shows that no refused
  // request left a post in circle 302.
  const qsizetype before = circlekit::circleById(standin->store(), "302").value("posts").toArray().size();
  for (const Case &c : refused)
    EXPECT_EQ(post("API/AddSincerityring1", c.form, c.token).value("Result").toInt(), c.result) << c.name;
  EXPECT_EQ(circlekit::circleById(standin->store(), "302").value("posts").toArray().size(), before);
}

TEST_F(CirclePublishRoutesTest, NoticesComeFromCreatorsAndManagersOnly) {
  auto form = [](const std::string &member, const std::string &circle) {
    // The publisher name sent here is deliberately not the member's own, which lets the check on
    // the stored notice tell which of the two the host keeps.
    return httplib::Params{{"ID", "0"},       {"PublisherCode", "C"}, {"PublisherCRUID", member},
                           {"PublisherName", "某"}, {"tType", "1"},         {"cID", circle},
                           {"yl1", circlePublishField({circlePublishPicture(20, 20, 3)})},
                           {"Title", "公告"},  {"Content", "内容"}};
  };
  EXPECT_EQ(post("API/MyCircleNoticeAdd", form("10025839", "301"), token(imseed::kWang)).value("Result").toInt(), 1);
  EXPECT_EQ(post("API/MyCircleNoticeAdd", form("100264", "301"), token(imseed::kLiu)).value("Result").toInt(), 0)
      << "a plain member";
  // The form is the very one accepted above; only the token differs, so the identity check alone
  // decides.
  EXPECT_EQ(post("API/MyCircleNoticeAdd", form("10025839", "301"), token(imseed::kLiu)).value("Result").toInt(), -44)
      << "in another's name";
  // Newest first, before the circle's one seeded notice.
  const QJsonArray notices = circlekit::circleById(standin->store(), "301").value("notices").toArray();
  // One seeded notice and the one accepted above make two; the two refused requests must have
  // added nothing.
  ASSERT_EQ(notices.size(), 2);
  EXPECT_EQ(notices[1].toObject().value("Title").toString(), "欢迎新成员");
  EXPECT_EQ(notices[0].toObject().value("Title").toString(), "公告");
  EXPECT_EQ(notices[0].toObject().value("PublisherName").toString(), "王芳") << "the member's own name, not the form's";
  // Takes the path before the first '#', leaving out the size that follows it.
  const QString picture = notices[0].toObject().value("yl1").toString().section('#', 0, 0);
  // The reader is the plain member who was refused as a publisher: he may not write notices, but
  // he can see their pictures.
  EXPECT_EQ(fetch(picture, token(imseed::kLiu)).size(), QSize(20, 20));
  // The circle's notices page lists it as an ordinary notice with its time.
  bool listed = false;
  // toArray() returns the array by value, so the loop keeps it alive although the reply object it
  // came from is gone by then.
  for (const QJsonValue &v : post("API/GetMyCircleNotices", {{"pageIndex", "1"}, {"id", "301"}}, token(imseed::kLiu))
                                 .value("Data").toArray()) {
    const QJsonObject n = v.toObject();
    if (n.value("Title").toString() != "公告") continue;
    listed = true;
    EXPECT_EQ(n.value("PublisherName").toString(), "王芳");
    // QJsonValue::toInt gives 0 for a JSON string, so the type sent as the text "1" must come back
    // as a number.
    EXPECT_EQ(n.value("tType").toInt(), 1);
    // The form carries no time, so the host has to fill this in itself.
    EXPECT_FALSE(n.value("PublisherTime").toString().isEmpty());
  }
  // Without this flag a page lacking the notice would skip every check in the loop and pass.
  EXPECT_TRUE(listed);
}

TEST_F(CirclePublishRoutesTest, ACircleIsMadeForAnOwnGroupWithTheHostsLimitsAndItsAvatarExactly) {
  const QString zhang = token(imseed::kZhang);
  const QImage avatar = circlePublishPicture(100, 100, 9);
  const QString group = makeGroup("100231", "读书会", {"1002417"});
  const QJsonObject made =
      post("API/AddMyCircle", circleForm("100231", "读书会", group, "1002417", circlePublishField({avatar})), zhang);
  ASSERT_EQ(made.value("Result").toInt(), 1);
  const QJsonObject circle = circlekit::circleByGroup(standin->store(), group);
  // Role 3 is the creator's and role 1 a plain member's.
  EXPECT_EQ(circlekit::roleOf(circle, "100231"), 3);
  EXPECT_EQ(circlekit::roleOf(circle, "1002417"), 1) << "the invitee is a member";
  EXPECT_EQ(circle.value("bq").toString(), "a,b");
  EXPECT_EQ(fetch(circle.value("HeaderImg").toString(), zhang), avatar) << "the PNG as sent, pixel for pixel";

  struct Case {
    const char *name;
    httplib::Params form;
    int result;
  };
  // Each row breaks one rule: it has an unused name and an own, unused group except where that is
  // the point. The results differ by reason: -2 for the name's length, -3 for a name in use, 0 for
  // a group, invitee or avatar that won't do. All the groups are made while the table is built,
  // before the first request.
  const Case cases[] = {
      {"a name of nine", circleForm("100231", "一二三四五六七八九", makeGroup("100231", "g1")), -2},
      {"a taken name", circleForm("100231", "北京创业交流", makeGroup("100231", "g2")), -3},
      {"a group of someone else", circleForm("100231", "新圈", makeGroup("1002417", "g3")), 0},
      {"a group already a circle", circleForm("100231", "新圈二", group), 0},
      {"an invitee who is no friend", circleForm("100231", "新圈三", makeGroup("100231", "g4"), "100264"), 0},
      {"an avatar that is no PNG", circleForm("100231", "新圈四", makeGroup("100231", "g5"), "", "aGVsbG8="), 0},
  };
  for (const Case &c : cases) EXPECT_EQ(post("API/AddMyCircle", c.form, zhang).value("Result").toInt(), c.result) << c.name;

  // Zhang holds two circles now; eight more reach ten, the eleventh is refused.
  for (int i = 0; i < 8; ++i) {
    // The names run from 圈0 to 圈7 and must differ, since a repeated name would be answered with
    // -3. The group titles may all be "g", because every call makes a new group.
    const std::string name = "圈" + std::to_string(i);
    // If one of the refused cases above had made a circle after all, the limit would be reached
    // early and this would stop the test.
    ASSERT_EQ(post("API/AddMyCircle", circleForm("100231", name, makeGroup("100231", "g")), zhang).value("Result").toInt(), 1);
  }
  // The name is unused and the group is new and his own, so only the count of ten can be the
  // reason for -22.
  EXPECT_EQ(post("API/AddMyCircle", circleForm("100231", "第十一", makeGroup("100231", "g")), zhang).value("Result").toInt(),
            -22);
}

TEST_F(CirclePublishRoutesTest, ACircleIsChangedByItsCreatorOrManagersOnly) {
  auto form = [](const std::string &member, const std::string &name) {
    // The form is fixed to circle 301 and leaves the avatar empty, so the last check can show what
    // an empty avatar does on a change.
    return httplib::Params{{"qName", name}, {"Code", "C"},  {"cruid", member}, {"bq", "新"},
                           {"remark", "新介绍"}, {"HeaderImg", ""}, {"ID", "301"}};
  };
  EXPECT_EQ(post("/API/UpdateMyCircle", form("100264", "改名"), token(imseed::kLiu)).value("Result").toInt(), 0)
      << "a plain member";
  // The creator himself cannot take the name of circle 302; the refused name must leave 301 open
  // to the accepted change that follows.
  EXPECT_EQ(post("/API/UpdateMyCircle", form("10025839", "北京创业交流"), token(imseed::kWang)).value("Result").toInt(), -3);
  EXPECT_EQ(post("/API/UpdateMyCircle", form("10025839", "诚信圈"), token(imseed::kWang)).value("Result").toInt(), 1);
  const QJsonObject circle = circlekit::circleById(standin->store(), "301");
  EXPECT_EQ(circle.value("qName").toString(), "诚信圈");
  EXPECT_EQ(circle.value("remark").toString(), "新介绍");
  EXPECT_EQ(circle.value("HeaderImg").toString(), "Upload/Circle/301.jpg") << "no new avatar keeps the old";
}

TEST(CirclePublishRoutesFreshTest, ACircleMadeBeforeAnyOtherCircleCallJoinsTheSeededOnes) {
  QTemporaryDir dir;
  // The host is declared after the folder, so it is destroyed first and the folder is removed only
  // when nothing uses it any more.
  Standin fresh(dir.path());
  ASSERT_TRUE(fresh.start());
  // Making the group through the hub touches no circle route, so the request below is the first
  // circle call this host gets.
  const ImHub::GroupOutcome made = fresh.hub().createGroup("100231", "首个", {}, 500, false);
  httplib::Client http("127.0.0.1", fresh.httpPort());
  const httplib::Headers headers{{"token", imseed::apiToken(fresh.httpPort(), imseed::kZhang).toStdString()}};
  const auto res = http.Post(Standin::apiPrefix() + "API/AddMyCircle", headers,
                             httplib::Params{{"qName", "首个"}, {"Code", "C"}, {"cruid", "100231"}, {"yl3", ""},
                                             {"yl6", made.group.groupId.toStdString()}, {"bq", ""}, {"remark", ""},
                                             {"HeaderImg", ""}, {"yl2", ","}});
  ASSERT_TRUE(res && res->status == 200);
  EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object().value("Result").toInt(), 1);
  // Saving the first new circle must not replace the list from the fixture with a list holding
  // only the new one.
  EXPECT_FALSE(circlekit::circleById(fresh.store(), "301").isEmpty()) << "the fixture's circles stay";
  EXPECT_FALSE(circlekit::circleByGroup(fresh.store(), made.group.groupId).isEmpty()) << "and the new one is kept";
}

// On a fresh folder 张伟 dissolves his seed circle and makes a new one, which
// may take its id: the new circle has none of the seed circle's notices.
TEST(CirclePublishRoutesFreshTest, ANewCircleNeverGetsASeedCirclesNotices) {
  QTemporaryDir dir;
  Standin fresh(dir.path());
  ASSERT_TRUE(fresh.start());
  httplib::Client http("127.0.0.1", fresh.httpPort());
  const httplib::Headers headers{{"token", imseed::apiToken(fresh.httpPort(), imseed::kZhang).toStdString()}};
  // Every call carries the same member's token, as the lambda captures the headers made above.
  const auto answer = [&](const std::string &path, const httplib::Params &form) {
    const auto res = http.Post(Standin::apiPrefix() + path, headers, form);
    EXPECT_TRUE(res && res->status == 200) << path;
    return res ? QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object() : QJsonObject();
  };
  // The seed circle has to be gone first, or its id could not be taken again and the rest would
  // prove nothing.
  ASSERT_EQ(answer("API/JieSanCircles", {{"mcid", "302"}, {"Cruid", "100231"}}).value("Result").toInt(), 1);
  const ImHub::GroupOutcome group = fresh.hub().createGroup("100231", "读书会", {}, 500, false);
  const QJsonObject made = answer("API/AddMyCircle", {{"qName", "读书会"}, {"Code", "C"}, {"cruid", "100231"}, {"yl3", ""},
                                                      {"yl6", group.group.groupId.toStdString()}, {"bq", ""},
                                                      {"remark", ""}, {"HeaderImg", ""}, {"yl2", ","}});
  ASSERT_EQ(made.value("Result").toInt(), 1);
  // Going through QVariant reads the id whether the reply holds it as a number or as text.
  const std::string id = made.value("Data").toVariant().toString().toStdString();
  const QJsonObject page = answer("API/GetMyCircleNotices", {{"pageIndex", "1"}, {"id", id}});
  // Checked before the empty list, because a refused call would also give no notices.
  EXPECT_EQ(page.value("Result").toInt(), 1);
  EXPECT_TRUE(page.value("Data").toArray().isEmpty()) << "circle " << id;
}

// A folder written before the seed notices came with the circles ("seeded",
// no "noticesSeeded"), where 张伟 had dissolved his seed circle 302 and made a
// new one that took its id, and 王芳 had renamed her seed circle 301. Only the
// seed circle gets the seed notices; the new circle with the old id gets none.
TEST(CirclePublishRoutesFreshTest, AnOlderFolderGivesSeedNoticesToTheSeedCirclesOnly) {
  // The older folder is built from the present fixture, so circle 301 keeps all its seed content
  // apart from the name changed below.
  QFile fixture(QDir(SeedData::fixtureDir()).filePath("circles.json"));
  ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
  QJsonArray circles;
  for (const QJsonValue &v : QJsonDocument::fromJson(fixture.readAll()).array()) {
    QJsonObject circle = v.toObject();
    if (circle.value("ID").toInt() == 301) circle.insert("qName", "诚信圈·新名");
    // The whole object is replaced, not edited: only the id is shared with the seed circle, while
    // name, group, creation time, members and posts are the new circle's own.
    if (circle.value("ID").toInt() == 302)
      circle = QJsonObject{{"ID", 302}, {"qzID", 100302}, {"qName", "读书会"}, {"HeaderImg", ""}, {"bq", ""},
                           {"remark", ""}, {"createTime", "2026-12-01 08:00:00"}, {"cruid", "100231"},
                           {"isSearchName", 1}, {"groupId", "1445330000099"},
                           {"members", QJsonArray{QJsonObject{{"cruid", "100231"}, {"yl", 3}}}}, {"posts", QJsonArray()}};
    circles.append(circle);
  }
  QTemporaryDir dir;
  QFile older(QDir(dir.path()).filePath("circles.json"));
  ASSERT_TRUE(older.open(QIODevice::WriteOnly));
  // The next id is 303, above both circles, as a folder in use would have it.
  older.write(QJsonDocument(QJsonObject{{"seeded", true}, {"nextCircleId", 303}, {"circles", circles}}).toJson());
  // Closing writes out what QFile still buffers; the host started next must find the complete
  // file.
  older.close();

  Standin host(dir.path());
  ASSERT_TRUE(host.start());
  struct Case {
    const char *circle;
    imseed::Member reader;
    QStringList titles;
  };
  // Circle 301 shows that a changed name does not cost a seed circle its notices, and 302 that a
  // matching id alone does not earn them. Each is read by its own creator.
  const Case cases[] = {{"301", imseed::kWang, {"欢迎新成员"}}, {"302", imseed::kZhang, {}}};
  httplib::Client http("127.0.0.1", host.httpPort());
  for (const Case &c : cases) {
    const httplib::Headers headers{{"token", imseed::apiToken(host.httpPort(), c.reader).toStdString()}};
    const auto res = http.Post(Standin::apiPrefix() + "API/GetMyCircleNotices", headers,
                               httplib::Params{{"pageIndex", "1"}, {"id", c.circle}});
    ASSERT_TRUE(res && res->status == 200) << c.circle;
    const QJsonObject page = QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object();
    EXPECT_EQ(page.value("Result").toInt(), 1) << c.circle;
    QStringList titles;
    for (const QJsonValue &n : page.value("Data").toArray()) titles << n.toObject().value("Title").toString();
    // Comparing whole lists also catches a seed notice given twice.
    EXPECT_EQ(titles, c.titles) << "circle " << c.circle;
  }
}
