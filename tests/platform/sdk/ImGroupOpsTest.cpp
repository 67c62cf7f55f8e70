// Group operations between three members on the in-process messaging host:
// a group made from a worker thread reaches its invitees, only the owner
// renames, removes and dissolves, the owner cannot leave, muting is the
// member's own, and the blocking forms refuse the service's own thread.
#include <QThread>

#include "ImHub.h"
#include "ImHubStore.h"
#include "ImMessagingFixture.h"
#include "StandinStore.h"

// A namespace of its own: the test programs are built in unity batches.
namespace im_group_ops_test {
// Client calls are made through two helpers that both return an ImGroupAnswer: imGroupOpsCall
// waits for an asynchronous completion, and imGroupOpsBlocking runs a blocking form on a worker.
// What the other members hear is read from their logs, where an event becomes one string that a
// test can wait for. What the host stored is read from its ImHubStore. The last test leaves the
// clients out and compares the refusal codes of the hub itself.
struct ImGroupOpsLog : ImChatListener {
  QStringList events;
  void onJoinedGroupByInvitation(const ImGroup &g, const ImError &) override { events << "joined:" + g.title; }
  void onGroupLeft(const ImGroup &g, int reason, const ImError &) override {
    // The reason is kept in the text because it tells two endings apart: the tests expect 0 for a
    // member who was removed and 1 for a group that was dissolved.
    events << QStringLiteral("left:%1:%2").arg(g.title).arg(reason);
  }
  void onGroupInfoUpdated(const ImGroup &g, const ImError &) override {
    // The accounts are joined in the order they arrive, so waiting for such a text checks the
    // whole member list and its order as well as the title.
    events << "updated:" + g.title + ":" + g.memberAccounts.join(",");
  }
};

struct ImGroupAnswer {
  ImGroup group;
  ImError error;
  // Filled in by imGroupOpsCall only; an answer from imGroupOpsBlocking leaves it false whatever
  // thread was used.
  bool onMainThread = false;
};

ImGroupAnswer imGroupOpsCall(const std::function<void(ImChatService::GroupCompletion)> &call) {
  std::optional<ImGroupAnswer> out;
  call([&](const ImGroup &g, const ImError &e) {
    // The thread is looked up inside the completion, the one place where it tells who delivered
    // the answer.
    out = ImGroupAnswer{g, e, QThread::currentThread() == QCoreApplication::instance()->thread()};
  });
  EXPECT_TRUE(QTest::qWaitFor([&] { return out.has_value(); }, 5000));
  // After a timeout the failed expectation is already recorded, and an empty answer lets the test
  // go on instead of throwing on an empty optional.
  return out.value_or(ImGroupAnswer{});
}

// Runs a blocking call on a worker thread while this thread turns the loop.
ImGroupAnswer imGroupOpsBlocking(const std::function<ImGroup(ImError *)> &call) {
  ImGroupAnswer out;
  // Written by the worker and polled by this thread. It is set after group and error are filled,
  // so once it reads true both can be read here.
  std::atomic<bool> done{false};
  QThread *worker = QThread::create([&] {
    out.group = call(&out.error);
    done = true;
  });
  worker->start();
  // The service lives on this thread, so its loop has to keep turning while the worker blocks.
  // Joining the worker straight away would stop the loop the answer needs.
  EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 5000));
  // The flag is set a little before the thread has really ended, and a QThread must not be deleted
  // while it still runs.
  worker->wait();
  delete worker;
  return out;
}

// Looks in the client's own list of groups, without asking the host, so it shows what the client
// has learned so far.
bool imGroupOpsJoined(ImChatService &s, const QString &groupId) {
  for (const ImGroup &g : s.joinedGroups())
    if (g.groupId == groupId) return true;
  return false;
}

class ImGroupOps : public ImMessagingSuite {
 protected:
  ImChatService &as(const imseed::Member &m, ImGroupOpsLog *log) {
    ImChatService &s = signedIn(m).chatService();
    s.attachListener(log);
    return s;
  }
  // 张伟 makes "商友小组" with 李娜 and 王芳 from a worker thread.
  ImGroup makeTrio(ImChatService &zhang) {
    // The tests call this on the service's thread, where makeGroup would be refused with
    // WrongThread, hence the worker.
    const ImGroupAnswer made = imGroupOpsBlocking([&](ImError *e) {
      return zhang.makeGroup("商友小组", "", {imseed::kLi.cruID, imseed::kWang.cruID}, "", ImGroupSettings{}, e);
    });
    EXPECT_FALSE(made.error.isError()) << made.error.description().toStdString();
    return made.group;
  }
  // Fixture members, not locals: gtest builds a new fixture object for each test, so the logs
  // start out empty.
  ImGroupOpsLog zhangLog, liLog, wangLog;
};

TEST_F(ImGroupOps, AGroupMadeOnAWorkerThreadReachesItsInvitees) {
  ImChatService &zhang = as(imseed::kZhang, &zhangLog);
  ImChatService &li = as(imseed::kLi, &liLog);
  ImChatService &wang = as(imseed::kWang, &wangLog);
  const ImGroup g = makeTrio(zhang);
  EXPECT_EQ(g.title, "商友小组");
  EXPECT_EQ(g.ownerAccount, imseed::kZhang.cruID);
  // The owner comes first, then the invitees in the order makeTrio names them.
  EXPECT_EQ(g.memberAccounts, QStringList({"100231", "1002417", "10025839"}));
  EXPECT_FALSE(g.isPublicGroup);
  // A group's id is never read as a member's (shorter than 10 characters).
  EXPECT_GE(g.groupId.size(), 10);
  EXPECT_TRUE(imGroupOpsJoined(zhang, g.groupId));
  ASSERT_TRUE(waitFor([&] { return liLog.events.contains("joined:商友小组") && wangLog.events.contains("joined:商友小组"); }));
  EXPECT_TRUE(imGroupOpsJoined(li, g.groupId));
  EXPECT_TRUE(imGroupOpsJoined(wang, g.groupId));
  EXPECT_TRUE(zhangLog.events.isEmpty()) << "the maker hears the answer, not an event";
  // The group outlives the host's process.
  ImHubStore reopened(standin->store().dataDir());
  // Asserted, because the next line dereferences what group() returns.
  ASSERT_TRUE(reopened.group(g.groupId));
  EXPECT_EQ(reopened.group(g.groupId)->members, g.memberAccounts);
}

TEST_F(ImGroupOps, BlockingCallsRefuseTheServiceThreadAtOnce) {
  ImChatService &zhang = as(imseed::kZhang, &zhangLog);
  ImError e;
  // This runs on the service's own thread, where waiting would block the loop that brings the
  // answer. The blocking forms must therefore return at once with an empty group and WrongThread.
  EXPECT_TRUE(zhang.makeGroup("群", "", {imseed::kLi.cruID}, "", ImGroupSettings{}, &e).groupId.isEmpty());
  EXPECT_EQ(e.code(), ImError::WrongThread);
  EXPECT_TRUE(zhang.dissolveGroup("1445330000002", &e).groupId.isEmpty());
  EXPECT_EQ(e.code(), ImError::WrongThread);
  EXPECT_TRUE(zhang.quitGroup("1445330000002", &e).groupId.isEmpty());
  EXPECT_EQ(e.code(), ImError::WrongThread);
  ASSERT_TRUE(standin->hub().hubStore().group("1445330000002")) << "nothing was sent";
}

TEST_F(ImGroupOps, OnlyTheOwnerRenamesRemovesAndDissolves) {
  ImChatService &zhang = as(imseed::kZhang, &zhangLog);
  ImChatService &li = as(imseed::kLi, &liLog);
  // 王芳 makes no calls in this test; she is signed in so that her log can hear her removal.
  as(imseed::kWang, &wangLog);
  const ImGroup g = makeTrio(zhang);
  ASSERT_TRUE(waitFor([&] { return liLog.events.contains("joined:商友小组"); }));

  struct Refused {
    const char *name;
    std::function<void(ImChatService::GroupCompletion)> call;
  };
  // Building the table sends nothing. A row's call goes out when the loop below hands it to
  // imGroupOpsCall.
  const Refused refused[] = {
      {"rename", [&](auto done) { li.renameGroup(g.groupId, "李娜的群", done); }},
      {"remove", [&](auto done) { li.removeGroupMembersAsync({imseed::kWang.cruID}, g.groupId, done); }},
      {"dissolve", [&](auto done) { li.dissolveGroupAsync(g.groupId, done); }},
  };
  for (const Refused &r : refused) {
    SCOPED_TRACE(r.name);
    const ImGroupAnswer a = imGroupOpsCall(r.call);
    // This is the answer for a plain member. Someone outside a private group is told GroupNotFound
    // instead, as MembersAddFriendsUpToTheGroupsSize shows.
    EXPECT_EQ(a.error.code(), ImError::NotGroupOwner);
    EXPECT_TRUE(a.onMainThread);
  }
  // The blocking form must carry the host's refusal back just as the asynchronous one did in the
  // table.
  const ImGroupAnswer blocking = imGroupOpsBlocking([&](ImError *e) { return li.dissolveGroup(g.groupId, e); });
  EXPECT_EQ(blocking.error.code(), ImError::NotGroupOwner);
  // After four refused calls the group must still exist, with its old title and all three members.
  ASSERT_TRUE(standin->hub().hubStore().group(g.groupId));
  EXPECT_EQ(standin->hub().hubStore().group(g.groupId)->title, "商友小组");
  EXPECT_EQ(standin->hub().hubStore().group(g.groupId)->members.size(), 3);

  // The owner renames: the others hear it.
  const ImGroupAnswer renamed = imGroupOpsCall([&](auto done) { zhang.renameGroup(g.groupId, "诚信小组", done); });
  EXPECT_FALSE(renamed.error.isError());
  EXPECT_EQ(renamed.group.title, "诚信小组");
  ASSERT_TRUE(waitFor([&] { return liLog.events.contains("updated:诚信小组:100231,1002417,10025839"); }));
  // The owner removes 王芳: she hears she was removed (reason 0), 李娜 sees her go.
  const ImGroupAnswer removed =
      imGroupOpsCall([&](auto done) { zhang.removeGroupMembersAsync({imseed::kWang.cruID}, g.groupId, done); });
  EXPECT_FALSE(removed.error.isError());
  EXPECT_EQ(removed.group.memberAccounts, QStringList({"100231", "1002417"}));
  // The event carries the new title, so it also shows that the rename reached her client's copy of
  // the group.
  ASSERT_TRUE(waitFor([&] { return wangLog.events.contains("left:诚信小组:0"); }));
  ASSERT_TRUE(waitFor([&] { return liLog.events.contains("updated:诚信小组:100231,1002417"); }));
  // The owner never removes himself; he dissolves.
  EXPECT_EQ(imGroupOpsCall([&](auto done) { zhang.removeGroupMembersAsync({"100231"}, g.groupId, done); }).error.code(),
            ImError::InvalidArgument);
  const ImGroupAnswer dissolved = imGroupOpsBlocking([&](ImError *e) { return zhang.dissolveGroup(g.groupId, e); });
  EXPECT_FALSE(dissolved.error.isError());
  ASSERT_TRUE(waitFor([&] { return liLog.events.contains("left:诚信小组:1"); }));
  EXPECT_FALSE(standin->hub().hubStore().group(g.groupId));
  EXPECT_FALSE(imGroupOpsJoined(zhang, g.groupId));
  // Not waited for: 李娜's client must have dropped the group by the time her "left" event is in the
  // log.
  EXPECT_FALSE(imGroupOpsJoined(li, g.groupId));
}

TEST_F(ImGroupOps, AMemberLeavesButTheOwnerCannot) {
  ImChatService &zhang = as(imseed::kZhang, &zhangLog);
  ImChatService &li = as(imseed::kLi, &liLog);
  const ImGroup g = imGroupOpsCall([&](auto done) {
                      zhang.makeGroupAsync("两人群", "", {imseed::kLi.cruID}, "", ImGroupSettings{}, done);
                    }).group;
  // The helper's error is not looked at above, so an empty id is what stops the test when the
  // group was not made.
  ASSERT_FALSE(g.groupId.isEmpty());
  ASSERT_TRUE(waitFor([&] { return imGroupOpsJoined(li, g.groupId); }));
  // A failed leave stays a failure: the group is still there for everyone.
  EXPECT_EQ(imGroupOpsCall([&](auto done) { zhang.quitGroupAsync(g.groupId, done); }).error.code(),
            ImError::OwnerCannotLeave);
  EXPECT_TRUE(imGroupOpsJoined(zhang, g.groupId));
  const ImGroupAnswer left = imGroupOpsBlocking([&](ImError *e) { return li.quitGroup(g.groupId, e); });
  EXPECT_FALSE(left.error.isError());
  // Checked without waiting, as the client's list must be up to date when the blocking call
  // returns.
  EXPECT_FALSE(imGroupOpsJoined(li, g.groupId));
  // The owner hears a leave as an update whose member list has shrunk to himself.
  ASSERT_TRUE(waitFor([&] { return zhangLog.events.contains("updated:两人群:100231"); }));
  EXPECT_TRUE(liLog.events.filter("left:").isEmpty()) << "leaving is not being removed";
  // She is outside now, and a private group looks to an outsider as if it did not exist. For a
  // public group the hub says notMember, as the last test shows.
  EXPECT_EQ(imGroupOpsCall([&](auto done) { li.quitGroupAsync(g.groupId, done); }).error.code(),
            ImError::GroupNotFound)
      << "a private group of others";
}

TEST_F(ImGroupOps, MembersAddFriendsUpToTheGroupsSize) {
  ImChatService &zhang = as(imseed::kZhang, &zhangLog);
  ImChatService &li = as(imseed::kLi, &liLog);
  ImChatService &wang = as(imseed::kWang, &wangLog);
  ImGroupSettings small;
  // The owner counts towards the limit. He and 1002417 make two, 10025839 is the third and last,
  // and 100264 would be the fourth and gets GroupFull.
  small.maxMembers = 3;
  // A group starts with its owner's friends only (100264 is none of his).
  EXPECT_EQ(imGroupOpsCall([&](auto done) {
              zhang.makeGroupAsync("小群", "", {"1002417", "10025839", "100264"}, "", small, done);
            }).error.code(),
            ImError::InvalidArgument);
  const ImGroup g = imGroupOpsCall([&](auto done) { zhang.makeGroupAsync("小群", "", {"1002417"}, "", small, done); }).group;
  ASSERT_FALSE(g.groupId.isEmpty());
  // Outsiders add nobody, nor does a plain member; the owner adds a friend,
  // who hears he was put in.
  EXPECT_EQ(imGroupOpsCall([&](auto done) { wang.addGroupMembersAsync({"100264"}, g.groupId, "欢迎", done); }).error.code(),
            ImError::GroupNotFound);
  EXPECT_EQ(imGroupOpsCall([&](auto done) { li.addGroupMembersAsync({"10025839"}, g.groupId, "", done); }).error.code(),
            ImError::NotGroupOwner);
  const ImGroupAnswer added =
      imGroupOpsCall([&](auto done) { zhang.addGroupMembersAsync({"10025839"}, g.groupId, "欢迎加入小群", done); });
  EXPECT_FALSE(added.error.isError());
  EXPECT_EQ(added.group.memberAccounts, QStringList({"100231", "1002417", "10025839"}));
  ASSERT_TRUE(waitFor([&] { return wangLog.events.contains("joined:小群"); }));
  ASSERT_TRUE(waitFor([&] { return liLog.events.contains("updated:小群:100231,1002417,10025839"); }));
  EXPECT_EQ(imGroupOpsCall([&](auto done) { zhang.addGroupMembersAsync({"100264"}, g.groupId, "", done); }).error.code(),
            ImError::GroupFull);
  // The group is still full here, yet the answer is AccountNotFound: an unknown account is
  // reported ahead of the missing room.
  EXPECT_EQ(imGroupOpsCall([&](auto done) { zhang.addGroupMembersAsync({"nobody"}, g.groupId, "", done); }).error.code(),
            ImError::AccountNotFound);
}

TEST_F(ImGroupOps, MutingIsTheMembersOwn) {
  ImChatService &zhang = as(imseed::kZhang, &zhangLog);
  ImChatService &li = as(imseed::kLi, &liLog);
  const QString shared = QStringLiteral("1445330000001");
  const ImGroupAnswer muted = imGroupOpsCall([&](auto done) { li.setGroupPushMuted(shared, true, done); });
  EXPECT_FALSE(muted.error.isError());
  // Muting is the reverse of pushEnabled, so muting with true must come back as false here.
  EXPECT_FALSE(muted.group.pushEnabled);
  EXPECT_EQ(li.mutedGroupIds(), QStringList{shared});
  EXPECT_TRUE(standin->hub().hubStore().isMuted(shared, "1002417"));
  // 100231 is in the same group, so the mark has to be kept per member and not on the group.
  EXPECT_FALSE(standin->hub().hubStore().isMuted(shared, "100231"));
  EXPECT_TRUE(zhang.mutedGroupIds().isEmpty());
  EXPECT_FALSE(imGroupOpsCall([&](auto done) { li.setGroupPushMuted(shared, false, done); }).error.isError());
  EXPECT_TRUE(li.mutedGroupIds().isEmpty());
  EXPECT_FALSE(standin->hub().hubStore().isMuted(shared, "1002417"));
}

// What the host refuses before anything is stored, whoever asks.
TEST_F(ImGroupOps, TheHostRefusesMalformedGroupRequests) {
  ImHub &hub = standin->hub();
  // One character over the limit of ten that the end of this test checks from the other side.
  const QString title11(11, QChar(u'群'));
  struct Case {
    const char *name;
    std::function<ImHub::GroupOutcome()> op;
    const char *code;
  };
  // The hub is called directly, so a client cannot turn a request down first. Several rows sit
  // right at a border: 501 members is one more than the 500 of the other rows, and a title of two
  // spaces counts as empty. The id in renameUnknown is a known one with three zeros in front, so
  // it is found only if ids are wrongly compared as numbers.
  const Case cases[] = {
      {"emptyTitle", [&] { return hub.createGroup("100231", "  ", {"1002417"}, 500, false); }, "badRequest"},
      {"longTitle", [&] { return hub.createGroup("100231", title11, {"1002417"}, 500, false); }, "titleTooLong"},
      {"longRename", [&] { return hub.renameGroupBy("100231", "1445330000001", title11); }, "titleTooLong"},
      {"tooBig", [&] { return hub.createGroup("100231", "群", {"1002417"}, 501, false); }, "badRequest"},
      {"unknownInvitee", [&] { return hub.createGroup("100231", "群", {"1002417", "999999999"}, 500, false); }, "noAccount"},
      {"renameUnknown", [&] { return hub.renameGroupBy("100231", "0001445330000001", "新"); }, "noGroup"},
      {"renameEmpty", [&] { return hub.renameGroupBy("100231", "1445330000001", ""); }, "badRequest"},
      {"removeNobody", [&] { return hub.removeMembers("100231", "1445330000001", {}); }, "badRequest"},
      {"removeNonMember", [&] { return hub.removeMembers("100231", "1445330000001", {"100264"}); }, "notMember"},
      {"quitPublicNotMember", [&] { return hub.quitGroupBy("100264", "1445330000001"); }, "notMember"},
      {"dissolvePrivateOfOthers", [&] { return hub.dissolveGroupBy("1002417", "1445330000002"); }, "noGroup"},
  };
  // Counted beforehand so that a createGroup which answers with a refusal but stores the group all
  // the same is noticed.
  const int before = hub.hubStore().groups().size();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.op().refused, QLatin1String(c.code));
  }
  EXPECT_EQ(hub.hubStore().groups().size(), before);
  // Two of the refused rows tried to rename this group, so its title must be the one it had.
  EXPECT_EQ(hub.hubStore().group("1445330000001")->title, "诚信商友会");
  // Ten characters are the pages' limit and arrive whole.
  const QString title10(10, QChar(u'群'));
  EXPECT_TRUE(hub.renameGroupBy("100231", "1445330000001", title10).refused.isEmpty());
  EXPECT_EQ(hub.hubStore().group("1445330000001")->title, title10);
}

}  // namespace im_group_ops_test
