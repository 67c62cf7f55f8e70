// The stand-in dating host: the list paged by "total" and "size", the
// recommended subset, one profile with its follow state for the member of
// the session, following kept across a restart, and the profile pictures.
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <httplib.h>

#include "ImSeedSession.h"
#include "MeRoutes.h"
#include "StandinSuite.h"

namespace {

// Checks the dating routes of an in-process host: listing, single profiles, following and
// pictures, all against the seeded profiles. The fixture's helpers send the requests and hand the
// response to datingJson, which checks status and content type and parses the body; datingIds then
// reduces a list answer to its ids. Follows live in the host's store, so the steps within a follow
// test build on each other and their order matters. The restart test runs outside the fixture
// because it needs two hosts, one after the other, on the same directory.
QJsonObject datingJson(const httplib::Result &res) {
  EXPECT_TRUE(res && res->status == 200);
  // Matching only the start of the header lets a charset suffix pass.
  if (res) EXPECT_EQ(res->get_header_value("Content-Type").rfind("application/json", 0), 0u);
  return res ? QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object() : QJsonObject();
}

// Going through QVariant turns an "Id" into text whether it is sent as a number or as a string. An
// answer without items gives an empty list.
QStringList datingIds(const QJsonObject &reply) {
  QStringList out;
  for (const QJsonValue &v : reply.value("data").toObject().value("items").toArray())
    out << v.toObject().value("Id").toVariant().toString();
  return out;
}

class DatingRoutesTest : public StandinSuite {
 protected:
  // Sends no token, so the host has no asking member to leave out and all 40 profiles can appear.
  // The query goes out as given, so callers escape it themselves.
  QJsonObject top(const std::string &query) {
    httplib::Client http("127.0.0.1", standin->httpPort());
    return datingJson(http.Get(Standin::datingPrefix() + "api/Marriage/SearchTop?" + query));
  }
  // "cruid" is the member who asks and "id" the profile he wants to see; the token has to belong
  // to the former.
  QJsonObject byId(const QString &cruid, const QString &id, const QString &token) {
    httplib::Client http("127.0.0.1", standin->httpPort());
    httplib::Headers headers;
    if (!token.isEmpty()) headers.emplace("token", token.toStdString());
    const httplib::Params q{{"cruid", cruid.toStdString()}, {"id", id.toStdString()}};
    return datingJson(http.Get(Standin::datingPrefix() + "api/Marriage/SearchById", q, headers));
  }
  // Type "0" follows and "2" stops following; the tests below expect other values to be refused.
  QJsonObject attention(const QString &cruid, const QString &id, const char *type, const QString &token) {
    httplib::Client http("127.0.0.1", standin->httpPort());
    httplib::Headers headers;
    if (!token.isEmpty()) headers.emplace("token", token.toStdString());
    const httplib::Params form{{"cruid", cruid.toStdString()}, {"id", id.toStdString()}, {"type", type}};
    return datingJson(http.Post(Standin::datingPrefix() + "api/Marriage/Attention", headers, form));
  }
};

TEST_F(DatingRoutesTest, ListPagesAfterTotalAndRecommendsASubset) {
  const QStringList first = datingIds(top("page=1&size=10&total=0"));
  ASSERT_EQ(first.size(), 10);
  EXPECT_EQ(first.first(), "100231") << "the seed members' own profiles come first";
  // The page number stays 1: "total" says how many profiles the client already holds, and the
  // answer starts after them.
  const QStringList second = datingIds(top("page=1&size=10&total=10"));
  ASSERT_EQ(second.size(), 10);
  for (const QString &id : second) EXPECT_FALSE(first.contains(id)) << id.toStdString();
  // 35 of the 40 are skipped, so only 5 are left to fill a page of 10.
  EXPECT_EQ(datingIds(top("page=1&size=10&total=35")).size(), 5) << "40 profiles in all";
  EXPECT_TRUE(datingIds(top("page=1&size=10&total=40")).isEmpty());

  const QStringList recommended = datingIds(top("page=1&size=50&total=0&is_command=2"));
  EXPECT_FALSE(recommended.isEmpty());
  EXPECT_LT(recommended.size(), 40);
  // Compares with an equally long head of the full list, so a recommendation that merely cut the
  // list short would fail.
  EXPECT_NE(recommended, datingIds(top("page=1&size=50&total=0")).mid(0, recommended.size()));
  // A page of one is enough to look at the keys that a listed profile carries.
  const QJsonObject one = top("page=1&size=1&total=0").value("data").toObject().value("items").toArray()[0].toObject();
  EXPECT_FALSE(one.contains("recommended")) << "the fixture's own flag stays on the host";
}

TEST_F(DatingRoutesTest, TheSeedCoversTheShapesTheScreensMustBear) {
  const QJsonArray all = top("page=1&size=50&total=0").value("data").toObject().value("items").toArray();
  ASSERT_EQ(all.size(), 40);
  // photos[n] counts the profiles with n pictures, for n from 0 to 3.
  int photos[4] = {0, 0, 0, 0}, noSavour = 0, statusNumber = 0, statusText = 0, oddAge = 0;
  for (const QJsonValue &v : all) {
    const QJsonObject p = v.toObject();
    // The key has to be tested first, because splitting an empty string still gives one part and
    // would count a profile without pictures as having one.
    const qsizetype n = p.contains("Img") ? p.value("Img").toString().split(',').size() : 0;
    // Keeps a profile with more than three pictures from writing past the array.
    if (n <= 3) ++photos[n];
    if (!p.contains("Savour")) ++noSavour;
    // The seed holds "MarriageStatus" both as a number and as text, and each kind must occur at
    // least once.
    if (p.value("MarriageStatus").isDouble()) ++statusNumber;
    if (p.value("MarriageStatus").isString()) ++statusText;
    const QString age = p.value("DfAge").toString();
    // A profile without "DfAge" counts here too, since its value reads as an empty string.
    if (age != "-18" && age != "18-22" && age != "22+") ++oddAge;
  }
  EXPECT_GT(photos[0], 0);
  EXPECT_GT(photos[1], 0);
  EXPECT_GT(photos[3], 0);
  EXPECT_GT(noSavour, 0);
  EXPECT_GT(statusNumber, 0);
  EXPECT_GT(statusText, 0);
  EXPECT_GT(oddAge, 0);
}

TEST_F(DatingRoutesTest, ListRefusesBadCounts) {
  // Covers a zero size, a missing "total", a negative one, a missing page and two values that only
  // begin like numbers: "1e3" and, once unescaped, "1 or 1".
  for (const char *q : {"page=1&size=0&total=0", "page=1&size=10", "page=1&size=10&total=-1", "size=10&total=0",
                        "page=1&size=1e3&total=0", "page=1&size=10&total=1%20or%201"}) {
    const QJsonObject r = top(q);
    EXPECT_EQ(r.value("success").toInt(), 0) << q;
    EXPECT_FALSE(r.value("message").toString().isEmpty()) << q;
    EXPECT_TRUE(datingIds(r).isEmpty()) << q;
  }
}

TEST_F(DatingRoutesTest, FollowingIsKeptPerMemberOfTheSession) {
  const QString zhang = imseed::apiToken(standin->httpPort(), imseed::kZhang);
  const QString li = imseed::apiToken(standin->httpPort(), imseed::kLi);
  ASSERT_FALSE(zhang.isEmpty());
  ASSERT_FALSE(li.isEmpty());
  const QString target = "200110";
  // Shows that the profile is not followed at the start, so the later true can only come from the
  // calls in between.
  EXPECT_FALSE(byId("100231", target, zhang).value("data").toObject().value("IsAttention").toBool());
  EXPECT_EQ(attention("100231", target, "0", zhang).value("success").toInt(), 1);
  EXPECT_EQ(attention("100231", target, "0", zhang).value("success").toInt(), 1) << "following twice is no fault";
  const QJsonObject shown = byId("100231", target, zhang);
  EXPECT_EQ(shown.value("success").toInt(), 1);
  EXPECT_EQ(shown.value("data").toObject().value("Id").toVariant().toString(), target);
  EXPECT_TRUE(shown.value("data").toObject().value("IsAttention").toBool());
  // 李娜 asks under her own id and token, and 张伟's follow of the same profile does not show.
  EXPECT_FALSE(byId("1002417", target, li).value("data").toObject().value("IsAttention").toBool())
      << "another member's follows are his own";

  // Nobody acts for another member or without a session.
  struct Case {
    const char *name;
    QString cruid, token;
  };
  // The last case joins 张伟's id with 李娜's live token: a valid session is not enough when the id is
  // another's.
  for (const Case &c : {Case{"no token", "100231", ""}, Case{"forged token", "100231", "forged"},
                        Case{"another member's id", "100231", li}}) {
    // The refused call is an unfollow on purpose: had it taken effect, the check after the loop
    // would find 张伟's follow gone.
    EXPECT_EQ(attention(c.cruid, target, "2", c.token).value("success").toInt(), 0) << c.name;
    EXPECT_EQ(byId(c.cruid, target, c.token).value("success").toInt(), 0) << c.name;
  }
  EXPECT_TRUE(byId("100231", target, zhang).value("data").toObject().value("IsAttention").toBool());
  // Each of these is sent with a live session and a known profile, so the type alone is the reason
  // for the refusal.
  for (const char *type : {"1", "", "0 or 1"})
    EXPECT_EQ(attention("100231", target, type, zhang).value("success").toInt(), 0) << type;
  EXPECT_EQ(attention("100231", "999999", "0", zhang).value("success").toInt(), 0) << "unknown profile";
  EXPECT_EQ(byId("100231", "999999", zhang).value("success").toInt(), 0);

  // Only now does the follow end, which shows that the refused types above did not undo it and
  // that "2" works for its owner.
  EXPECT_EQ(attention("100231", target, "2", zhang).value("success").toInt(), 1);
  EXPECT_FALSE(byId("100231", target, zhang).value("data").toObject().value("IsAttention").toBool());
}

TEST_F(DatingRoutesTest, OwnProfilesAnswerEveryMemberAndNobodyIsOfferedHimself) {
  // This member has a record but no seed profile, which the checks on an empty profile need.
  const imseed::Member sun{"13600136000", "sunli2026", "100300"};
  const QString sunToken = imseed::apiToken(standin->httpPort(), sun);
  const QString zhang = imseed::apiToken(standin->httpPort(), imseed::kZhang);
  ASSERT_FALSE(sunToken.isEmpty());
  ASSERT_FALSE(zhang.isEmpty());

  // A member without a seed profile gets an empty one of his own, named as his record names him.
  const QJsonObject own = byId("100300", "100300", sunToken);
  EXPECT_EQ(own.value("success").toInt(), 1);
  const QJsonObject data = own.value("data").toObject();
  EXPECT_EQ(data.value("Id").toVariant().toString(), "100300");
  EXPECT_EQ(data.value("FullName").toString(), QStringLiteral("孙丽"));
  // These keys are left out altogether, unlike the next group, which is present with empty
  // strings.
  for (const char *key : {"Age", "Img", "HeadPortrait"}) EXPECT_FALSE(data.contains(key)) << key;
  for (const char *key : {"Height", "Phone", "CardNo", "LivingIn", "DfHome"})
    EXPECT_EQ(data.value(key), QJsonValue(QString())) << key << ": empty, not missing";
  // The same id that just answered its owner is refused to 张伟, so an empty profile is not open to
  // other members.
  EXPECT_EQ(byId("100231", "100300", zhang).value("success").toInt(), 0) << "only his own id, not for others";

  // A seed member's own profile agrees with his record.
  const QJsonObject zhangOwn = byId("100231", "100231", zhang).value("data").toObject();
  EXPECT_EQ(zhangOwn.value("Age").toString(), "38");
  EXPECT_EQ(zhangOwn.value("Height").toString(), "176cm");
  EXPECT_EQ(zhangOwn.value("LivingIn").toString(), QStringLiteral("北京市"));
  // The phone and ID number it shows are his record's, masked, not another person's.
  EXPECT_EQ(zhangOwn.value("Phone").toString(), "138****8001");
  // The mask keeps the first six and the last four characters; the phone above keeps three and
  // four.
  EXPECT_EQ(zhangOwn.value("CardNo").toString(), "110105********1236");

  // The list leaves out the asking member's own profile, and nobody follows himself.
  httplib::Client http("127.0.0.1", standin->httpPort());
  // The token is what tells the list who is asking; top sends none and would still show 100231.
  const httplib::Headers headers{{"token", zhang.toStdString()}};
  const QJsonObject listed =
      datingJson(http.Get(Standin::datingPrefix() + "api/Marriage/SearchTop?page=1&size=50&total=0", headers));
  const QStringList ids = datingIds(listed);
  // 40 profiles less the asker's own leave 39.
  EXPECT_EQ(ids.size(), 39);
  EXPECT_FALSE(ids.contains("100231"));
  EXPECT_TRUE(ids.contains("1002417"));
  // Refused although the session is live, the id his own and the profile known.
  EXPECT_EQ(attention("100231", "100231", "0", zhang).value("success").toInt(), 0);
  // Every listed profile names one place in the grid and on its card.
  for (const QJsonValue &v : listed.value("data").toObject().value("items").toArray()) {
    const QJsonObject p = v.toObject();
    // section takes the part of "Province" before the first space, so "A B" has to match a
    // "LivingIn" of "A".
    EXPECT_EQ(p.value("Province").toString().section(' ', 0, 0), p.value("LivingIn").toString())
        << p.value("Id").toVariant().toString().toStdString();
  }
}

// A profile's sex is its member's own, read from his record when asked: the
// card showed one sign for everybody. A member without a proven identity and a
// seed profile without a member say none; a new member's empty profile gives
// no marriage status.
TEST_F(DatingRoutesTest, ProfilesCarryTheirMembersOwnSex) {
  const imseed::Member sun{"13600136000", "sunli2026", "100300"};
  const QString sunToken = imseed::apiToken(standin->httpPort(), sun);
  const QString zhang = imseed::apiToken(standin->httpPort(), imseed::kZhang);
  ASSERT_FALSE(sunToken.isEmpty());
  ASSERT_FALSE(zhang.isEmpty());
  struct Case {
    const char *label, *asker, *id;
    // QJsonObject gives an undefined value for a missing key, so comparing with one demands that
    // the key is absent. That differs from -1, which is sent for a member without a proven
    // identity.
    QJsonValue sex;  // undefined: no "Sex" at all
  };
  const Case cases[] = {
      {"his own, a man", "100231", "100231", 1},
      {"another, a woman", "100231", "1002417", 0},
      {"her own, a woman", "100300", "100300", 0},
      {"another, no identity proven yet", "100231", "100264", -1},
      {"a profile without a member", "100231", "200107", QJsonValue(QJsonValue::Undefined)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    // Wrapping the literal in a QString makes this compare the text; two char pointers would
    // compare addresses.
    const QJsonObject data = byId(c.asker, c.id, c.asker == QString("100300") ? sunToken : zhang).value("data").toObject();
    // Has to stop the test: a refused request gives an empty object, whose missing "Sex" would
    // satisfy the undefined case.
    ASSERT_EQ(data.value("Id").toVariant().toString(), c.id);
    EXPECT_EQ(data.value("Sex"), c.sex);
  }
  const QJsonObject empty = byId("100300", "100300", sunToken).value("data").toObject();
  for (const char *key : {"MarriageStatus", "DfMarriageStatus"})
    EXPECT_EQ(empty.value(key), QJsonValue(QString())) << key << ": none given";

  // Her record changed, her own profile says so when next asked.
  ASSERT_TRUE(MeRoutes::updateRecord(standin->store(), "100300", [](QJsonObject &r) { r.insert("sex", 1); }));
  // Asked with the token from before the change, so the new value reaches the profile without a
  // new sign-in.
  EXPECT_EQ(byId("100300", "100300", sunToken).value("data").toObject().value("Sex"), QJsonValue(1));
}

TEST(DatingRoutesRestartTest, FollowsSurviveARestart) {
  QTemporaryDir dir;
  QString token;
  {
    // The inner scope destroys this host before the second one starts, so the follow can only
    // reach the second through the directory.
    Standin first(dir.path());
    ASSERT_TRUE(first.start());
    // Kept outside the scope because the second host is asked with the same token; the session has
    // to outlive the restart as well.
    token = imseed::apiToken(first.httpPort(), imseed::kWang);
    httplib::Client http("127.0.0.1", first.httpPort());
    const auto res = http.Post(Standin::datingPrefix() + "api/Marriage/Attention", {{"token", token.toStdString()}},
                               httplib::Params{{"cruid", "10025839"}, {"id", "200107"}, {"type", "0"}});
    ASSERT_TRUE(res);
    // Without a follow that was accepted here, the check after the restart would say nothing about
    // what is kept.
    ASSERT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object().value("success").toInt(), 1);
  }
  Standin second(dir.path());
  ASSERT_TRUE(second.start());
  // The port is read again from the second host, as it need not be the first one's.
  httplib::Client http("127.0.0.1", second.httpPort());
  const auto res = http.Get(Standin::datingPrefix() + "api/Marriage/SearchById",
                            httplib::Params{{"cruid", "10025839"}, {"id", "200107"}}, {{"token", token.toStdString()}});
  ASSERT_TRUE(res);
  EXPECT_TRUE(QJsonDocument::fromJson(QByteArray::fromStdString(res->body))
                  .object()
                  .value("data")
                  .toObject()
                  .value("IsAttention")
                  .toBool());
}

TEST_F(DatingRoutesTest, TheApiHostsBareAddressAnswersASessionsEmptySave) {
  const QString token = imseed::apiToken(standin->httpPort(), imseed::kLiu);
  httplib::Client http("127.0.0.1", standin->httpPort());
  struct Case {
    const char *name;
    std::string token;
    int result;
  };
  for (const Case &c : {Case{"live session", token.toStdString(), 1}, Case{"no session", "", -44},
                        Case{"forged", "forged", -44}}) {
    httplib::Headers headers;
    if (!c.token.empty()) headers.emplace("token", c.token);
    // Posts an empty form to the bare prefix, with no route name after it; only the token decides
    // the answer.
    const auto res = http.Post(Standin::apiPrefix(), headers, "", "application/x-www-form-urlencoded");
    ASSERT_TRUE(res) << c.name;
    EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object().value("Result").toInt(), c.result)
        << c.name;
  }
}

TEST_F(DatingRoutesTest, PicturesOfKnownProfilesOnly) {
  httplib::Client http("127.0.0.1", standin->httpPort());
  struct Case {
    std::string path;
    int status;
  };
  // Pictures exist in two forms: one per profile id, and numbered ones counted from 1 up to the
  // profile's own number of photos. So 1002417_1 is found, while 1002417_2 and 100231_1 are not.
  const Case cases[] = {
      {Standin::apiPrefix() + "Upload/Dating/200110.jpg", 200},
      {Standin::apiPrefix() + "Upload/Dating/999999.jpg", 404},
      {Standin::imagePrefix() + "dating/1002417_1.jpg", 200},    // the one photo of a one-photo profile
      {Standin::imagePrefix() + "dating/1002417_2.jpg", 404},
      {Standin::imagePrefix() + "dating/10025839_3.jpg", 200},   // three photos
      {Standin::imagePrefix() + "dating/100231_1.jpg", 404},     // no photos
  };
  for (const Case &c : cases) {
    const auto res = http.Get(c.path);
    ASSERT_TRUE(res) << c.path;
    EXPECT_EQ(res->status, c.status) << c.path;
    // A status of 200 alone would also pass for a body that is no picture, so the bytes must
    // decode as JPEG.
    if (c.status == 200) EXPECT_FALSE(QImage::fromData(QByteArray::fromStdString(res->body), "JPEG").isNull()) << c.path;
  }
}

}  // namespace
