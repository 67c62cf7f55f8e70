// The stand-in's circle card and joining: the card's record for any
// signed-in member, an application (1, -21 while one waits, 22 past ten
// circles, refused for another member's "cruid"), and the decision by the
// circle's creator or managers only (1, then -21 when handled again), an
// approval making a member that a restart keeps.
#include "SignedInRoutes.h"
#include "CircleKit.h"
#include "ImHub.h"
#include "ImHubStore.h"
#include "StandinSeed.h"
#include "StandinStore.h"

namespace {

// Works the join routes through the fixture's host with two sessions, zhangToken for the creator
// of 302 and liToken for the applicant. Requests go out through apply and decide, and their effect
// is read back through pendingFor and members, so a test can check the stored state as well as the
// answer code. The seed must hold one request of kLi's waiting on 302, since several tests start
// by taking it from the creator's pending list. One test replaces the host with a new one on the
// same directory and signs in again, and the last one reads the messaging queues straight from the
// store.
class CircleJoinRoutesTest : public SignedInRoutes {
 protected:
  // Only the circle, the "cruid" and the session vary; the two names are fixed invented text.
  // Passing the member and the token apart lets a test pair one member's id with another's
  // session.
  QJsonObject apply(const char *circle, const char *cruid, const std::string &token) {
    return post("API/JoinMyCircle",
                {{"ID", "0"}, {"QZ_id", circle}, {"QZ_Name", "x"}, {"cruid", cruid}, {"cruidName", "伪造"},
                 {"WhyJoin", ""}, {"State", "1"}, {"tType", "1"}},
                token);
  }
  // "State" and "joinResult" carry the same value, where "2" approves and "3" rejects. The
  // applicant is fixed to kLi, so this helper can only decide her requests, while reviewer and
  // token are separate so that they can disagree.
  QJsonObject decide(const QString &id, const char *circle, const char *reviewer, const char *state,
                     const std::string &token) {
    return post("/API/JoinMyCircle",
                {{"ID", id.toStdString()}, {"QZ_id", circle}, {"cruid", kLi}, {"State", state}, {"joinResult", state},
                 {"autoCRUID", reviewer}, {"tType", "2"}},
                token);
  }
  // Returns the Data array alone. An answer without one also reads as an empty list, so an
  // emptiness check by itself does not tell a refusal from nothing waiting.
  QJsonArray pendingFor(const char *member, const std::string &token) {
    return post("API/GetJoinMyCircle", {{"cruid", member}}, token).value("Data").toArray();
  }
  QJsonArray members(const char *circle, const std::string &token) {
    const QJsonObject card = post("API/GetMyCircleDetailsByID", {{"id", circle}}, token).value("Data").toObject();
    // The card's yl4 is JSON written as text inside the JSON reply, so it needs a second parse.
    // Text that does not parse yields an empty array, not an error.
    return QJsonDocument::fromJson(card.value("yl4").toString().toUtf8()).array();
  }
};

TEST_F(CircleJoinRoutesTest, TheCardAnswersAnySignedInMember) {
  for (const char *path : {"API/GetMyCircleDetailsByID", "/API/GetMyCircleDetailsByID"}) {
    // 李娜 asks although she is not among the circle's members, whose list below holds only its
    // creator.
    const QJsonObject got = post(path, {{"id", "302"}}, liToken);
    ASSERT_EQ(got.value("Result").toInt(), 1) << path;
    const QJsonObject card = got.value("Data").toObject();
    EXPECT_EQ(card.value("qName").toString(), "北京创业交流");
    EXPECT_EQ(card.value("ID").toInt(), 302);
    EXPECT_EQ(card.value("cruid").toString(), kZhang);
    EXPECT_EQ(card.value("yl6").toString(), "张伟") << "the creator's name";
    EXPECT_EQ(card.value("y").toInt(), 1);
    EXPECT_EQ(card.value("yl7").toInt(), 0);
    const QJsonArray list = QJsonDocument::fromJson(card.value("yl4").toString().toUtf8()).array();
    // Must stop the test on a wrong size, because first() below needs a non-empty array.
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list.first().toObject().value("cruid").toString(), kZhang);
    EXPECT_EQ(list.first().toObject().value("yl4").toString(), "张伟");
  }
  EXPECT_EQ(post("API/GetMyCircleDetailsByID", {{"id", "302"}}, "").value("Result").toInt(), -44);
  // With a valid session an unknown circle answers 0, which keeps it apart from the -44 of a
  // missing session just above.
  EXPECT_EQ(post("API/GetMyCircleDetailsByID", {{"id", "999"}}, liToken).value("Result").toInt(), 0);
}

TEST_F(CircleJoinRoutesTest, ApplicationsActForTheSessionsMemberOnly) {
  // 李娜 already waits on 302; 301 is new to her.
  EXPECT_EQ(apply("302", kLi, liToken).value("Result").toInt(), -21);
  EXPECT_EQ(apply("301", kLi, zhangToken).value("Result").toInt(), -44) << "another member's cruid";
  EXPECT_EQ(apply("301", kLi, "").value("Result").toInt(), -44);
  EXPECT_EQ(apply("999", kLi, liToken).value("Result").toInt(), 0);
  // The creator has no request waiting, so membership gives 0 here and not the -21 of a second
  // application.
  EXPECT_EQ(apply("302", kZhang, zhangToken).value("Result").toInt(), 0) << "the creator is in already";
  // Answers 1 only if the two refused tries on 301 above stored nothing; a request left behind by
  // them would give -21 already here.
  EXPECT_EQ(apply("301", kLi, liToken).value("Result").toInt(), 1);
  EXPECT_EQ(apply("301", kLi, liToken).value("Result").toInt(), -21) << "one request at a time";
  // The list is keyed by reviewer, not by applicant: two of her own requests, on 302 and 301, are
  // waiting at this point and neither shows.
  EXPECT_TRUE(pendingFor(kLi, liToken).isEmpty()) << "she reviews nothing";
}

TEST_F(CircleJoinRoutesTest, TheTenCircleLimitAnswers22) {
  // Ten circles of someone else's with 李娜 in each.
  circlekit::ensureSeeded(host->store());
  // The seeding comes first so that the list read here already holds the seeded circles and the
  // ten are added to them, keeping 301 there to apply to.
  host->store().update(circlekit::kDocument, [&](QJsonObject &doc) {
    QJsonArray list = doc.value("circles").toArray();
    // Makes circles 500 to 509, each created by member 77 with role 3 and holding 李娜 with role 1.
    // She created none of them, so the limit has to count plain membership.
    for (int i = 0; i < 10; ++i)
      list.append(QJsonObject{{"ID", 500 + i},
                              {"qName", QStringLiteral("圈%1").arg(i)},
                              {"cruid", "77"},
                              {"members", QJsonArray{QJsonObject{{"cruid", "77"}, {"yl", 3}},
                                                     QJsonObject{{"cruid", kLi}, {"yl", 1}}}}});
    // toArray() gave a copy, so the longer list has to be put back into the document.
    doc.insert("circles", list);
    return true;
  });
  // 301 would be one circle past ten. The same call answers 1 in the test before, where the ten
  // are not there.
  EXPECT_EQ(apply("301", kLi, liToken).value("Result").toInt(), 22);
}

TEST_F(CircleJoinRoutesTest, DecisionsBelongToTheCreatorAndManagersAndHappenOnce) {
  const QJsonArray pending = pendingFor(kZhang, zhangToken);
  ASSERT_EQ(pending.size(), 1);
  // Going through toVariant() gives the text whether the ID is a JSON number or a string;
  // toString() on a number would give an empty string.
  const QString id = pending.first().toObject().value("ID").toVariant().toString();
  // Reviewer and session agree here, so the -44 comes from her having no say in the circle and not
  // from a mismatch of ids.
  EXPECT_EQ(decide(id, "302", kLi, "2", liToken).value("Result").toInt(), -44) << "the applicant herself";
  EXPECT_EQ(decide(id, "302", kLi, "2", zhangToken).value("Result").toInt(), -44) << "autoCRUID not the session's";
  // "7" is neither approval nor rejection. The request stays open after it, as the approval
  // further down still answers 1.
  EXPECT_EQ(decide(id, "302", kZhang, "7", zhangToken).value("Result").toInt(), 0) << "no such decision";
  EXPECT_EQ(decide("424242", "302", kZhang, "2", zhangToken).value("Result").toInt(), 0);
  // None of the four refused decisions may have let her in, so the creator is still alone.
  EXPECT_EQ(members("302", zhangToken).size(), 1);

  EXPECT_EQ(decide(id, "302", kZhang, "2", zhangToken).value("Result").toInt(), 1);
  // Even the opposite decision cannot reopen a handled request: the member list below still has
  // two entries.
  EXPECT_EQ(decide(id, "302", kZhang, "3", zhangToken).value("Result").toInt(), -21) << "handled already";
  EXPECT_TRUE(pendingFor(kZhang, zhangToken).isEmpty());
  ASSERT_EQ(members("302", zhangToken).size(), 2);
  EXPECT_EQ(post("API/GetMyAddsCircle", {{"cruid", kLi}}, liToken).value("Data").toArray().size(), 1);

  // A restart keeps the member and the handled request.
  host.reset();
  // Only 张伟 is given as an account, since only he signs in again. The membership and the handled
  // request are not in this seed and must come from the state directory.
  QJsonArray seed;
  seed.append(QJsonObject{{"phone", "13800138001"}, {"password", "zhangwei123"},
                          {"record", QJsonObject{{"cruID", kZhang}, {"isOver", 1}}}});
  host = StandinSeed::start(fixtures, state.path(), seed);
  ASSERT_TRUE(host);
  const std::string token = signIn("13800138001", "zhangwei123");
  EXPECT_EQ(members("302", token).size(), 2);
  EXPECT_TRUE(pendingFor(kZhang, token).isEmpty());
}

TEST_F(CircleJoinRoutesTest, ARejectionMakesNoMember) {
  const QJsonArray pending = pendingFor(kZhang, zhangToken);
  ASSERT_EQ(pending.size(), 1);
  const QString id = pending.first().toObject().value("ID").toVariant().toString();
  EXPECT_EQ(decide(id, "302", kZhang, "3", zhangToken).value("Result").toInt(), 1);
  EXPECT_EQ(members("302", zhangToken).size(), 1);
  // A handled request no longer blocks her: this answers 1 where the waiting one gave -21.
  EXPECT_EQ(apply("302", kLi, liToken).value("Result").toInt(), 1) << "she may ask again";
}

// Whose lists changed hears of it at once, as an invisible command waiting in
// his messaging queue: the reviewers of a new request, the applicant of a
// decision; never the one who acted.
TEST_F(CircleJoinRoutesTest, RequestsAndDecisionsAreToldToThoseWhoseListsChanged) {
  // Walks an account's queue and returns the circle of each join notice in queue order. Two
  // notices about one circle give two entries, so the size counts notices and not circles.
  const auto notices = [&](const char *account) {
    QStringList circles;
    for (const ImHubStore::Queued &q : host->hub().hubStore().queued(QString::fromLatin1(account))) {
      const QJsonObject body = q.frame.value("body").toObject();
      // All three marks must match, so other frames in the same queue do not disturb the counts.
      if (q.frame.value("op").toString() == "msg" && body.value("kind").toInt() == 7 &&
          body.value("action").toString() == "circle join changed")
        circles << q.frame.value("ext").toObject().value("circleID").toString();
    }
    return circles;
  };
  // Both queues start without a join notice although the seed has a request waiting, so what is
  // found later was caused by this test.
  ASSERT_TRUE(notices(kZhang).isEmpty());
  ASSERT_TRUE(notices(kLi).isEmpty());
  const QString id = pendingFor(kZhang, zhangToken).first().toObject().value("ID").toVariant().toString();
  ASSERT_EQ(decide(id, "302", kZhang, "3", zhangToken).value("Result").toInt(), 1);
  EXPECT_EQ(notices(kLi), QStringList{"302"}) << "the applicant";
  EXPECT_TRUE(notices(kZhang).isEmpty()) << "the reviewer acted himself";
  ASSERT_EQ(apply("302", kLi, liToken).value("Result").toInt(), 1);
  EXPECT_EQ(notices(kZhang), QStringList{"302"}) << "the creator";
  // Still the single notice of the rejection; her own new application added none to her queue.
  EXPECT_EQ(notices(kLi), QStringList{"302"});
  ASSERT_EQ(apply("302", kLi, liToken).value("Result").toInt(), -21);
  EXPECT_EQ(notices(kZhang).size(), 1) << "a refused request changes nothing";
}

}  // namespace
