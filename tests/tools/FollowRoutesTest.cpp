// "API/ActioncloselyUser": who follows whom, kept by the host, changed only
// for the member of the session token; and the contact-request controls on
// 127.0.0.1 that act as a seed member would.
#include "SignedInRoutes.h"

#include "ImHub.h"
#include "ImHubStore.h"
#include "StandinStore.h"

// Drives the follow route over HTTP, then reads the host's store directly, so that the reply and
// what was really kept are checked apart. The base class supplies the running host and the
// signed-in posting that both tests build on. The first test walks one host through a chain of
// requests in which each starts from the state the one before it left. The second uses the plain
// form controls and checks their status codes against the contact store, so its steps depend on
// their order too.
class FollowRoutesTest : public SignedInRoutes {
 protected:
  QJsonObject follow(const char *cruid, const char *other, const char *type, const std::string &token) {
    return post("API/ActioncloselyUser", {{"cruid", cruid}, {"b_cruid", other}, {"type", type}}, token);
  }
  // The document maps a member's id to an array of the ids he follows. A member without an entry
  // reads as an empty array, the same as one who has unfollowed everybody.
  QJsonArray followedBy(const char *cruid) const {
    return host->store().document("follows").value(QLatin1String(cruid)).toArray();
  }
};

TEST_F(FollowRoutesTest, FollowsAndUnfollowsForTheTokensMemberOnly) {
  struct Case {
    const char *name;
    const char *cruid, *other, *type;
    std::string token;
    int result;
    QJsonArray after;
  };
  // The order matters: after the first row 李娜 stays followed until the "unfollow" row, so a
  // refused request that changed the list anyway would show. "without a session" asks to unfollow
  // for that reason: had it worked, the entry would be gone.
  const Case cases[] = {
      {"follow", kZhang, kLi, "1", zhangToken, 1, {kLi}},
      {"again: still one entry", kZhang, kLi, "1", zhangToken, 1, {kLi}},
      {"in another member's name", kLi, kZhang, "1", zhangToken, -44, {kLi}},
      {"without a session", kZhang, kLi, "2", "", -44, {kLi}},
      {"himself", kZhang, kZhang, "1", zhangToken, 0, {kLi}},
      {"nobody", kZhang, "999", "1", zhangToken, 0, {kLi}},
      {"an unknown type", kZhang, kLi, "3", zhangToken, -1, {kLi}},
      {"unfollow", kZhang, kLi, "2", zhangToken, 1, {}},
      {"unfollow again", kZhang, kLi, "2", zhangToken, 1, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(follow(c.cruid, c.other, c.type, c.token).value("Result").toInt(), c.result);
    EXPECT_EQ(followedBy(kZhang), c.after);
    // The third row names her as the follower under 张伟's token. A route that went by the form's
    // "cruid" would give her an entry here.
    EXPECT_TRUE(followedBy(kLi).isEmpty());
  }
}

TEST_F(FollowRoutesTest, ContactControlsActAsTheNamedMember) {
  auto control = [&](const char *path, const httplib::Params &form) {
    httplib::Result res = client().Post(path, form);
    EXPECT_TRUE(res);
    // Zero is no HTTP status, so a request without a response also fails the comparison that
    // called this.
    return res ? res->status : 0;
  };
  // The seed makes them friends: they part first.
  QList<ImHubStore::Queued> parted;
  // Left as friends, the first request below would get the 409 that the last line expects for an
  // existing contact.
  ASSERT_EQ(host->hub().hubStore().removePair(kLi, kZhang, parted), 1);
  EXPECT_EQ(control("/standin/im/contact/request", {{"user", kLi}, {"to", kZhang}, {"message", "hi"}}), 200);
  EXPECT_EQ(control("/standin/im/contact/accept", {{"user", kLi}, {"from", kZhang}}), 409) << "not his to answer";
  EXPECT_EQ(control("/standin/im/contact/accept", {{"user", kZhang}, {"from", kLi}}), 200);
  EXPECT_TRUE(host->hub().hubStore().areContacts(kZhang, kLi));
  EXPECT_EQ(control("/standin/im/contact/reject", {{"user", kZhang}, {"from", kLi}}), 409) << "answered already";
  EXPECT_EQ(control("/standin/im/contact/request", {{"user", "a b"}, {"to", kZhang}}), 400);
  EXPECT_EQ(control("/standin/im/contact/request", {{"user", kLi}, {"to", kZhang}}), 409) << "a contact already";
}
