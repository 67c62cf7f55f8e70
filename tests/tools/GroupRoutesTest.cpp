// The stand-in's group and circle routes: a group made on the messaging host
// is looked up with its live name and no picture until its owner sets one
// (nobody else may), and friends go into a circle only by a member of it and
// only when they are his friends.
#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <httplib.h>

#include "CircleKit.h"
#include "ImHub.h"
#include "ImSeedSession.h"
#include "StandinStore.h"
#include "StandinSuite.h"

namespace {
// A photo-like picture: noise around the colour, so its PNG is tens of
// kilobytes, as a camera picture's is (beyond the HTTP library's form limit).
std::string groupRoutesPng(QColor colour) {
  QImage img(100, 100, QImage::Format_RGB32);
  quint32 seed = 7;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) {
      seed = seed * 1664525u + 1013904223u;
      // The top four bits give 0 to 15, so the noise is -8 to 7 on each channel. For Qt::blue the
      // blue channel stays between 247 and 255 after clamping and the other two between 0 and 7,
      // far enough apart for the tests to tell pictures by a single pixel above 200. The seed is
      // fixed, so one colour gives the same pixels each time.
      const int n = int(seed >> 28) - 8;
      img.setPixel(x, y, qRgb(qBound(0, colour.red() + n, 255), qBound(0, colour.green() + n, 255),
                              qBound(0, colour.blue() + n, 255)));
    }
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  img.save(&buffer, "PNG");
  // Lines of 64 as the app's Base64 helper writes them.
  QByteArray text = png.toBase64();
  // The step is 66 because each insertion shifts the rest by two: the first break goes in at 64,
  // the second line then runs from 66 to 129, and the next break goes in at 130. Text that ends
  // exactly at a line's end gets no break after it.
  for (qsizetype at = 64; at < text.size(); at += 66) text.insert(at, "\r\n");
  return text.toStdString();
}
}  // namespace

// Makes groups and renames them directly on the messaging hub, but sets pictures and adds circle
// members over HTTP with a session token, as the app does. The results are read back through the
// lookup, the picture's address or the store.
class GroupRoutesTest : public StandinSuite {
 protected:
  // An empty token leaves the header out altogether, which is how the "no session" rows are sent.
  // Refusals also come with status 200, so callers judge by "Result".
  QJsonObject post(const char *path, const httplib::Params &form, const QString &token) {
    httplib::Client http("127.0.0.1", standin->httpPort());
    httplib::Headers headers;
    if (!token.isEmpty()) headers.emplace("token", token.toStdString());
    const auto res = http.Post(Standin::apiPrefix() + path, headers, form);
    EXPECT_TRUE(res && res->status == 200) << path;
    return res ? QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object() : QJsonObject();
  }
  // Asks for a single group and unwraps the "dc" object of the first entry. An empty "Data" ends
  // as an empty object instead of a crash, and the caller's comparisons then fail.
  QJsonObject lookup(const QString &groupId) {
    const QJsonObject found = post("API/GetQunListByIds", {{"qunIDs", groupId.toStdString()}, {"suid", "520231"}},
                                   imseed::apiToken(standin->httpPort(), imseed::kZhang));
    return found.value("Data").toArray().at(0).toObject().value("dc").toObject();
  }
  // A null image stands for both an answer other than 200 and a body that does not decode, so the
  // tests can use isNull() for "no picture is served".
  QImage picture(const QString &groupId) {
    httplib::Client http("127.0.0.1", standin->httpPort());
    const auto res = http.Get(Standin::apiPrefix() + "Upload/app_QTX/" + groupId.toStdString() + ".jpg");
    return res && res->status == 200 ? QImage::fromData(QByteArray::fromStdString(res->body)) : QImage();
  }
};

TEST_F(GroupRoutesTest, AMadeGroupIsLookedUpAndOnlyItsOwnerSetsItsPicture) {
  const ImHub::GroupOutcome made = standin->hub().createGroup("100231", "新建小组", {"1002417"}, 500, false);
  ASSERT_TRUE(made.refused.isEmpty());
  const QString id = made.group.groupId;
  QJsonObject dc = lookup(id);
  EXPECT_EQ(dc.value("ID").toString(), id);
  EXPECT_EQ(dc.value("Title").toString(), "新建小组");
  EXPECT_EQ(dc.value("Owner").toString(), "100231");
  // True only for a JSON null: a missing key would read as undefined and fail, so the key has to
  // be there even without a picture.
  EXPECT_TRUE(dc.value("Img").isNull()) << "no picture yet";
  EXPECT_TRUE(picture(id).isNull());

  const QString zhang = imseed::apiToken(standin->httpPort(), imseed::kZhang);
  const QString li = imseed::apiToken(standin->httpPort(), imseed::kLi);
  struct Case {
    const char *name;
    httplib::Params form;
    QString token;
    int result;
  };
  // These run before any picture has been set, so a null picture after each row proves that
  // nothing was stored. The rows use both spellings of the id field, and only the one without a
  // token expects -44; the others expect 0.
  const Case refused[] = {
      {"a member, not the owner", {{"qunID", id.toStdString()}, {"base64", groupRoutesPng(Qt::red)}}, li, 0},
      {"no session", {{"qunId", id.toStdString()}, {"base64", groupRoutesPng(Qt::red)}}, QString(), -44},
      {"not a picture", {{"qunId", id.toStdString()}, {"base64", "aGVsbG8="}}, zhang, 0},
      {"no picture", {{"qunId", id.toStdString()}}, zhang, 0},
      {"unknown group", {{"qunId", "1999999999999"}, {"base64", groupRoutesPng(Qt::red)}}, zhang, 0},
      {"a path for an id", {{"qunId", "../members"}, {"base64", groupRoutesPng(Qt::red)}}, zhang, 0},
  };
  for (const Case &c : refused) {
    EXPECT_EQ(post("API/SettingQunHeaderImg", c.form, c.token).value("Result").toInt(), c.result) << c.name;
    // Checked after the rows that name another group as well: a bad id must not fall back on this
    // one.
    EXPECT_TRUE(picture(id).isNull()) << c.name;
  }

  // The creation step sends "qunId", the settings page "qunID": both set it.
  EXPECT_EQ(post("API/SettingQunHeaderImg", {{"qunId", id.toStdString()}, {"base64", groupRoutesPng(Qt::blue)}}, zhang)
                .value("Result").toInt(), 1);
  dc = lookup(id);
  // The address is relative, without the API prefix; picture() puts the prefix in front of the
  // same path to fetch it.
  EXPECT_EQ(dc.value("Img").toString(), "Upload/app_QTX/" + id + ".jpg");
  QImage got = picture(id);
  ASSERT_FALSE(got.isNull());
  EXPECT_EQ(got.size(), QSize(100, 100));
  EXPECT_GT(QColor(got.pixel(50, 50)).blue(), 200);
  // This path starts with a slash and is still appended to the prefix that the other calls use
  // without one, so both ways of joining them must reach the route. It also replaces a picture
  // already set, and the green pixel below shows that the blue one is gone.
  EXPECT_EQ(post("/API/SettingQunHeaderImg", {{"qunID", id.toStdString()}, {"base64", groupRoutesPng(Qt::green)}}, zhang)
                .value("Result").toInt(), 1);
  got = picture(id);
  EXPECT_GT(QColor(got.pixel(50, 50)).green(), 200);

  // A rename on the messaging host is what the lookup answers.
  ASSERT_TRUE(standin->hub().renameGroupBy("100231", id, "改名小组").refused.isEmpty());
  EXPECT_EQ(lookup(id).value("Title").toString(), "改名小组");
}

// A group's picture keeps its address when its owner sets another: a kept
// copy's validator is answered 304 while it is current, the new picture once
// it changed. Member pictures answer the same way.
TEST_F(GroupRoutesTest, AKeptPictureIsAnsweredNotModifiedUntilItsOwnerChangesIt) {
  const ImHub::GroupOutcome made = standin->hub().createGroup("100231", "头像小组", {"1002417"}, 500, false);
  ASSERT_TRUE(made.refused.isEmpty());
  const std::string path = Standin::apiPrefix() + "Upload/app_QTX/" + made.group.groupId.toStdString() + ".jpg";
  const QString zhang = imseed::apiToken(standin->httpPort(), imseed::kZhang);
  // Returns the "Result" code, so the callers' comparison with 1 confirms that the picture was
  // accepted before they ask for it.
  const auto set = [&](QColor colour) {
    return post("API/SettingQunHeaderImg", {{"qunId", made.group.groupId.toStdString()}, {"base64", groupRoutesPng(colour)}},
                zhang).value("Result").toInt();
  };
  httplib::Client http("127.0.0.1", standin->httpPort());
  // Without a validator the header is left out and the request is an ordinary one, which must
  // bring the whole picture.
  const auto ask = [&](const std::string &at, const std::string &validator) {
    httplib::Headers headers;
    if (!validator.empty()) headers.emplace("If-None-Match", validator);
    return http.Get(at, headers);
  };
  ASSERT_EQ(set(Qt::blue), 1);
  const auto first = ask(path, "");
  ASSERT_TRUE(first && first->status == 200);
  const std::string kept = first->get_header_value("ETag");
  ASSERT_FALSE(kept.empty());
  // "no-cache" lets a client keep the copy but makes it ask again before each use. As the address
  // never changes, a copy used without asking would go on showing the old picture.
  EXPECT_EQ(first->get_header_value("Cache-Control"), "no-cache");
  const auto same = ask(path, kept);
  ASSERT_TRUE(same);
  EXPECT_EQ(same->status, 304);
  EXPECT_TRUE(same->body.empty());

  ASSERT_EQ(set(Qt::green), 1);
  // Sends the old validator on purpose: a 304 here would leave the client with the blue picture.
  const auto changed = ask(path, kept);
  ASSERT_TRUE(changed);
  ASSERT_EQ(changed->status, 200) << "the owner's new picture";
  EXPECT_NE(changed->get_header_value("ETag"), kept);
  EXPECT_GT(QColor(QImage::fromData(QByteArray::fromStdString(changed->body)).pixel(50, 50)).green(), 200);

  const std::string avatar = Standin::apiPrefix() + "Upload/Head/100231.jpg";
  const auto member = ask(avatar, "");
  ASSERT_TRUE(member && member->status == 200);
  const auto memberAgain = ask(avatar, member->get_header_value("ETag"));
  ASSERT_TRUE(memberAgain);
  EXPECT_EQ(memberAgain->status, 304);
  // A validator that does not match gets the full picture, so the 304 above depends on the tag's
  // value and not merely on the header being sent.
  EXPECT_EQ(ask(avatar, "\"other\"")->status, 200);
}

TEST_F(GroupRoutesTest, FriendsGoIntoACircleOnlyByOneOfItsMembers) {
  const QString zhang = imseed::apiToken(standin->httpPort(), imseed::kZhang);
  const QString li = imseed::apiToken(standin->httpPort(), imseed::kLi);
  // 张伟 made circle 302; 李娜 and 王芳 are his friends, 刘洋 is not.
  struct Case {
    const char *name;
    httplib::Params form;
    QString token;
    int result;
  };
  // The first row mixes a friend with a stranger and must be refused as a whole, with the friend
  // not added either. The -44 rows are those where the token does not stand for the "cruid" given,
  // or is absent; the rest belong to a valid session and fail on the circle, the ids or the type,
  // with 0.
  const Case refused[] = {
      {"not a friend", {{"cruid", "100231"}, {"mcid", "302"}, {"ids", "1002417,100264"}, {"type", "4"}}, zhang, 0},
      {"another's cruid", {{"cruid", "1002417"}, {"mcid", "302"}, {"ids", "1002417"}, {"type", "4"}}, zhang, -44},
      {"no session", {{"cruid", "100231"}, {"mcid", "302"}, {"ids", "1002417"}, {"type", "4"}}, QString(), -44},
      {"not in the circle", {{"cruid", "1002417"}, {"mcid", "301"}, {"ids", "100231"}, {"type", "4"}}, li, 0},
      {"unknown circle", {{"cruid", "100231"}, {"mcid", "999"}, {"ids", "1002417"}, {"type", "4"}}, zhang, 0},
      {"nobody", {{"cruid", "100231"}, {"mcid", "302"}, {"ids", ""}, {"type", "4"}}, zhang, 0},
      {"another type", {{"cruid", "100231"}, {"mcid", "302"}, {"ids", "1002417"}, {"type", "1"}}, zhang, 0},
  };
  for (const Case &c : refused)
    EXPECT_EQ(post("/API/AddMyCirclePerson", c.form, c.token).value("Result").toInt(), c.result) << c.name;
  // Role 0 means not in the circle. She is named in several refused rows, so this one check after
  // the loop covers them together.
  EXPECT_EQ(circlekit::roleOf(circlekit::circleById(standin->store(), "302"), "1002417"), 0);

  // 李娜's id is given twice on purpose: two friends and the creator must make three members, not
  // four.
  const QJsonObject added = post("/API/AddMyCirclePerson",
                                 {{"cruid", "100231"}, {"mcid", "302"}, {"ids", "1002417,10025839,1002417"}, {"type", "4"}}, zhang);
  EXPECT_EQ(added.value("Result").toInt(), 1);
  const QJsonObject circle = circlekit::circleById(standin->store(), "302");
  // Those added get role 1, the plain member's, while the creator's is 3.
  EXPECT_EQ(circlekit::roleOf(circle, "1002417"), 1);
  EXPECT_EQ(circlekit::roleOf(circle, "10025839"), 1);
  EXPECT_EQ(circlekit::roleOf(circle, "100231"), 3) << "the creator stays the creator";
  EXPECT_EQ(circle.value("members").toArray().size(), 3) << "nobody twice";
}
