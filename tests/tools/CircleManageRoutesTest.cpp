// The stand-in's routes for running a circle: the member list, roles and
// removals at the creator's hands only, inviting, the information page's
// detail with hiding, the search permission, dissolving and leaving, and the
// search that honours the permission. 张伟 creates circle 302 in the seed.
#include "SignedInRoutes.h"

namespace {

// Exercises the management of circle 302 with 张伟 as creator and 李娜 outside until inviteLi brings
// her in. Much of it goes through MyCirclesAction, where the type selects the act: "1" appoints,
// "2" dismisses, "3" removes and "5" lists. Roles are 3 for the creator, 2 for a manager and 1 for
// a plain member, and roleOf reads them back through the creator's own listing after each change.
// Searches go through found, which returns circle ids in the order of the reply. The last test
// starts a second host on the same directory to see that a dissolved circle stays gone.
class CircleManageRoutesTest : public SignedInRoutes {
 protected:
  // 李娜 joins 张伟's circle by his invitation.
  void inviteLi() {
    // A failed ASSERT leaves only this helper; the calling test runs on with 李娜 still outside.
    ASSERT_EQ(post("API/MyCirclesAddPersons", {{"mcid", "302"}, {"cruids", kLi}}, zhangToken).value("Result").toInt(), 1);
  }
  // For type "5" the "cruid" is the one who asks and must be the session's member, unlike in
  // action below.
  QJsonArray members(const std::string &token, const char *asker) {
    return post("API/MyCirclesAction", {{"mcid", "302"}, {"cruid", asker}, {"type", "5"}}, token).value("Data").toArray();
  }
  // Asks as the creator, so it works only while he has the circle. 0 means not in the list, and an
  // answer without Data gives 0 as well.
  int roleOf(const char *member) {
    for (const QJsonValue &v : members(zhangToken, kZhang))
      if (v.toObject().value("cruid").toString() == member) return v.toObject().value("yl").toInt();
    return 0;
  }
  // Here "cruid" is the member acted upon; who acts is known from the token alone.
  int action(const std::string &token, const char *target, const char *type, const char *mcid = "302") {
    return post("API/MyCirclesAction", {{"mcid", mcid}, {"cruid", target}, {"type", type}}, token).value("Result").toInt();
  }
  QJsonObject detail(const std::string &token, const char *asker, const std::string &path = "/api/ViewData/GetMyCircleDetailsByID") {
    return post(path, {{"mcid", "302"}, {"cruid", asker}}, token);
  }
  // An empty token is replaced by 李娜's, so this helper cannot search without a session. It expects
  // Result 1 each time, which means that a search without a match is a success with an empty list.
  QStringList found(const httplib::Params &form, const std::string &token = "") {
    QStringList ids;
    const QJsonObject got = post("/API/SearchCircles1", form, token.empty() ? liToken : token);
    EXPECT_EQ(got.value("Result").toInt(), 1);
    for (const QJsonValue &v : got.value("Data").toArray()) ids << v.toObject().value("ID").toVariant().toString();
    return ids;
  }
};

TEST_F(CircleManageRoutesTest, MemberListNamesEveryMemberWithRole) {
  inviteLi();
  const QJsonArray list = members(liToken, kLi);
  ASSERT_EQ(list.size(), 2);
  EXPECT_EQ(list.at(0).toObject().value("cruid").toString(), kZhang);
  EXPECT_EQ(list.at(0).toObject().value("yl").toInt(), 3);
  // This list has the member's name in yl3, while the member list inside the detail has it in yl4.
  EXPECT_EQ(list.at(0).toObject().value("yl3").toString(), "张伟");
  EXPECT_EQ(list.at(1).toObject().value("yl").toInt(), 1);
  // The angle brackets belong to the name and arrive as literal characters, neither escaped nor
  // stripped.
  EXPECT_EQ(list.at(1).toObject().value("yl3").toString(), "<b>李娜</b>");
  // Only for the session's own member, and only to members of the circle.
  EXPECT_EQ(post("API/MyCirclesAction", {{"mcid", "302"}, {"cruid", kZhang}, {"type", "5"}}, liToken).value("Result").toInt(), -44);
  // She asks under her own id but is not in 301, hence 0 and not the -44 of a wrong identity.
  EXPECT_EQ(post("API/MyCirclesAction", {{"mcid", "301"}, {"cruid", kLi}, {"type", "5"}}, liToken).value("Result").toInt(), 0);
}

TEST_F(CircleManageRoutesTest, OnlyTheCreatorChangesRolesAndRemovesNeverHimself) {
  inviteLi();
  struct Case {
    const char *name;
    // A null pointer stands for a request without a session; the loop turns it into an empty
    // token.
    const std::string *token;
    const char *target;
    const char *type;
    int result;
    int liRoleAfter;
  };
  // The rows run in order on one circle and each starts from the role the row before left. 李娜 goes
  // 1, 1, 2, 2, 2, 2, 1, 1, 1, 0, 0, so moving a row changes what the later ones test. The try to
  // remove the creator, for one, comes from a manager only because of the appointment two rows
  // earlier.
  const Case cases[] = {
      {"a member appoints himself", &liToken, kLi, "1", 0, 1},
      {"dismissing a member", &zhangToken, kLi, "2", 0, 1},
      {"the creator appoints", &zhangToken, kLi, "1", 1, 2},
      {"appointing a manager again", &zhangToken, kLi, "1", 0, 2},
      {"a manager removes the creator", &liToken, kZhang, "3", 0, 2},
      {"the creator removes himself", &zhangToken, kZhang, "3", 0, 2},
      {"the creator dismisses", &zhangToken, kLi, "2", 1, 1},
      {"an unknown type", &zhangToken, kLi, "9", 0, 1},
      {"no token", nullptr, kLi, "3", -44, 1},
      {"the creator removes", &zhangToken, kLi, "3", 1, 0},
      {"removing one not in the circle", &zhangToken, kLi, "3", 0, 0},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(action(c.token ? *c.token : std::string(), c.target, c.type), c.result) << c.name;
    EXPECT_EQ(roleOf(kLi), c.liRoleAfter) << c.name;
    // Checked after every row, since his role must stay 3 both when he is the target and when she
    // is.
    EXPECT_EQ(roleOf(kZhang), 3) << c.name;
  }
  EXPECT_EQ(action(zhangToken, kLi, "1", "999"), 0);
}

TEST_F(CircleManageRoutesTest, InvitingIsForCreatorAndManagersAndSkipsMembersAndStrangers) {
  EXPECT_EQ(post("API/MyCirclesAddPersons", {{"mcid", "302"}, {"cruids", kLi}}, liToken).value("Result").toInt(), 0);
  EXPECT_EQ(post("API/MyCirclesAddPersons", {{"mcid", "302"}, {"cruids", ""}}, zhangToken).value("Result").toInt(), 0);
  // Of four entries only the first adds anyone: 张伟 is in already, 999999 is no known member and 李娜
  // comes a second time. The count below therefore goes from 1 to 2, and the call still answers 1.
  const std::string ids = std::string(kLi) + "," + kZhang + ",999999," + kLi;
  EXPECT_EQ(post("API/MyCirclesAddPersons", {{"mcid", "302"}, {"cruids", ids}}, zhangToken).value("Result").toInt(), 1);
  EXPECT_EQ(members(zhangToken, kZhang).size(), 2);
}

TEST_F(CircleManageRoutesTest, DetailCarriesMembersAsJsonTextAndTheAskersHiddenFlag) {
  inviteLi();
  for (const std::string path : {"/api/ViewData/GetMyCircleDetailsByID", "api/ViewData/GetMyCircleDetailsByID"}) {
    const QJsonObject got = detail(liToken, kLi, path);
    ASSERT_EQ(got.value("Result").toInt(), 1) << path;
    const QJsonObject data = got.value("Data").toObject();
    EXPECT_EQ(data.value("qName").toString(), "北京创业交流");
    EXPECT_EQ(data.value("yl6").toString(), "张伟");
    // 2 is the seed's search setting, by number only, which the search test below starts from.
    EXPECT_EQ(data.value("isSearchName").toInt(), 2);
    // In this detail yl7 is the asker's own hidden flag; on the circle's card the field of the
    // same name counts the hidden members.
    EXPECT_EQ(data.value("yl7").toInt(), 0);
    const QJsonArray list = QJsonDocument::fromJson(data.value("yl4").toString().toUtf8()).array();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list.at(1).toObject().value("cruid").toString(), kLi);
    EXPECT_EQ(list.at(1).toObject().value("yl").toInt(), 1);
    EXPECT_EQ(list.at(1).toObject().value("yl4").toString(), "<b>李娜</b>");
  }
  EXPECT_EQ(detail(liToken, kZhang).value("Result").toInt(), -44);

  // Hiding: "1" hides, "2" stops; a hidden member leaves the others' strip.
  auto hide = [&](const char *value) {
    // The path's prefix matters: under /api/ViewData/ type "1" with a value sets the asker's
    // hiding, while the action of the same name under /API/ takes the type as the search
    // permission.
    return post("/api/ViewData/UpdateMyCircleConfig", {{"mcid", "302"}, {"type", "1"}, {"cruid", kLi}, {"value", value}}, liToken)
        .value("Result").toInt();
  };
  EXPECT_EQ(hide("1"), 1);
  EXPECT_EQ(detail(liToken, kLi).value("Data").toObject().value("yl7").toInt(), 1);
  // The circle's card counts her among the hidden members.
  EXPECT_EQ(post("API/GetMyCircleDetailsByID", {{"id", "302"}}, zhangToken).value("Data").toObject().value("yl7").toInt(), 1);
  const QString zhangSees = detail(zhangToken, kZhang).value("Data").toObject().value("yl4").toString();
  // 张伟 now sees one entry where the list had two, although 李娜 is still a member and can read the
  // detail herself.
  EXPECT_EQ(QJsonDocument::fromJson(zhangSees.toUtf8()).array().size(), 1);
  EXPECT_EQ(hide("2"), 1);
  EXPECT_EQ(detail(liToken, kLi).value("Data").toObject().value("yl7").toInt(), 0);
  EXPECT_EQ(hide("7"), 0);
  EXPECT_EQ(post("/api/ViewData/UpdateMyCircleConfig", {{"mcid", "302"}, {"type", "1"}, {"cruid", kLi}, {"value", "1"}}, zhangToken)
                .value("Result").toInt(), -44);
}

TEST_F(CircleManageRoutesTest, SearchPermissionIsSetByCreatorOrManagerAndHonoured) {
  inviteLi();
  // The type is the permission itself: "1" opens the circle to searches by name and number, "2" by
  // number only and "3" to none. No "cruid" is sent, so the token alone decides who is asking.
  auto setting = [&](const std::string &token, const char *type) {
    return post("/API/UpdateMyCircleConfig", {{"mcid", "302"}, {"type", type}}, token).value("Result").toInt();
  };
  EXPECT_EQ(setting(liToken, "1"), 0);  // a plain member
  // The seed's "2": by number only.
  EXPECT_EQ(found({{"msg", "创业"}, {"cruid", kLi}}), QStringList{"301"});  // 301 by its tag, not 302
  // qzID takes the circle's public number, 100302 for the circle with id 302.
  EXPECT_EQ(found({{"qzID", "100302"}, {"cruid", kLi}}), QStringList{"302"});
  EXPECT_EQ(setting(zhangToken, "1"), 1);
  EXPECT_EQ(found({{"msg", "创业交流"}, {"cruid", kLi}}), (QStringList{"301", "302"}));  // 301 by its tag
  // With permission "1" the free text is matched against the number too, not only against names
  // and tags.
  EXPECT_EQ(found({{"msg", "100302"}, {"cruid", kLi}}), QStringList{"302"});
  EXPECT_TRUE(found({{"qzID", "302"}, {"cruid", kLi}}).isEmpty());  // the number, not the id
  // Blank text finds nothing, rather than matching every circle.
  EXPECT_TRUE(found({{"msg", "   "}, {"cruid", kLi}}).isEmpty());
  // Must come before the next line, which would answer 0 for her as a plain member, as it did at
  // the top.
  ASSERT_EQ(action(zhangToken, kLi, "1"), 1);
  EXPECT_EQ(setting(liToken, "3"), 1);  // a manager
  // "3" closes the search by number as well, even to her, who is a manager of the circle.
  EXPECT_TRUE(found({{"qzID", "100302"}, {"cruid", kLi}}).isEmpty());
  EXPECT_TRUE(found({{"msg", "北京创业交流"}, {"cruid", kLi}}).isEmpty());
  EXPECT_EQ(setting(zhangToken, "4"), 0);
  EXPECT_EQ(post("/API/SearchCircles1", {{"msg", "北京"}, {"cruid", kZhang}}, liToken).value("Result").toInt(), -44);
}

TEST_F(CircleManageRoutesTest, CreatorDissolvesOthersLeaveAndItSurvivesARestart) {
  inviteLi();
  // One route both leaves and dissolves, depending on who "Cruid" is, so naming the creator from
  // her session must be refused or she could end his circle.
  EXPECT_EQ(post("API/JieSanCircles", {{"mcid", "302"}, {"Cruid", kZhang}}, liToken).value("Result").toInt(), -44);
  // For a plain member the call takes only her out; the circle stays, as the creator can still
  // dissolve it below.
  EXPECT_EQ(post("API/JieSanCircles", {{"mcid", "302"}, {"Cruid", kLi}}, liToken).value("Result").toInt(), 1);
  EXPECT_EQ(roleOf(kLi), 0);
  EXPECT_EQ(post("API/JieSanCircles", {{"mcid", "302"}, {"Cruid", kLi}}, liToken).value("Result").toInt(), 0);
  EXPECT_EQ(post("API/JieSanCircles", {{"mcid", "302"}, {"Cruid", kZhang}}, zhangToken).value("Result").toInt(), 1);
  EXPECT_TRUE(post("API/GetMyCircle", {{"cruid", kZhang}}, zhangToken).value("Data").toArray().isEmpty());

  host.reset();
  // The new host gets only the state directory, so circles and sessions alike must come from what
  // was written there.
  host = std::make_unique<Standin>(state.path());
  ASSERT_TRUE(host->start());
  EXPECT_TRUE(post("API/GetMyCircle", {{"cruid", kZhang}}, zhangToken).value("Data").toArray().isEmpty());
  // 0 and not -44 shows that the old token still holds after the restart and that the circle is
  // what is gone. The empty list above could not tell these two apart.
  EXPECT_EQ(detail(zhangToken, kZhang).value("Result").toInt(), 0);
}

}  // namespace
