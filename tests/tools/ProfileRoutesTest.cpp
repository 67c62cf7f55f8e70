// The stand-in's SMS codes and profile completion: codes only the host
// knows, one use each; the identity step's checks; the photo stored and the
// profile marked complete.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>

#include "ProfileRoutes.h"
#include "SeedData.h"
#include "SmsRoutesFixture.h"
#include "StandinLogin.h"
#include "StandinStore.h"

namespace {
const std::string kIncomplete = "18612345674";  // 刘洋, "isOver" 0
const std::string kComplete = "13912345672";    // 李娜, "isOver" 1
const char *kId = "11010519491231002X";

std::string noisyPngBase64(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  quint32 seed = 11;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, (seed = seed * 1664525u + 1013904223u) >> 8);
  QByteArray png;
  QBuffer buf(&png);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  return png.toBase64().toStdString();
}
}  // namespace

class ProfileRoutesTest : public SmsRoutesFixture {
 protected:
  // Proves the phone by its SMS code, as the first step of the flow does.
  void prove(const std::string &phone) { ASSERT_EQ(verify(phone, "5", requestCode(phone, "5"))->body, "1"); }
  // Signs in as the app does; the reply's "Result" and its token.
  int login(const std::string &phone, const std::string &password, std::string *token = nullptr) {
    const QString p = QString::fromStdString(phone), pw = QString::fromStdString(password);
    auto res = client->Post("/Account/App_Login1",
                            {{"pu", phone}, {"cct", standinlogin::kCct.toStdString()}, {"bt", "2"}, {"at", "10"},
                             {"pl", std::to_string(pw.size())}},
                            httplib::Params{{"UserName", phone},
                                            {"Password", standinlogin::codedPassword(p, pw, 2)->toStdString()}});
    EXPECT_TRUE(res);
    if (!res) return 0;
    if (token) *token = res->get_header_value("Token");
    return QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object()["Result"].toInt();
  }
  QJsonObject submitIdentity(const std::string &phone, const std::string &name, const std::string &number,
                             const httplib::Headers &headers = {}) {
    return postJson("API/PerfectPersonData",
                    {{"userName", phone}, {"Phone", phone}, {"code", number}, {"sfzName", name}, {"regSourche", "iOS"}},
                    headers);
  }
};

TEST_F(ProfileRoutesTest, CodeRequestsAnswerWithABareIntegerAndTheCodeInTheHeader) {
  struct Case {
    std::string phone, kind, body;
  };
  const Case cases[] = {{"1861234567", "5", "0"},
                        {kIncomplete, "7", "0"},
                        {"13000000000", "5", "-5"},
                        {"13000000000", "3", "-5"},
                        {kIncomplete, "5", "1"},
                        {kComplete, "3", "1"}};
  for (const Case &c : cases) {
    auto res = post("Public/GetValidateCode", {{"mobile", c.phone}, {"type", c.kind}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->body, c.body) << c.phone << " " << c.kind;
    // "-5" carries the header too (the app reads -5 only with it), but no code.
    EXPECT_EQ(res->has_header("cuserm"), c.body != "0") << c.phone;
    if (c.body == "-5")
      EXPECT_NE(QByteArray::fromBase64(QByteArray::fromStdString(res->get_header_value("cuserm"))).size(), 6);
    if (c.body != "1") continue;
    const QByteArray code = QByteArray::fromBase64(QByteArray::fromStdString(res->get_header_value("cuserm")));
    EXPECT_EQ(code.size(), 6);
    auto last = client->Get("/standin/lastcode?phone=" + c.phone);
    ASSERT_TRUE(last);
    const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(last->body)).object();
    EXPECT_EQ(o["code"].toString().toLatin1(), code);
    EXPECT_EQ(o["type"].toString().toStdString(), c.kind);
  }
  auto none = client->Get("/standin/lastcode?phone=13000000000");
  ASSERT_TRUE(none);
  EXPECT_EQ(none->status, 404);
}

TEST_F(ProfileRoutesTest, VerificationChecksTheHostsOwnCodeOnce) {
  const std::string code = requestCode(kIncomplete, "5");
  const std::string wrong = code == "000000" ? "000001" : "000000";
  auto bad = verify(kIncomplete, "5", wrong);
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->body, "0");
  // The right code with a header that does not carry it.
  auto mismatched = post("Public/Verification", {{"mobile", kIncomplete}, {"code", code}, {"type", "5"}},
                         {{"cuserm", b64(wrong)}});
  EXPECT_EQ(mismatched->body, "0");
  auto otherKind = verify(kIncomplete, "3", code);
  EXPECT_EQ(otherKind->body, "0");
  auto good = verify(kIncomplete, "5", code);
  EXPECT_EQ(good->body, "1");
  auto again = verify(kIncomplete, "5", code);
  EXPECT_EQ(again->body, "0");
}

TEST_F(ProfileRoutesTest, FiveWrongCodesVoidTheCode) {
  const std::string code = requestCode(kIncomplete, "5");
  const std::string wrong = code == "999999" ? "999998" : "999999";
  for (int i = 0; i < 5; ++i) EXPECT_EQ(verify(kIncomplete, "5", wrong)->body, "0");
  EXPECT_EQ(verify(kIncomplete, "5", code)->body, "0");
}

TEST_F(ProfileRoutesTest, IdentityStepChecksItsInput) {
  struct Case {
    std::string name, number;
    int result;
  };
  const Case cases[] = {{"刘", kId, -1},
                        {"Liu Yang", kId, -1},
                        {"刘洋", "110105194912310021", -1},  // wrong check character
                        {"刘洋", "1101051949123100", -1},
                        {"刘洋", "11010519491231002x", 1}};
  // Still under the guest name a new member gets.
  standin->store().update("members", [](QJsonObject &doc) {
    QJsonObject byPhone = doc["byPhone"].toObject();
    QJsonObject entry = byPhone[QString::fromStdString(kIncomplete)].toObject();
    QJsonObject record = entry["record"].toObject();
    record["yl3"] = QStringLiteral("游客_520264");
    record["sName"] = QString();
    entry["record"] = record;
    byPhone[QString::fromStdString(kIncomplete)] = entry;
    doc["byPhone"] = byPhone;
    return true;
  });
  prove(kIncomplete);
  for (const Case &c : cases) {
    EXPECT_EQ(submitIdentity(kIncomplete, c.name, c.number)["Result"].toInt(), c.result) << c.name << c.number;
  }
  const auto identity = ProfileRoutes::identityOf(standin->store(), QString::fromStdString(kIncomplete));
  ASSERT_TRUE(identity);
  EXPECT_EQ(identity->name, QStringLiteral("刘洋"));
  EXPECT_EQ(identity->number, QString::fromLatin1(kId));
  // The proven name is the member's name in lists from now on.
  SeedData::Member named;
  ASSERT_TRUE(SeedData::findByPhone(standin->store(), QString::fromStdString(kIncomplete), &named));
  EXPECT_EQ(named.record["yl3"].toString(), QStringLiteral("刘洋"));
  EXPECT_EQ(named.record["sName"].toString(), QStringLiteral("刘洋"));
  // Someone else's number is refused with its holder's phone, masked.
  standin->store().update("members", [](QJsonObject &doc) {
    QJsonObject byPhone = doc["byPhone"].toObject();
    QJsonObject entry = byPhone["17712345675"].toObject();
    QJsonObject record = entry["record"].toObject();
    record["isOver"] = 0;
    entry["record"] = record;
    byPhone["17712345675"] = entry;
    doc["byPhone"] = byPhone;
    return true;
  });
  prove("17712345675");
  const QJsonObject taken = submitIdentity("17712345675", "陈静", kId);
  EXPECT_EQ(taken["Result"].toInt(), ProfileRoutes::kIdentityTaken);
  EXPECT_EQ(taken["Data"].toObject()["Phone"].toString().toStdString(), "186****5674");
  // A complete profile changes only with its own session.
  EXPECT_EQ(submitIdentity(kComplete, "李娜", "110105194912310021")["Result"].toInt(), -1);
  EXPECT_EQ(submitIdentity("13000000000", "王五", "110105194912310021")["Result"].toInt(), -1);
}

// Each check holds to the very end of its field: a name or number with a
// final line break, carriage return or blank is refused and nothing is
// stored. One card stays with one member: a final "x" is "X", and a number
// stored with a final line break before the checks held to the end is found.
TEST_F(ProfileRoutesTest, ChecksHoldToTheVeryEndAndOneCardStaysWithOneMember) {
  prove(kIncomplete);
  for (const char *end : {"\n", "\r\n", " "}) {
    SCOPED_TRACE(QByteArray(end).toPercentEncoding().toStdString());
    EXPECT_EQ(submitIdentity(kIncomplete, std::string("刘洋") + end, kId)["Result"].toInt(), -1);
    EXPECT_EQ(submitIdentity(kIncomplete, "刘洋", kId + std::string(end))["Result"].toInt(), -1);
  }
  EXPECT_FALSE(ProfileRoutes::identityOf(standin->store(), QString::fromStdString(kIncomplete)));
  ASSERT_EQ(submitIdentity(kIncomplete, "刘洋", kId)["Result"].toInt(), 1);

  const std::string other = "17712345675";  // 陈静, made incomplete again
  standin->store().update("members", [&](QJsonObject &doc) {
    QJsonObject byPhone = doc["byPhone"].toObject();
    QJsonObject entry = byPhone[QString::fromStdString(other)].toObject();
    QJsonObject record = entry["record"].toObject();
    record["isOver"] = 0;
    entry["record"] = record;
    byPhone[QString::fromStdString(other)] = entry;
    doc["byPhone"] = byPhone;
    return true;
  });
  prove(other);
  const std::string lowerX = "11010519491231002x";
  const QJsonObject taken = submitIdentity(other, "陈静", lowerX);
  EXPECT_EQ(taken["Result"].toInt(), ProfileRoutes::kIdentityTaken);
  EXPECT_EQ(taken["Data"].toObject()["Phone"].toString().toStdString(), "186****5674");

  // What an older host stored with the line break still holds the card.
  const QString older = QStringLiteral("110105199003071239\n");
  standin->store().update("members", [&](QJsonObject &doc) {
    QJsonObject byPhone = doc["byPhone"].toObject();
    QJsonObject entry = byPhone[QString::fromStdString(other)].toObject();
    entry["identity"] = QJsonObject{{"name", "陈静"}, {"number", older}};
    byPhone[QString::fromStdString(other)] = entry;
    doc["byPhone"] = byPhone;
    return true;
  });
  const QJsonObject stillTaken = submitIdentity(kIncomplete, "刘洋", "110105199003071239");
  EXPECT_EQ(stillTaken["Result"].toInt(), ProfileRoutes::kIdentityTaken);
  EXPECT_EQ(stillTaken["Data"].toObject()["Phone"].toString().toStdString(), "177****5675");
  EXPECT_EQ(ProfileRoutes::identityOf(standin->store(), QString::fromStdString(kIncomplete))->number, QString::fromLatin1(kId));
}

TEST_F(ProfileRoutesTest, TheAcceptedIdentityIsOnTheMembersRecordAndFindsHim) {
  // 刘洋 has no ID number on record yet; the number's 17th digit is even: a woman.
  prove(kIncomplete);
  ASSERT_EQ(submitIdentity(kIncomplete, "刘洋", kId)["Result"].toInt(), 1);
  SeedData::Member member;
  ASSERT_TRUE(SeedData::findByPhone(standin->store(), QString::fromStdString(kIncomplete), &member));
  EXPECT_EQ(member.record["sCode"].toString(), QString::fromLatin1(kId));
  EXPECT_EQ(member.record["sex"].toInt(), 0);
  // Another member finds him by that number (his profile is not complete: no name yet).
  std::string token;
  ASSERT_EQ(login("13800138001", "zhangwei123", &token), 1);
  const QJsonObject found =
      postJson("mobile/InstantMessaging/AddFriends", {{"phone", ""}, {"code", kId}}, {{"token", token}});
  EXPECT_EQ(found["Result"].toInt(), 1) << found["Message"].toString().toStdString();
  EXPECT_EQ(found["Data"].toObject()["cruID"].toVariant().toString(), member.record["cruID"].toString());
  // A man's number says so; a number a seed member holds on his record only is taken.
  ASSERT_EQ(submitIdentity(kIncomplete, "刘洋", "110105199003071239")["Result"].toInt(), 1);
  ASSERT_TRUE(SeedData::findByPhone(standin->store(), QString::fromStdString(kIncomplete), &member));
  EXPECT_EQ(member.record["sex"].toInt(), 1);
  const QJsonObject taken = submitIdentity(kIncomplete, "刘洋", "110105198801011236");
  EXPECT_EQ(taken["Result"].toInt(), ProfileRoutes::kIdentityTaken);
  EXPECT_EQ(taken["Data"].toObject()["Phone"].toString(), "138****8001");
  EXPECT_FALSE(QJsonDocument(taken).toJson().contains("13800138001"));
}

TEST_F(ProfileRoutesTest, PhotoIsStoredAndCompletesTheProfile) {
  const std::string photo = noisyPngBase64(300, 200);
  ASSERT_GT(photo.size(), 8192u);
  const httplib::Params params{{"userName", kIncomplete}, {"Phone", kIncomplete}, {"sfzIMG", photo}};
  prove(kIncomplete);
  EXPECT_EQ(postJson("API/PerfectPersonDataImg", params)["Result"].toInt(), 0);  // no identity yet
  ASSERT_EQ(submitIdentity(kIncomplete, "刘洋", kId)["Result"].toInt(), 1);
  EXPECT_EQ(postJson("API/PerfectPersonDataImg",
                     {{"userName", kIncomplete}, {"Phone", kIncomplete}, {"sfzIMG", "not base64!"}})["Result"]
                .toInt(),
            0);
  EXPECT_EQ(postJson("API/PerfectPersonDataImg", params)["Result"].toInt(), 1);

  SeedData::Member member;
  ASSERT_TRUE(SeedData::findByPhone(standin->store(), QString::fromStdString(kIncomplete), &member));
  EXPECT_EQ(member.record["isOver"].toInt(), 1);
  EXPECT_EQ(member.status, SeedData::Status::Active);
  QImage stored(QDir(dir.path()).filePath("idcards/" + member.record["cruID"].toString() + ".png"));
  EXPECT_EQ(stored.size(), QSize(300, 200));
}

TEST_F(ProfileRoutesTest, IdentityAndPhotoActOnlyForAProvenPhoneOrTheMembersOwnSession) {
  const std::string photo = noisyPngBase64(40, 30);
  auto photoResult = [&](const httplib::Headers &headers) {
    return postJson("API/PerfectPersonDataImg", {{"userName", kIncomplete}, {"Phone", kIncomplete}, {"sfzIMG", photo}},
                    headers)["Result"]
        .toInt();
  };
  // A stranger who only knows the phone number gets nowhere.
  EXPECT_EQ(submitIdentity(kIncomplete, "刘洋", kId)["Result"].toInt(), -1);
  EXPECT_FALSE(ProfileRoutes::identityOf(standin->store(), QString::fromStdString(kIncomplete)));
  // Nor with a code asked for but never verified, or with another member's session.
  requestCode(kIncomplete, "5");
  std::string others;
  ASSERT_EQ(login("13800138001", "zhangwei123", &others), 1);
  EXPECT_EQ(submitIdentity(kIncomplete, "刘洋", kId, {{"token", others}})["Result"].toInt(), -1);
  EXPECT_EQ(photoResult({{"token", others}}), -1);
  // The member's own session may.
  std::string own;
  ASSERT_EQ(login(kIncomplete, "liuyang2024", &own), 1);
  EXPECT_EQ(submitIdentity(kIncomplete, "刘洋", kId, {{"token", own}})["Result"].toInt(), 1);
  EXPECT_EQ(photoResult({}), -1);
  EXPECT_EQ(photoResult({{"token", own}}), 1);

  // An unverified member sent to the identity step by the sign-in: the
  // right password proved the phone there.
  EXPECT_EQ(submitIdentity("17712345675", "陈静", "110105198001010016")["Result"].toInt(), -1);
  EXPECT_EQ(login("17712345675", "chenjing98"), -7);
  EXPECT_EQ(submitIdentity("17712345675", "陈静", "110105198001010016")["Result"].toInt(), -1);
  EXPECT_EQ(login("17712345675", "chenjing99"), -16);
  EXPECT_EQ(submitIdentity("17712345675", "陈静", "110105198001010016")["Result"].toInt(), 1);
}

TEST_F(ProfileRoutesTest, ProvenPhoneMovesAnUnactivatedMemberOn) {
  struct Case {
    const char *before, *after;
  };
  for (const Case c : {Case{"unactivated", "unverified"}, Case{"incomplete", "unverified"}, Case{"active", "active"}}) {
    standin->store().update("members", [&](QJsonObject &doc) {
      QJsonObject byPhone = doc["byPhone"].toObject();
      QJsonObject entry = byPhone[QString::fromStdString(kIncomplete)].toObject();
      entry["status"] = c.before;
      byPhone[QString::fromStdString(kIncomplete)] = entry;
      doc["byPhone"] = byPhone;
      return true;
    });
    ASSERT_EQ(verify(kIncomplete, "5", requestCode(kIncomplete, "5"))->body, "1");
    const QJsonObject entry =
        standin->store().document("members")["byPhone"].toObject()[QString::fromStdString(kIncomplete)].toObject();
    EXPECT_EQ(entry["status"].toString(), QString::fromLatin1(c.after)) << c.before;
  }
}
