// A group or contact operation the member was told had failed: the messaging
// host (the stand-in program, stopped with SIGSTOP) holds its frame unread
// while the app times it out, then the member taps again on the same form
// (on the same link, or on a new one after the old one was reset), or does
// nothing; the host goes on (or it goes on while the failure is still on
// screen). It does the operation once, and the member's page ends showing
// what was done. A frame whose link was reset before the
// host read it is not acted on: tapped again, it is done once; not tapped
// again, it is not done at all.
#include <QPushButton>
#include <QTemporaryDir>
#include <csignal>
#include <memory>
#include <optional>

#include "../tools/HostSocketEnds.h"
#include "../tools/StandinProgram.h"
#include "AddressBookRows.h"
#include "ContactsFixture.h"
#include "CreateGroupChooseFriendsViewController.h"
#include "CreateGroupHeaderImgViewController.h"
#include "CreateGroupNameViewController.h"
#include "GroupItemsViewController.h"
#include "ImTransport.h"
#include "MYGroupViewController.h"
#include "PersonsAndGroupViewController.h"
#include "ShownAlerts.h"
#include "UnderWay.h"

// Named, not anonymous: the fixture's parameter and fields are of these types.
namespace stalledops {

// What a member's app heard of others' operations.
struct StalledOpsPeerLog : ImChatListener {
  QStringList events;
  void onJoinedGroupByInvitation(const ImGroup &g, const ImError &) override { events << "joined:" + g.title; }
  void onGroupLeft(const ImGroup &g, int, const ImError &) override { events << "left:" + g.groupId; }
  void onContactRequest(const QString &account, const QString &) override { events << "asked by:" + account; }
  int count(const QString &event) const { return int(events.count(event)); }
};

enum class StalledOp { GroupCreate, ContactRequest, ContactRemove, GroupRemove, GroupDissolve };
// The member taps again on the same link, on a new link, or not at all (the
// host's late answer alone), or his link is reset and he does not tap again;
// or the host answers while the failure is still on screen, and the member
// closes it, then taps again.
enum class Retry { SameLink, NewLink, None, GaveUp, UnderTheFailure };

inline const QString kStalledGroup = QStringLiteral("停机测试群");
inline const QString kDissolvedGroup = QStringLiteral("解散测试群");

}  // namespace stalledops

using stalledops::kDissolvedGroup;
using stalledops::kStalledGroup;
using stalledops::Retry;
using stalledops::StalledOp;
using stalledops::StalledOpsPeerLog;

class StalledHostOpsTest : public ContactsSuite, public ::testing::WithParamInterface<std::tuple<StalledOp, Retry>> {
 protected:
  void SetUp() override {
    ContactsSuite::SetUp();
    QFile::remove(AddressBook::bookPath());
    AddressBook::simulateStatus(AddressBook::AuthorizationStatus::Authorized);
    ASSERT_TRUE(host.start(data.filePath("state"), data.filePath("standin.log"))) << "the stand-in did not start";
  }
  void TearDown() override {
    ::kill(pid_t(host.pid()), SIGCONT);
    AddressBook::useStoredStatus();
    QFile::remove(AddressBook::bookPath());
    ContactsSuite::TearDown();
  }

  // A client of the member signed in to the program, with a log.
  ImClient &member(const imseed::Member &m, StalledOpsPeerLog *log) {
    static int devices = 0;
    auto c = std::make_unique<ImClient>(QStringLiteral("stalledOps%1").arg(++devices));
    c->setHostAddress(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(host.wsPort())));
    c->startWithKey(QString::fromUtf8(BuildConfig::kImAppKey), "pro");
    const QString token = imseed::apiToken(host.httpPort(), m);
    tokens.insert(QString::fromLatin1(m.cruID), token);
    c->chatService().setSessionToken(token);
    c->chatService().attachListener(log);
    signIn(*c, QString::fromLatin1(m.cruID));
    clients.push_back(std::move(c));
    return *clients.back();
  }
  // The pages made next are m's, against the program.
  void pagesOf(const imseed::Member &m, ImClient &client) {
    ChatSendHelper::setChatService(&client.chatService());
    Preferences::standard().setObject(QStringLiteral("userInfo"),
                                      QVariantMap{{"cruID", QString::fromLatin1(m.cruID)}, {"yl3", QString()}});
    Preferences::standard().setObject(QStringLiteral("token"), tokens.value(QString::fromLatin1(m.cruID)));
    HostConfig::setApiHost(QStringLiteral("http://127.0.0.1:%1/").arg(host.httpPort()));
  }
  static bool waitLong(const std::function<bool()> &pred) { return QTest::qWaitFor(pred, 30000); }
  // Asks the host something on the client's link and waits for the answer:
  // whatever the host did before for that link, or queued for its member, is
  // answered and told by then.
  static void roundTrip(ImClient &c) {
    auto answered = std::make_shared<bool>(false);
    c.chatService().fetchContactsAsync([answered](const ImContactList &, const ImError &) { *answered = true; });
    ASSERT_TRUE(waitLong([&] { return *answered; })) << "a round trip to the host";
  }
  static ImContactList contactsOf(ImClient &c) {
    auto out = std::make_shared<std::optional<ImContactList>>();
    c.chatService().fetchContactsAsync([out](const ImContactList &l, const ImError &) { *out = l; });
    EXPECT_TRUE(waitLong([&] { return out->has_value(); })) << "the contacts";
    return out->value_or(ImContactList());
  }
  void stopHost() {
    // Every client quiet first: its sign-in's queue read and confirmed, the
    // confirmation answered. One the host still held would be taken for the
    // member's frame, and its link for his.
    for (const std::unique_ptr<ImClient> &c : clients) roundTrip(*c);
    ASSERT_TRUE(waitLong([] { return UnderWay::total() == 0; }))
        << "the clients quiet; under way: " << UnderWay::describe().toStdString();
    ASSERT_EQ(::kill(pid_t(host.pid()), SIGSTOP), 0);
    ASSERT_TRUE(waitLong([&] { return hostends::processState(host.pid()) == 'T'; })) << "the host stopped";
    ASSERT_EQ(hostends::unreadOn(host.wsPort()), 0) << "the host stopped with frames unread";
  }
  void resumeHost() { ASSERT_EQ(::kill(pid_t(host.pid()), SIGCONT), 0); }
  // Taps, and waits until the host holds the frame unread.
  void tapHeld() {
    const qint64 before = hostends::unreadOn(host.wsPort());
    tap();
    ASSERT_TRUE(waitLong([&] { return hostends::unreadOn(host.wsPort()) > before; }))
        << "the frame held by the host; under way: " << UnderWay::describe().toStdString() << " state "
        << int(actor->chatService().state()) << " before " << before;
  }

  // The pages and what they show, by operation.
  void open();
  void tap();
  bool toldFailed() const;
  bool showsDone() const;
  void expectDoneOnce();
  void expectNotDone();
  // Resets the member's link holding the frame, lets the host read it, and
  // waits for the next link.
  void resetLinkAndResume();
  // The host's late answer comes while the failure is on screen.
  void answeredUnderTheFailure();
  // The member closes what told him it failed.
  void closeFailure() {
    ShownAlerts::tapFirstButtons();
    for (const char *failed : {"请求超时", "解散失败"})
      if (ui::AlertController *a = alertWith(failed)) a->tapButton("好的");
  }
  // The made group's row on his groups, or -1.
  int groupRow() const;

  StalledOp op() const { return std::get<0>(GetParam()); }

  QTemporaryDir data;
  StandinProgram host;
  QHash<QString, QString> tokens;
  StalledOpsPeerLog actorLog, peerLog, otherPeerLog;
  ImClient *actor = nullptr;
  ImClient *peer = nullptr;
  ImClient *otherPeer = nullptr;
  MYGroupViewController *groups = nullptr;
  CreateGroupChooseFriendsViewController *chooser = nullptr;
  MyContactListViewController *book = nullptr;
  PersonsAndGroupViewController *roster = nullptr;
  GroupItemsViewController *members = nullptr;
  ImGroup group;
};

void StalledHostOpsTest::open() {
  switch (op()) {
    case StalledOp::GroupCreate: {
      // 张伟 makes a group with 李娜 and 王芳, from his groups, step by step.
      actor = &member(imseed::kZhang, &actorLog);
      peer = &member(imseed::kLi, &peerLog);
      otherPeer = &member(imseed::kWang, &otherPeerLog);
      pagesOf(imseed::kZhang, *actor);
      groups = new MYGroupViewController;
      nav->pushViewController(groups, false);
      ASSERT_TRUE(waitLong([&] { return !groups->groupData().isEmpty(); })) << "his groups";
      groups->didSelectRowAtIndexPath(groups->tableView(), ui::IndexPath::indexPathForRow(0, 0));
      auto *name = qobject_cast<CreateGroupNameViewController *>(nav->viewControllers().last());
      ASSERT_TRUE(name);
      name->groupNameTF()->setText(kStalledGroup);
      name->nextStep();
      auto *header = qobject_cast<CreateGroupHeaderImgViewController *>(nav->viewControllers().last());
      ASSERT_TRUE(header);
      header->nextStep();
      chooser = qobject_cast<CreateGroupChooseFriendsViewController *>(nav->viewControllers().last());
      ASSERT_TRUE(chooser);
      ASSERT_TRUE(waitLong([&] { return chooser->offeredEntries().size() == 2; })) << "his two friends offered";
      for (int s = 0; s < chooser->friendsListArr().size(); ++s)
        for (int r = 0; r < chooser->friendsListArr()[s].toList().size(); ++r)
          chooser->didSelectRowAtIndexPath(chooser->friendsTable(), ui::IndexPath::indexPathForRow(r, s));
      return;
    }
    case StalledOp::ContactRequest:
      // 孙丽 asks 张伟, found in her address book.
      actor = &member(contactsseed::kSun, &actorLog);
      peer = &member(imseed::kZhang, &peerLog);
      pagesOf(contactsseed::kSun, *actor);
      addressbook::writeAddressBook({{"张伟", "13800138001"}});
      book = new MyContactListViewController;
      nav->pushViewController(book, false);
      book->view();
      ASSERT_TRUE(waitLong([&] { return addressbook::contactRows(book) == QStringList{"张伟:添加"}; }));
      return;
    case StalledOp::ContactRemove:
      // 张伟 removes 李娜 on his friends' list.
      actor = &member(imseed::kZhang, &actorLog);
      peer = &member(imseed::kLi, &peerLog);
      pagesOf(imseed::kZhang, *actor);
      roster = new PersonsAndGroupViewController;
      nav->pushViewController(roster, false);
      ASSERT_TRUE(waitLong([&] { return roster->dataSource().size() == PersonsAndGroupViewController::kFixedRows + 2; }))
          << "his two friends";
      return;
    case StalledOp::GroupRemove: {
      // 张伟 takes 王芳 out of the group he made with her and 李娜.
      actor = &member(imseed::kZhang, &actorLog);
      peer = &member(imseed::kWang, &peerLog);
      otherPeer = &member(imseed::kLi, &otherPeerLog);
      pagesOf(imseed::kZhang, *actor);
      std::optional<ImError> made;
      actor->chatService().makeGroupAsync(QStringLiteral("移除测试群"), QString(), {"1002417", "10025839"}, QString(),
                                          ImGroupSettings{500, 0}, [&](const ImGroup &g, const ImError &e) {
                                            group = g;
                                            made = e;
                                          });
      ASSERT_TRUE(waitLong([&] { return made.has_value(); }));
      ASSERT_FALSE(made->isError());
      members = GroupItemsViewController::initWithGoup(group);
      members->setChatService(&actor->chatService());
      members->setIsOwner(true);
      nav->pushViewController(members, false);
      ASSERT_TRUE(waitLong([&] { return members->dataSource().size() == 3; })) << "the group's three members";
      return;
    }
    case StalledOp::GroupDissolve: {
      // 张伟 dissolves, on his groups, the group he made with 王芳 and 李娜.
      actor = &member(imseed::kZhang, &actorLog);
      peer = &member(imseed::kWang, &peerLog);
      otherPeer = &member(imseed::kLi, &otherPeerLog);
      pagesOf(imseed::kZhang, *actor);
      std::optional<ImError> made;
      actor->chatService().makeGroupAsync(kDissolvedGroup, QString(), {"1002417", "10025839"}, QString(),
                                          ImGroupSettings{500, 0}, [&](const ImGroup &g, const ImError &e) {
                                            group = g;
                                            made = e;
                                          });
      ASSERT_TRUE(waitLong([&] { return made.has_value(); }));
      ASSERT_FALSE(made->isError());
      // His groups' records are looked up with his SUID.
      Preferences::standard().setObject(QStringLiteral("userInfo"),
                                        QVariantMap{{"cruID", QString::fromLatin1(imseed::kZhang.cruID)}, {"SUID", "520231"}});
      groups = new MYGroupViewController;
      groups->setChatService(&actor->chatService());
      nav->pushViewController(groups, false);
      ASSERT_TRUE(waitLong([&] { return groupRow() > 0; })) << "the group on his groups";
      return;
    }
  }
}

int StalledHostOpsTest::groupRow() const {
  const ImGroupList shown = groups->groupData();
  for (int i = 0; i < shown.size(); ++i)
    if (shown[i].groupId == group.groupId) return i + 1 < groups->dataSource().size() ? i + 1 : -1;
  return -1;
}

namespace {
int stalledRowOf(const QVariantList &rows, const QString &cruID, int from = 0) {
  for (int i = from; i < rows.size(); ++i)
    if (rows[i].toMap().value(QStringLiteral("cruID")).toString() == cruID) return i;
  return -1;
}
void stalledConfirmDelete(ui::TableView *table, const ui::IndexPath &path) {
  table->showDeleteConfirmationForRowAtIndexPath(path);
  ui::TableViewCell *row = table->cellForRowAtIndexPath(path);
  ASSERT_TRUE(row && row->isShowingDeleteConfirmation());
  QTest::mouseClick(static_cast<QPushButton *>(row->deleteConfirmationButton()), Qt::LeftButton);
}
}  // namespace

void StalledHostOpsTest::tap() {
  switch (op()) {
    case StalledOp::GroupCreate:
      return chooser->leftBarButtonItemPressed();
    case StalledOp::ContactRequest:
      return addressbook::contactCellNamed(book, "张伟")->actionBtn()->click();
    case StalledOp::ContactRemove: {
      const int row = stalledRowOf(roster->dataSource(), "1002417", PersonsAndGroupViewController::kFixedRows);
      ASSERT_GE(row, 0);
      stalledConfirmDelete(roster->tableView(), {1, row - PersonsAndGroupViewController::kFixedRows});
      ui::AlertController *ask = alertWith("确定删除该好友？");
      ASSERT_TRUE(ask);
      ask->tapButton("好的");
      return;
    }
    case StalledOp::GroupRemove: {
      const int row = stalledRowOf(members->dataSource(), "10025839");
      ASSERT_GE(row, 0);
      return stalledConfirmDelete(members->tableVIew(), {0, row});
    }
    case StalledOp::GroupDissolve: {
      ASSERT_GT(groupRow(), 0);
      stalledConfirmDelete(groups->tableView(), {0, groupRow()});
      ui::AlertController *ask = alertWith("确定解散" + kDissolvedGroup + "?");
      ASSERT_TRUE(ask);
      ask->tapButton("好的");
      return;
    }
  }
}

bool StalledHostOpsTest::toldFailed() const {
  switch (op()) {
    case StalledOp::GroupCreate: return alertWith("请求超时") != nullptr;
    case StalledOp::ContactRequest: return ShownAlerts::messages() == QStringList{"请求超时"};
    case StalledOp::ContactRemove: return ShownAlerts::messages() == QStringList{"删除李娜失败"};
    // 王芳 stays on the member list.
    case StalledOp::GroupRemove:
      return hints().contains("删除成员失败") && stalledRowOf(members->dataSource(), "10025839") >= 0;
    case StalledOp::GroupDissolve: return alertWith("解散失败") != nullptr;
  }
  return false;
}

bool StalledHostOpsTest::showsDone() const {
  switch (op()) {
    case StalledOp::GroupCreate: return alertWith(kStalledGroup + "创建成功") != nullptr;
    case StalledOp::ContactRequest:
      return hints().contains("发送成功，请耐心等待对方回应") &&
             addressbook::contactCellNamed(book, "张伟")->actionBtn()->text() == "已请求";
    case StalledOp::ContactRemove:
      return hints().contains("删除李娜成功") &&
             stalledRowOf(roster->dataSource(), "1002417", PersonsAndGroupViewController::kFixedRows) < 0;
    case StalledOp::GroupRemove:
      return hints().contains("删除成员成功...") && stalledRowOf(members->dataSource(), "10025839") < 0;
    case StalledOp::GroupDissolve:
      return alertWith("解散成功") != nullptr && groupRow() < 0;
  }
  return false;
}

void StalledHostOpsTest::expectDoneOnce() {
  switch (op()) {
    case StalledOp::GroupCreate: {
      EXPECT_EQ(peerLog.count("joined:" + kStalledGroup), 1);
      EXPECT_EQ(otherPeerLog.count("joined:" + kStalledGroup), 1);
      int told = 0;
      for (ui::AlertController *a : ui::AlertController::visibleAlertControllers())
        told += a->message() == kStalledGroup + "创建成功";
      EXPECT_EQ(told, 1);
      // Back on his groups, the group is there once.
      alertWith(kStalledGroup + "创建成功")->tapButton("好的");
      auto madeHere = [&] {
        int n = 0;
        for (const ImGroup &g : groups->groupData()) n += g.title == kStalledGroup;
        return n;
      };
      ASSERT_TRUE(waitLong([&] { return nav->topViewController() == groups && madeHere() > 0; })) << "his groups again";
      EXPECT_EQ(madeHere(), 1);
      return;
    }
    case StalledOp::ContactRequest:
      EXPECT_EQ(peerLog.count("asked by:100300"), 1);
      EXPECT_EQ(hints().count("发送成功，请耐心等待对方回应"), 1);
      return;
    case StalledOp::ContactRemove:
      EXPECT_FALSE(contactsOf(*peer).contains(ImContact{"100231"}));
      EXPECT_FALSE(contactsOf(*actor).contains(ImContact{"1002417"}));
      EXPECT_TRUE(ShownAlerts::messages().isEmpty()) << ShownAlerts::messages().join("|").toStdString();
      EXPECT_EQ(hints().count("删除李娜成功"), 1);
      return;
    case StalledOp::GroupRemove:
      EXPECT_EQ(peerLog.count("left:" + group.groupId), 1);
      EXPECT_EQ(otherPeerLog.count("left:" + group.groupId), 0);
      EXPECT_EQ(hints().count("删除成员成功..."), 1);
      EXPECT_EQ(members->dataSource().size(), 2);
      return;
    case StalledOp::GroupDissolve: {
      EXPECT_EQ(peerLog.count("left:" + group.groupId), 1);
      EXPECT_EQ(otherPeerLog.count("left:" + group.groupId), 1);
      int told = 0;
      for (ui::AlertController *a : ui::AlertController::visibleAlertControllers()) told += a->message() == "解散成功";
      EXPECT_EQ(told, 1);
      EXPECT_EQ(groupRow(), -1);
      for (const ImGroup &g : groups->groupData()) EXPECT_NE(g.groupId, group.groupId);
      return;
    }
  }
}

void StalledHostOpsTest::expectNotDone() {
  switch (op()) {
    case StalledOp::GroupCreate:
      EXPECT_EQ(peerLog.count("joined:" + kStalledGroup), 0);
      EXPECT_EQ(otherPeerLog.count("joined:" + kStalledGroup), 0);
      EXPECT_EQ(alertWith(kStalledGroup + "创建成功"), nullptr);
      for (const ImGroup &g : actor->chatService().joinedGroups()) EXPECT_NE(g.title, kStalledGroup);
      return;
    case StalledOp::ContactRequest:
      EXPECT_EQ(peerLog.count("asked by:100300"), 0);
      EXPECT_EQ(addressbook::contactCellNamed(book, "张伟")->actionBtn()->text(), "添加");
      return;
    case StalledOp::ContactRemove:
      EXPECT_TRUE(contactsOf(*peer).contains(ImContact{"100231"}));
      EXPECT_GE(stalledRowOf(roster->dataSource(), "1002417", PersonsAndGroupViewController::kFixedRows), 0);
      return;
    case StalledOp::GroupRemove:
      EXPECT_EQ(peerLog.count("left:" + group.groupId), 0);
      EXPECT_EQ(members->dataSource().size(), 3);
      return;
    case StalledOp::GroupDissolve:
      EXPECT_EQ(peerLog.count("left:" + group.groupId), 0);
      EXPECT_GT(groupRow(), 0);
      return;
  }
}

void StalledHostOpsTest::resetLinkAndResume() {
  unsigned long held = 0;
  for (const hostends::HostEnd &e : hostends::hostEndsOn(host.wsPort()))
    if (e.unread > 0) held = e.inode;
  ASSERT_NE(held, 0u);
  actor->chatService().transport().abortLink();
  ASSERT_TRUE(waitLong([&] {
    for (const hostends::HostEnd &e : hostends::hostEndsOn(host.wsPort()))
      if (e.inode == held) return false;
    return true;
  })) << "the host's end reset";
  // The host reads the frame it held, then lets go of the link.
  resumeHost();
  ASSERT_TRUE(waitLong([&] { return !hostends::holdsSocket(host.pid(), held); })) << "the host let go of it";
  clock->advance(ImChatService::kFirstRetrySeconds);
  ASSERT_TRUE(waitLong([&] { return actor->chatService().state() == ImChatService::State::LoggedIn; }))
      << "the next link";
}

TEST_P(StalledHostOpsTest, DoneOnceAndShownAsDone) {
  open();
  ASSERT_FALSE(HasFailure());
  stopHost();
  tapHeld();
  ASSERT_FALSE(HasFailure());
  clock->advance(15);
  ASSERT_TRUE(waitLong([&] { return toldFailed(); })) << "the member told it failed";
  const Retry retry = std::get<1>(GetParam());
  if (retry == Retry::UnderTheFailure) return answeredUnderTheFailure();
  closeFailure();

  switch (retry) {
    case Retry::SameLink:
      tapHeld();
      resumeHost();
      break;
    case Retry::NewLink:
      resetLinkAndResume();
      tap();
      break;
    case Retry::None:
      resumeHost();
      break;
    case Retry::GaveUp:
      resetLinkAndResume();
      break;
    case Retry::UnderTheFailure:
      break;
  }
  ASSERT_FALSE(HasFailure());
  if (retry != Retry::GaveUp) ASSERT_TRUE(waitLong([&] { return showsDone(); })) << "the page shows it done";
  // Every frame of the member's answered, and every event of it told.
  roundTrip(*actor);
  roundTrip(*peer);
  if (otherPeer) roundTrip(*otherPeer);
  settle();
  if (retry == Retry::GaveUp) return expectNotDone();
  expectDoneOnce();
}

void StalledHostOpsTest::answeredUnderTheFailure() {
  // The host goes on; its answer lands while the failure is still up.
  resumeHost();
  roundTrip(*actor);
  ASSERT_FALSE(HasFailure());
  // The member closes the failure: what was done is shown after it, in words.
  closeFailure();
  ASSERT_TRUE(waitLong([&] { return showsDone(); })) << "the page shows it done";
  // He taps again where the page still offers it: nothing is done twice.
  if (op() == StalledOp::GroupCreate || op() == StalledOp::ContactRequest) tap();
  roundTrip(*actor);
  roundTrip(*peer);
  if (otherPeer) roundTrip(*otherPeer);
  settle();
  expectDoneOnce();
}

namespace {
std::string stalledCaseName(const ::testing::TestParamInfo<std::tuple<StalledOp, Retry>> &info) {
  static const char *const ops[] = {"GroupCreate", "ContactRequest", "ContactRemove", "GroupRemove", "GroupDissolve"};
  static const char *const retries[] = {"TappedAgainOnTheSameLink", "TappedAgainOnANewLink", "NotTappedAgain",
                                        "LinkResetAndNotTappedAgain", "AnsweredUnderTheFailureThenTappedAgain"};
  return std::string(ops[int(std::get<0>(info.param))]) + "_" + retries[int(std::get<1>(info.param))];
}
}  // namespace

INSTANTIATE_TEST_SUITE_P(Ops, StalledHostOpsTest,
                         ::testing::Combine(::testing::Values(StalledOp::GroupCreate, StalledOp::ContactRequest,
                                                              StalledOp::ContactRemove, StalledOp::GroupRemove,
                                                              StalledOp::GroupDissolve),
                                            ::testing::Values(Retry::SameLink, Retry::NewLink, Retry::None,
                                                              Retry::GaveUp, Retry::UnderTheFailure)),
                         stalledCaseName);
