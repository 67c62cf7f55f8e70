// Contacts between members on the in-process messaging host: a request goes
// from the signed-in account, only its addressee answers it and the requester
// hears the answer, a removal ends the pair for both, the pairs and requests
// outlive the host's process, and group invitations reach the invited member.
#include <QHash>

#include "ImHub.h"
#include "ImHubStore.h"
#include "ImMessagingFixture.h"
#include "StandinStore.h"

namespace {
// Each test signs members in, attaches one of these logs to each service, and checks a call from
// both ends. The completion gives the caller's outcome, while the log's strings show what was
// pushed to a member. Calls go through imContactsCall, which waits for the completion; pushes
// arrive on their own and are awaited with waitFor. What the host keeps is read from its
// ImHubStore, or from a second store opened on the same folder.
struct ImContactsLog : ImChatListener {
  QStringList events;
  void onContactRequest(const QString &a, const QString &m) override { events << "request:" + a + ":" + m; }
  void onContactRequestAccepted(const QString &a) override { events << "accepted:" + a; }
  void onContactRequestRejected(const QString &a) override { events << "rejected:" + a; }
  void onJoinedGroupByInvitation(const ImGroup &g, const ImError &) override { events << "joined:" + g.groupId; }
};

ImError imContactsCall(const std::function<void(ImChatService::ErrorCompletion)> &call) {
  bool done = false;
  ImError error;
  call([&](const ImError &e) {
    error = e;
    done = true;
  });
  // An expectation and not an assertion, because gtest's ASSERT macros cannot be used in a
  // function that returns a value. After a timeout the test goes on with the default error.
  EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
  return error;
}
}  // namespace

class ImContacts : public ImMessagingSuite {
 protected:
  void SetUp() override {
    ImMessagingSuite::SetUp();
    // Every test starts from the list loadContacts gives, whatever pairs the store held before.
    standin->hub().hubStore().replaceContacts(ImHubStore::loadContacts());
  }
  ImChatService &as(const imseed::Member &m, ImContactsLog *log) {
    ImChatService &s = signedIn(m).chatService();
    // Attached after the sign-in, so the log holds nothing from before it.
    s.attachListener(log);
    return s;
  }
};

TEST_F(ImContacts, OnlyTheAddresseeAnswersAndTheRequesterIsTold) {
  ImContactsLog liLog, liuLog, wangLog;
  ImChatService &li = as(imseed::kLi, &liLog);
  ImChatService &liu = as(imseed::kLiu, &liuLog);
  ImChatService &wang = as(imseed::kWang, &wangLog);
  EXPECT_FALSE(imContactsCall([&](auto done) { li.requestContact("100264", "我是李娜", done); }).isError());
  ASSERT_TRUE(waitFor([&] { return liuLog.events.contains("request:1002417:我是李娜"); }));

  // Nobody but 刘洋 answers it: not the requester, not a third member.
  EXPECT_TRUE(imContactsCall([&](auto done) { li.acceptContactRequest("100264", done); }).isError());
  // A request from 1002417 is pending, but it is addressed to 100264, so 王芳 has nothing to accept.
  EXPECT_TRUE(imContactsCall([&](auto done) { wang.acceptContactRequest("1002417", done); }).isError());
  EXPECT_FALSE(standin->hub().hubStore().areContacts("1002417", "100264"));

  EXPECT_FALSE(imContactsCall([&](auto done) { liu.acceptContactRequest("1002417", done); }).isError());
  ASSERT_TRUE(waitFor([&] { return liLog.events.contains("accepted:100264"); }));
  EXPECT_TRUE(standin->hub().hubStore().areContacts("1002417", "100264"));
  // Asked in both orders, since one acceptance must make the pair readable from either side.
  EXPECT_TRUE(standin->hub().hubStore().areContacts("100264", "1002417"));
  EXPECT_TRUE(li.contactList().contains(ImContact{"100264"}));
  EXPECT_TRUE(liu.contactList().contains(ImContact{"1002417"}));
  // Answered once: a second answer finds no request.
  EXPECT_TRUE(imContactsCall([&](auto done) { liu.rejectContactRequest("1002417", "1", done); }).isError());
  // This has to stand before 王芳 sends her own request below, because the refusal of that one does
  // put an event in her log.
  EXPECT_TRUE(wangLog.events.isEmpty());

  // A refusal is told too, and makes no pair.
  EXPECT_FALSE(imContactsCall([&](auto done) { wang.requestContact("1002417", "", done); }).isError());
  // The message was empty, so the event text ends with the colon.
  ASSERT_TRUE(waitFor([&] { return liLog.events.contains("request:10025839:"); }));
  EXPECT_FALSE(imContactsCall([&](auto done) { li.rejectContactRequest("10025839", "1", done); }).isError());
  ASSERT_TRUE(waitFor([&] { return wangLog.events.contains("rejected:1002417"); }));
  EXPECT_FALSE(standin->hub().hubStore().areContacts("1002417", "10025839"));
}

TEST_F(ImContacts, RequestsThatCannotBeMadeAreRefused) {
  ImContactsLog log;
  ImChatService &zhang = as(imseed::kZhang, &log);
  struct Case {
    const char *name;
    QString to;
    ImError::Code code;
  };
  // The last row relies on SetUp's list, in which 1002417 is already a contact of 100231.
  const Case cases[] = {{"himself", "100231", ImError::InvalidArgument},
                        {"a malformed account", "a b", ImError::InvalidArgument},
                        {"nobody", "999999", ImError::AccountNotFound},
                        {"a contact already", "1002417", ImError::AccountExists}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(imContactsCall([&](auto done) { zhang.requestContact(c.to, "hi", done); }).code(), c.code);
  }
}

TEST_F(ImContacts, ARemovalEndsThePairForBothAndOutlivesTheHost) {
  ImContactsLog zhangLog, liLog;
  ImChatService &zhang = as(imseed::kZhang, &zhangLog);
  ImChatService &li = as(imseed::kLi, &liLog);
  ASSERT_TRUE(li.contactList().contains(ImContact{"100231"}));
  EXPECT_EQ(zhang.contactList(), (ImContactList{{"1002417"}, {"10025839"}}));
  EXPECT_FALSE(imContactsCall([&](auto done) { zhang.removeContact("1002417", true, done); }).isError());
  EXPECT_FALSE(zhang.contactList().contains(ImContact{"1002417"}));
  // 张伟's own list has changed by the time his completion ran, but 李娜's changes only when the push
  // reaches her client, so this one is waited for.
  ASSERT_TRUE(waitFor([&] { return !li.contactList().contains(ImContact{"100231"}); }));
  EXPECT_TRUE(imContactsCall([&](auto done) { li.removeContact("100231", true, done); }).isError()) << "gone already";
  // A pending request too lives in the host's store, not its memory.
  EXPECT_FALSE(imContactsCall([&](auto done) { li.requestContact("10025839", "再来", done); }).isError());
  // A second store on the folder of the running host sees only what has been written to disk.
  ImHubStore reopened(standin->store().dataDir());
  EXPECT_FALSE(reopened.areContacts("100231", "1002417"));
  EXPECT_TRUE(reopened.areContacts("100231", "10025839"));
  QList<ImHubStore::Queued> items;
  // The result 1 shows that the request 李娜 sent to 10025839 a moment ago was found in the reopened
  // store.
  EXPECT_EQ(reopened.answerRequest("1002417", "10025839", false, items), 1);
  // The list the sign-in brings is the host's, in the fixture's order.
  ImChatService &again = as(imseed::kZhang, &zhangLog);
  EXPECT_EQ(again.contactList(), ImContactList{{"10025839"}});
}

TEST_F(ImContacts, AnInvitationIntoAGroupReachesTheInvitedMember) {
  ImContactsLog log;
  ImChatService &liu = as(imseed::kLiu, &log);
  // The invitation is made on the hub itself, so no other member's client takes part.
  ASSERT_TRUE(standin->hub().inviteMember("1445330000001", "100264"));
  ASSERT_TRUE(waitFor([&] { return log.events.contains("joined:1445330000001"); }));
  bool found = false;
  // No fetch is made here: the client must have added the group to its own list by the time the
  // event is logged.
  for (const ImGroup &g : liu.joinedGroups()) found |= g.groupId == "1445330000001";
  EXPECT_TRUE(found);
  EXPECT_FALSE(standin->hub().inviteMember("1445330000001", "100264")) << "a member already";
}
