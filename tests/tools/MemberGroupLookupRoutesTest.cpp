// The stand-in's member and group lookups: public member records for a live
// session, group entries in the order asked with their circle, pictures the
// host serves, group entries only for the member whose session came with the
// request, and private groups only for their members.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QImage>
#include <httplib.h>

#include "ImHub.h"
#include "ImSeedSession.h"
#include "StandinSuite.h"

class MemberGroupLookupRoutesTest : public StandinSuite {
 protected:
  // An empty token sends no token header at all, which is how the tests ask without a session. A
  // failed request is recorded as a test failure and leaves an empty body, which parses to an
  // empty object, so callers can read fields from the result without checking it first.
  QJsonObject post(const char *path, const httplib::Params &form, const QString &token = {}) {
    httplib::Client http("127.0.0.1", standin->httpPort());
    httplib::Headers headers;
    if (!token.isEmpty()) headers.emplace("token", token.toStdString());
    const auto res = http.Post(Standin::apiPrefix() + path, headers, form);
    EXPECT_TRUE(res && res->status == 200);
    lastBody = res ? res->body : std::string();
    return QJsonDocument::fromJson(QByteArray::fromStdString(lastBody)).object();
  }
  // Each post call overwrites this, so a search of it belongs before the next request.
  std::string lastBody;
};

TEST_F(MemberGroupLookupRoutesTest, MemberRecordsArePublicOnes) {
  const QString token = imseed::apiToken(standin->httpPort(), imseed::kLi);
  ASSERT_FALSE(token.isEmpty());
  const QJsonObject found = post("API/GetUsersInfoByCRUID", {{"cruid", "100231"}}, token);
  EXPECT_EQ(found.value("Result").toInt(), 1);
  const QJsonObject record = found.value("Data").toObject();
  EXPECT_EQ(record.value("yl3").toString(), QStringLiteral("张伟"));
  EXPECT_EQ(record.value("sName").toString(), QStringLiteral("张伟"));
  EXPECT_EQ(record.value("SUID").toString(), "520231");
  EXPECT_EQ(record.value("yl2").toString(), "Upload/Head/100231.jpg");
  EXPECT_EQ(record.value("cruID").toString(), "100231");
  // The raw body is searched rather than the record's keys, so a nested field would be found too.
  // The last entry is a value, not a field name, and catches a password sent under another key.
  for (const char *secret : {"password", "Password", "salt", "hash", "token", "zhangwei123"})
    EXPECT_EQ(lastBody.find(secret), std::string::npos) << secret;

  // The last id begins with 张伟's number, so a lookup that read only the leading digits would
  // wrongly find him.
  for (const char *unknown : {"999999", "", "100231 OR 1=1"}) {
    const QJsonObject missing = post("API/GetUsersInfoByCRUID", {{"cruid", unknown}}, token);
    EXPECT_EQ(missing.value("Result").toInt(), 0) << unknown;
    // isNull is false for a key that is absent, so Data has to be in the reply as an explicit
    // null.
    EXPECT_TRUE(missing.value("Data").isNull()) << unknown;
  }
}

TEST_F(MemberGroupLookupRoutesTest, MemberRecordsKeepPhonesAndNumbersToThemselves) {
  const QString token = imseed::apiToken(standin->httpPort(), imseed::kLi);
  // 张伟 lets others find him by phone, 王芳 does not: neither record carries
  // the number whole, only the masked form the member detail page shows.
  // The credit id, the card number and the sign-up time are what that page
  // shows and asks with.
  struct Case {
    // phone is the full number that may not appear anywhere in the reply. masked keeps its first
    // three and last four digits, so 13800138001 becomes 138****8001.
    const char *cruid, *phone, *masked, *code, *cuid;
  };
  // The ID-card number goes masked but for its first and last four (a short
  // one wholly), as the phone.
  for (const Case &c : {Case{"100231", "13800138001", "138****8001", "1101**********1236", "C100231"},
                        Case{"10025839", "15012345673", "150****5673", "4401**********3426", "C10025839"}}) {
    const QJsonObject found = post("API/GetUsersInfoByCRUID", {{"cruid", c.cruid}}, token);
    ASSERT_EQ(found.value("Result").toInt(), 1) << c.cruid;
    const QJsonObject record = found.value("Data").toObject();
    // These keys must be absent altogether, since a flag sent as "0" would still tell the asker
    // what the member has chosen.
    for (const char *key : {"isPhoneSearch", "isShowCredit", "password"})
      EXPECT_FALSE(record.contains(key)) << c.cruid << " " << key;
    EXPECT_EQ(lastBody.find(c.phone), std::string::npos) << c.cruid;
    EXPECT_EQ(record.value("sPhone").toString(), QString::fromLatin1(c.masked));
    EXPECT_EQ(record.value("sCode").toString(), QString::fromLatin1(c.code));
    EXPECT_EQ(record.value("CUID").toString(), QString::fromLatin1(c.cuid));
  }
  // Her own record carries her own number.
  const QJsonObject own = post("API/GetUsersInfoByCRUID", {{"cruid", "1002417"}}, token);
  EXPECT_EQ(own.value("Data").toObject().value("sPhone").toString(), "13912345672");
}

TEST_F(MemberGroupLookupRoutesTest, MemberRecordsNeedALiveSession) {
  // A request without a token and one with a token that belongs to no session get the same answer,
  // though the id asked for exists.
  for (const QString &token : {QString(), QStringLiteral("0123456789abcdef")}) {
    const QJsonObject refused = post("API/GetUsersInfoByCRUID", {{"cruid", "100231"}}, token);
    EXPECT_EQ(refused.value("Result").toInt(), -44) << token.toStdString();
    EXPECT_TRUE(refused.value("Data").isNull()) << token.toStdString();
    EXPECT_EQ(lastBody.find("13800138001"), std::string::npos);
  }
}

TEST_F(MemberGroupLookupRoutesTest, PrivateGroupsShowThemselvesToTheirMembersOnly) {
  // 北京创业交流群 (…002) is private to 张伟; 诚信商友会 (…001) is public.
  struct Case {
    imseed::Member member;
    const char *suid;
    QStringList expected;
  };
  // The private group is asked for first, so 张伟 gets both ids in the order sent. For the other two
  // it is left out of the list and Result stays 1, so the omission is not reported as an error.
  const Case cases[] = {
      {imseed::kZhang, "520231", {"1445330000002", "1445330000001"}},
      {imseed::kLi, "5202417", {"1445330000001"}},
      {imseed::kLiu, "520264", {"1445330000001"}},
  };
  for (const Case &c : cases) {
    const QString token = imseed::apiToken(standin->httpPort(), c.member);
    const QJsonObject found = post("API/GetQunListByIds", {{"qunIDs", "1445330000002,1445330000001"}, {"suid", c.suid}}, token);
    ASSERT_EQ(found.value("Result").toInt(), 1) << c.suid;
    QStringList ids;
    for (const QJsonValue &g : found.value("Data").toArray()) ids << g.toObject().value("dc").toObject().value("ID").toString();
    EXPECT_EQ(ids, c.expected) << c.suid;
    // Leaving the entry out of Data is not enough: the group's title may not turn up elsewhere in
    // the reply either.
    if (!c.expected.contains("1445330000002")) EXPECT_EQ(lastBody.find("北京创业交流群"), std::string::npos) << c.suid;
  }
  // Removed from the group: no longer a member, no longer shown.
  const std::optional<SeedData::Group> before = standin->hub().hubStore().group("1445330000002");
  // Stops before the removal if there is no copy, because the last line dereferences it to put the
  // group back.
  ASSERT_TRUE(before);
  ASSERT_TRUE(standin->hub().removeMember("1445330000002", "100231"));
  const QJsonObject after = post("API/GetQunListByIds", {{"qunIDs", "1445330000002"}, {"suid", "520231"}},
                                 imseed::apiToken(standin->httpPort(), imseed::kZhang));
  EXPECT_TRUE(after.value("Data").toArray().isEmpty());
  standin->hub().hubStore().saveGroup(*before);  // the suite's host is shared
}

TEST_F(MemberGroupLookupRoutesTest, GroupEntriesInOrderForTheSessionsOwnMember) {
  const QString token = imseed::apiToken(standin->httpPort(), imseed::kZhang);
  ASSERT_FALSE(token.isEmpty());
  const QJsonObject found =
      post("API/GetQunListByIds", {{"qunIDs", "1445330000003,1445330000001,1999999999999"}, {"suid", "520231"}}, token);
  ASSERT_EQ(found.value("Result").toInt(), 1);
  const QJsonArray groups = found.value("Data").toArray();
  // Three ids were asked for and 1999999999999 has no group, so it is skipped without leaving a
  // gap. The first two were sent in descending order, so a list sorted by id would fail the checks
  // below.
  ASSERT_EQ(groups.size(), 2);
  EXPECT_EQ(groups[0].toObject().value("dc").toObject().value("ID").toString(), "1445330000003");
  EXPECT_EQ(groups[0].toObject().value("ac").toObject().value("ID").toInt(), 301);
  EXPECT_EQ(groups[1].toObject().value("dc").toObject().value("ID").toString(), "1445330000001");
  // A group without a circle still carries the ac key, with null as its value.
  EXPECT_TRUE(groups[1].toObject().value("ac").isNull());

  // Img holds a path relative to the API prefix, so it is appended to the prefix as it stands.
  const QString img = groups[1].toObject().value("dc").toObject().value("Img").toString();
  httplib::Client http("127.0.0.1", standin->httpPort());
  const auto picture = http.Get(Standin::apiPrefix() + img.toStdString());
  ASSERT_TRUE(picture && picture->status == 200);
  // Status 200 alone would also pass for a text page; decoding the body shows that it is a
  // picture.
  EXPECT_FALSE(QImage::fromData(QByteArray::fromStdString(picture->body)).isNull());
  const auto unknown = http.Get(Standin::apiPrefix() + "Upload/app_QTX/1999999999999.jpg");
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->status, 404);
}

TEST_F(MemberGroupLookupRoutesTest, ForeignOrMissingSessionsAreRefused) {
  const QString token = imseed::apiToken(standin->httpPort(), imseed::kZhang);
  struct Case {
    const char *name;
    QString token;
    const char *suid;
  };
  // The suid has to be that of the session's own member, here 520231 for 张伟, and a live token does
  // not make up for an empty one. Each case asks for the public group, so a refusal comes from the
  // session or the suid and not from the group being private.
  const Case cases[] = {
      {"another member's suid", token, "5202417"},
      {"no session", QString(), "520231"},
      {"unknown session", QStringLiteral("0123456789abcdef"), "520231"},
      {"no suid", token, ""},
  };
  for (const Case &c : cases) {
    const QJsonObject refused = post("API/GetQunListByIds", {{"qunIDs", "1445330000001"}, {"suid", c.suid}}, c.token);
    EXPECT_EQ(refused.value("Result").toInt(), -44) << c.name;
    EXPECT_TRUE(refused.value("Data").isNull()) << c.name;
  }
}

TEST_F(MemberGroupLookupRoutesTest, MemberPicturesOfTheirRecordsOnly) {
  httplib::Client http("127.0.0.1", standin->httpPort());
  // This is the path that the yl2 field of 张伟's record gives.
  const auto picture = http.Get(Standin::apiPrefix() + "Upload/Head/100231.jpg");
  ASSERT_TRUE(picture && picture->status == 200);
  EXPECT_FALSE(QImage::fromData(QByteArray::fromStdString(picture->body)).isNull());
  // 李娜 has no picture path; an unknown id has no record.
  for (const char *path : {"Upload/Head/1002417.jpg", "Upload/Head/999999.jpg"}) {
    const auto none = http.Get(Standin::apiPrefix() + path);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->status, 404) << path;
  }
}
