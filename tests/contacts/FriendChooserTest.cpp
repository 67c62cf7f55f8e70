// The friend chooser in its friends modes: the offer ordered and sectioned by
// initials (lower-case and empty names included), members of the group or
// circle left out, unverified friends not chosen in any mode, and each
// mode's right button: a group made on the messaging host with its picture
// uploaded, the chosen handed back, friends put into a circle and its group.
#include <QBuffer>
#include <QImage>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QWheelEvent>
#include <QTest>
#include <QWindow>

#include "ContactsFixture.h"
#include "CreateGroupChooseFriendsViewController.h"
#include "FriendChoiceEntry.h"
#include "BarButtonItem.h"
#include "NavigationItem.h"
#include "StatusHud.h"
#include "TableViewSectionIndex.h"
#include "GroupRoutes.h"
#include "ShownAlerts.h"
#include "Value.h"

namespace {
// A row with the keys the chooser keeps for a friend. The picture is left out, because these rows
// are sectioned by name alone.
QVariantMap chooserEntry(const QString &name, const QString &id) {
  return {{"name", name}, {"cruID", id}, {"isOver", 1}, {"isSelected", 0}};
}

// A row without a name gives an empty text, so a missing name and an empty one look the same in
// the comparisons.
QStringList chooserNames(const QVariantList &rows) {
  QStringList out;
  for (const QVariant &v : rows) out << v.toMap().value("name").toString();
  return out;
}

// Keeps the list of each call apart. One call with nobody chosen leaves one empty list here, which
// a test can tell from no call at all.
struct ChooserDelegate : CreateGroupChooseFriendsViewControllerDelegate {
  QList<QVariantList> calls;
  void didSelectedSomeBuddys(const QVariantList &buddys) override { calls << buddys; }
};
}  // namespace

// keys and rows run side by side: rows[i] holds the entries of keys[i]. Both are compared whole,
// so an extra section or a changed order inside one fails too.
TEST(FriendChoiceEntryTest, EntriesGoIntoTheSectionOfTheirOwnLetter) {
  struct Case {
    const char *name;
    QVariantList entries;
    QStringList keys;
    QList<QStringList> rows;
  };
  // The surnames take their surname reading: 单 goes under S (Shan) and 曾 under Z (Zeng). Within Z
  // the initials decide: 赵薇 and 周文 are both ZW and stand before 曾小明, ZXM. The equal pair does not
  // keep its input order, in which 周文 comes first.
  const Case cases[] = {
      {"surnames and equal initials",
       {chooserEntry("周文", "100306"), chooserEntry("曾小明", "100302"), chooserEntry("赵薇", "100305"),
        chooserEntry("单雄信", "100301")},
       {"S", "Z"},
       {{"单雄信"}, {"赵薇", "周文", "曾小明"}}},
      {"empty and missing names go under #",
       {chooserEntry("", "7"), QVariantMap{{"cruID", "8"}, {"isOver", 1}}, chooserEntry("Amy", "9")},
       {"#", "A"},
       {{"", ""}, {"Amy"}}},
      // A lower-case name sorts after every upper-case one, yet joins its own letter.
      {"lower case joins its own letter",
       {chooserEntry("bob", "1"), chooserEntry("Bill", "2"), chooserEntry("Cara", "3"), chooserEntry("dan", "4")},
       {"B", "C", "D"},
       {{"Bill", "bob"}, {"Cara"}, {"dan"}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const FriendChoiceEntry::Sections got = FriendChoiceEntry::section(c.entries, "name");
    EXPECT_EQ(got.keys, c.keys);
    QList<QStringList> rows;
    // Reduces every section to its names. The two nameless entries stay visible as two empty texts
    // under #, so a dropped one would be noticed.
    for (const QVariantList &r : got.rows) rows << chooserNames(r);
    EXPECT_EQ(rows, c.rows);
  }
}

// The summary's yl2 becomes image and yl3 becomes name, while yl6 is kept under its own key. The
// null picture must come out as an empty text, and the entry starts unchosen.
TEST(FriendChoiceEntryTest, ASummaryBecomesAnEntryWithTextsForNulls) {
  const QVariantMap e = FriendChoiceEntry::fromSummary(
      {{"cruID", 100301}, {"yl2", Value::null()}, {"yl3", "单雄信"}, {"isOver", 1}, {"yl4", 1}, {"yl6", 650}});
  EXPECT_EQ(e.value("cruID").toString(), "100301");
  EXPECT_EQ(e.value("image").toString(), "");
  EXPECT_EQ(e.value("name").toString(), "单雄信");
  EXPECT_EQ(e.value("isSelected").toInt(), 0);
  EXPECT_EQ(e.value("yl6").toInt(), 650);
}

// The order in these tests is actAs, open, loaded, then choose. Rows are looked up in the loaded
// sections, so choosing before the load has ended finds nobody and fails the test.
class FriendChooserTest : public ContactsSuite {
 protected:
  // The mode and whatever setUp sets (group, names, blocks, delegate) are put on the page before
  // the push, so they are in place when the page comes up and loads its friends.
  CreateGroupChooseFriendsViewController *open(int type, const std::function<void(CreateGroupChooseFriendsViewController *)> &setUp = {}) {
    auto *page = new CreateGroupChooseFriendsViewController;
    page->setType(type);
    if (setUp) setUp(page);
    nav->pushViewController(page, false);
    return page;
  }
  // Waits for the load to end (the HUD goes).
  void loaded(CreateGroupChooseFriendsViewController *page, int entries) {
    // Both conditions are needed: a hidden HUD alone would also fit a load that ended with the
    // wrong number of friends. On a timeout the number found is printed.
    EXPECT_TRUE(waitFor([&] { return !ui::StatusHud::isVisible() && page->offeredEntries().size() == entries; }))
        << page->offeredEntries().size();
  }
  // Goes through the sections in order and returns the first row with that name. With Z as section
  // 3 holding 赵薇, 周文, 曾小明, the name 周文 gives row 1 of section 3. An unknown name records a failure
  // and returns a default path.
  ui::IndexPath find(CreateGroupChooseFriendsViewController *page, const QString &name) {
    const QVariantList sections = page->friendsListArr();
    for (int s = 0; s < sections.size(); ++s)
      for (int r = 0; r < sections[s].toList().size(); ++r)
        if (sections[s].toList()[r].toMap().value("name").toString() == name) return ui::IndexPath::indexPathForRow(r, s);
    ADD_FAILURE() << name.toStdString();
    return {};
  }
  // Calls the table's selection handler directly, without a click. The path is looked up anew each
  // time, so it still fits after sortSelectArray has put other rows into the table.
  void choose(CreateGroupChooseFriendsViewController *page, const QString &name) {
    page->didSelectRowAtIndexPath(page->friendsTable(), find(page, name));
  }
};

TEST_F(FriendChooserTest, FriendsAreSectionedAndUnverifiedOnesCannotBeChosen) {
  actAs(contactsseed::kSun, signedIn(contactsseed::kSun));
  // Mode 2 has a test of its own because its lists come from prepared replies. Mode 3 runs here
  // without a group, so it has no members to leave out and offers the same six friends.
  for (int type : {0, 1, 3}) {
    SCOPED_TRACE(type);
    auto *page = open(type);
    // Read straight after the push, while the load is still running; loaded() then waits until
    // this text is gone.
    EXPECT_EQ(ui::StatusHud::statusText(), QStringLiteral("加载好友列表..."));
    loaded(page, 6);
    // Six friends make four sections: the nameless one under #, Amy under A, 单雄信 under S and three
    // under Z.
    EXPECT_EQ(page->sectionHeadsKeys(), QStringList({"#", "A", "S", "Z"}));
    EXPECT_EQ(page->sectionIndex()->titles(), page->sectionHeadsKeys());
    EXPECT_EQ(page->friendsTable()->numberOfSections(), 4);
    EXPECT_EQ(chooserNames(page->friendsListArr().value(3).toList()), QStringList({"赵薇", "周文", "曾小明"}));
    // The nameless friend has no verified identity: refused in every mode.
    choose(page, "");
    EXPECT_TRUE(hints().contains(QStringLiteral("该好友未实名认证，不能添加")));
    EXPECT_TRUE(page->choosenFriendsArr().isEmpty());
    // A negative y parks the strip above the page. The first choice brings it down to 0.
    EXPECT_LT(page->friendsIconScroll()->geometry().y(), 0) << "no strip while nothing is chosen";
    choose(page, "周文");
    choose(page, "Amy");
    choose(page, "单雄信");
    EXPECT_EQ(page->friendsIconScroll()->geometry().y(), 0);
    // Removing the second from the strip closes it up and clears its mark.
    page->choosenFriendsChanged(1);
    settle();
    QStringList tags;
    // An avatar's tag is 100 plus its place in the strip. With the second of three gone the tags
    // must be 100 and 101; a leftover 102 would mean the places were not counted again. They are
    // sorted first because the order in which the buttons are found does not matter.
    for (QPushButton *b : page->friendsIconScroll()->findChildren<QPushButton *>()) tags << b->property("tag").toString();
    tags.sort();
    EXPECT_EQ(tags, QStringList({"100", "101"}));
    EXPECT_EQ(chooserNames(page->choosenFriendsArr()), QStringList({"周文", "单雄信"}));
    // Section 1 is A with Amy as its first row. Un-choosing her through the strip has to reach the
    // table's own data as well, or her row would stay marked.
    EXPECT_EQ(page->friendsListArr().value(1).toList().value(0).toMap().value("isSelected").toInt(), 0);
    // Back to the root, so the next mode starts from the same stack.
    nav->popToRootViewController(false);
    settle();
  }
}

TEST_F(FriendChooserTest, TheCreateButtonMakesTheGroupWithTheChosenInOrder) {
  ImClient &sun = signedIn(contactsseed::kSun);
  actAs(contactsseed::kSun, sun);
  // Plays the page the chooser was opened from. After the group is made only the chooser may go,
  // which leaves the root and this page.
  auto *groups = new ui::ViewController;
  nav->pushViewController(groups, false);
  int created = 0;
  auto *page = open(0, [&](CreateGroupChooseFriendsViewController *p) {
    p->setGroupNameStr("读书会");
    p->setGroupIconStr("");
    // Adds 1 for true and 0 for false, so a count of 1 means the block reported success exactly
    // once.
    p->setCreateQunSuccessedBlock([&](bool yes) { created += yes; });
  });
  loaded(page, 6);
  choose(page, "周文");
  // Despite its name this is the action of the right button, and the tests call it in every mode.
  // With one friend chosen, mode 0 refuses and makes no group.
  page->leftBarButtonItemPressed();
  ASSERT_EQ(ShownAlerts::messages(), QStringList{"请至少选择两个好友"});
  // Answers the warning before going on, so it does not stay open over the next attempt.
  ShownAlerts::tapFirstButtons();
  // 单雄信 is chosen after 周文 although S stands above Z in the table. The member list below can
  // therefore tell the order of choosing from the order of the table.
  choose(page, "单雄信");
  page->leftBarButtonItemPressed();
  EXPECT_EQ(ui::StatusHud::statusText(), QStringLiteral("创建中..."));
  ASSERT_TRUE(waitFor([&] { return alertWith("读书会创建成功") != nullptr; }));
  EXPECT_FALSE(ui::StatusHud::isVisible());
  // Stays empty when no joined group has the title, and then the member and owner checks fail.
  ImGroup made;
  for (const ImGroup &g : sun.chatService().joinedGroups())
    if (g.title == "读书会") made = g;
  // The owner comes first, followed by the chosen friends in the order they were tapped: 周文
  // (100306), then 单雄信 (100301).
  EXPECT_EQ(made.memberAccounts, QStringList({"100300", "100306", "100301"}));
  EXPECT_EQ(made.ownerAccount, "100300");
  alertWith("读书会创建成功")->tapButton(QStringLiteral("好的"));
  settle();
  EXPECT_EQ(created, 1);
  ASSERT_EQ(nav->viewControllers().size(), 2);
  EXPECT_EQ(nav->viewControllers().last(), groups);
}

// The group is made in both cases, with the same success alert. Only the stored picture and the
// failure hint differ, because the picture is sent on its own after the group exists.
TEST_F(FriendChooserTest, TheHeadPictureGoesUpAfterTheGroupIsMadeAndAFailureIsSaid) {
  ImClient &sun = signedIn(contactsseed::kSun);
  actAs(contactsseed::kSun, sun);
  QImage img(100, 100, QImage::Format_RGB32);
  img.fill(Qt::blue);
  QByteArray png;
  // The buffer writes the PNG straight into png, so the picture never touches the disk. The
  // chooser takes it as Base64 text.
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  img.save(&buffer, "PNG");
  struct Case {
    const char *name, *title;
    QString icon;
    bool stored;
  };
  const Case cases[] = {{"a picture", "有头像", QString::fromLatin1(png.toBase64()), true},
                        {"no picture the host reads", "坏头像", QStringLiteral("aGVsbG8="), false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A page below the chooser, so that two pages are left on the stack once the chooser has gone.
    nav->pushViewController(new ui::ViewController, false);
    int created = 0;
    auto *page = open(0, [&](CreateGroupChooseFriendsViewController *p) {
      p->setGroupNameStr(c.title);
      p->setGroupIconStr(c.icon);
      p->setCreateQunSuccessedBlock([&](bool yes) { created += yes; });
    });
    loaded(page, 6);
    choose(page, "赵薇");
    choose(page, "Amy");
    page->leftBarButtonItemPressed();
    const QString done = QString::fromUtf8(c.title) + "创建成功";
    ASSERT_TRUE(waitFor([&] { return alertWith(done) != nullptr; }));
    alertWith(done)->tapButton(QStringLiteral("好的"));
    EXPECT_EQ(created, 1) << "told at once, before the upload's answer";
    // The chooser leaves in both cases: a refused picture does not hold the page or undo the
    // group.
    ASSERT_TRUE(waitFor([&] { return nav->viewControllers().size() == 2; }));
    QString id;
    for (const ImGroup &g : sun.chatService().joinedGroups())
      if (g.title == QString::fromUtf8(c.title)) id = g.groupId;
    EXPECT_EQ(!grouproutes::pictureFile(*standin, id).isEmpty(), c.stored);
    // The failing case stands last in the table, so its hint cannot spill into the check of the
    // good one.
    EXPECT_EQ(hints().contains(QStringLiteral("群头像上传失败")), !c.stored);
    nav->popToRootViewController(false);
    settle();
  }
}

TEST_F(FriendChooserTest, AnErrorOfTheHostEnablesCreateAgain) {
  ImClient &sun = signedIn(contactsseed::kSun);
  actAs(contactsseed::kSun, sun);
  // An empty name is refused by the host.
  auto *page = open(0, [&](CreateGroupChooseFriendsViewController *p) { p->setGroupNameStr(""); });
  loaded(page, 6);
  choose(page, "赵薇");
  choose(page, "周文");
  page->leftBarButtonItemPressed();
  // Waits for an alert of any text, since the wording of the refusal is not what is tested here.
  ASSERT_TRUE(waitFor([&] { return !ui::AlertController::visibleAlertControllers().isEmpty(); }));
  // Both the button and the page must take input again after the refusal; otherwise the member
  // could not try once more with the friends still chosen.
  EXPECT_TRUE(page->navigationItem()->rightBarButtonItem()->isEnabled());
  EXPECT_TRUE(page->view()->isEnabled());
  EXPECT_EQ(page->choosenFriendsArr().size(), 2) << "the chosen friends stay";
}

// Mode 0 asks for two friends and mode 3 for one, but mode 1 has no minimum: an empty choice still
// calls the delegate and closes the page.
TEST_F(FriendChooserTest, ModeOneHandsBackWhatWasChosenEvenNothing) {
  actAs(contactsseed::kSun, signedIn(contactsseed::kSun));
  ChooserDelegate delegate;
  auto *page = open(1, [&](CreateGroupChooseFriendsViewController *p) { p->setDelegate(&delegate); });
  EXPECT_EQ(page->navigationItem()->rightBarButtonItem()->title(), QStringLiteral("完成"));
  loaded(page, 6);
  page->leftBarButtonItemPressed();
  settle();
  // Asserted before the list is read, because calls[0] on an empty list would crash the test
  // instead of failing it.
  ASSERT_EQ(delegate.calls.size(), 1);
  EXPECT_TRUE(delegate.calls[0].isEmpty());
  EXPECT_EQ(nav->viewControllers().size(), 1);
}

TEST_F(FriendChooserTest, ModeThreeOffersTheOthersAndAddsThemToTheGroup) {
  ImClient &zhang = signedIn(imseed::kZhang);
  actAs(imseed::kZhang, zhang);
  // The group is made directly on the hub, without the chooser, with 张伟 as owner and 李娜 as the one
  // invited member.
  const ImHub::GroupOutcome made = standin->hub().createGroup("100231", "两人群", {"1002417"}, 500, false);
  ASSERT_TRUE(made.refused.isEmpty());
  ImGroup group;
  group.groupId = made.group.groupId;
  group.title = made.group.title;
  group.memberAccounts = made.group.members;
  int added = 0;
  auto *page = open(3, [&](CreateGroupChooseFriendsViewController *p) {
    p->setGroup(group);
    p->setAddFriendsToGroupSuccessedBlock([&](bool yes) { added += yes; });
  });
  EXPECT_EQ(page->navigationItem()->rightBarButtonItem()->title(), QStringLiteral("添加"));
  // 张伟's friends are 李娜 and 王芳. 李娜 is in the group already, so one friend is offered.
  loaded(page, 1);
  page->leftBarButtonItemPressed();
  EXPECT_TRUE(hints().contains(QStringLiteral("请选择好友")));
  choose(page, "王芳");
  page->leftBarButtonItemPressed();
  ASSERT_TRUE(waitFor([&] { return added == 1; }));
  // The new member is appended after the two who were there, and the host's own record is read,
  // not the page's copy.
  EXPECT_EQ(standin->hub().hubStore().group(group.groupId)->members, QStringList({"100231", "1002417", "10025839"}));
  EXPECT_TRUE(hints().contains(QStringLiteral("添加成功")));
  // The page stays for about a second so that the hint can be read. At 0.9 s it is still there, at
  // 1.1 s it has gone; the test moves the clock itself and need not wait.
  clock->advance(0.9);
  settle();
  EXPECT_EQ(nav->viewControllers().size(), 2);
  clock->advance(0.2);
  settle();
  EXPECT_EQ(nav->viewControllers().size(), 1);

  // Everyone a member already: nothing offered, and said so.
  group.memberAccounts = standin->hub().hubStore().group(group.groupId)->members;
  // The group now lists all three accounts, so both of 张伟's friends are left out and the offer is
  // empty.
  auto *full = open(3, [&](CreateGroupChooseFriendsViewController *p) { p->setGroup(group); });
  ASSERT_TRUE(waitFor([&] { return hints().contains(QStringLiteral("暂无更多好友了...")); }));
  EXPECT_TRUE(full->offeredEntries().isEmpty());
}

// Mode 2 has two steps, first the circle and then the chat group. When only the second fails, the
// page must remember that the first is done, or a retry would add the friends to the circle twice.
TEST_F(FriendChooserTest, ModeTwoSendsTheCircleRequestOnceAndRetriesOnlyTheGroup) {
  ImClient &zhang = signedIn(imseed::kZhang);
  actAs(imseed::kZhang, zhang, false);
  api.on("/mobile/InstantMessaging/GetImListByIMIDStr",
         {.body = R"([{"cruID":"1002417","yl3":"李娜","isOver":1},{"cruID":"10025839","yl3":"王芳","isOver":1},)"
                  R"({"cruID":"0100231","yl3":"张伟二号","isOver":1}])"});
  // The request may go out with one slash or two at the front. Both paths get the reply, and the
  // counts below match on the end of the path.
  for (const char *path : {"/API/AddMyCirclePerson", "//API/AddMyCirclePerson"})
    api.on(path, {.body = R"({"Result":1,"Message":"添加成功"})"});
  int circleAdded = 0;
  auto *page = open(2, [&](CreateGroupChooseFriendsViewController *p) {
    p->setGroupMemberArr({QVariantMap{{"cruid", 100231}}});
    p->setCircleId("302");
    p->setGroupID("1999999999999");  // no such group: the group step fails
    p->setAddFriendsToCircleSuccessedBlock([&](bool yes) { circleAdded += yes; });
  });
  // "0100231" is not "100231": ids compare as texts.
  loaded(page, 3);
  choose(page, "王芳");
  choose(page, "李娜");
  page->leftBarButtonItemPressed();
  // This hint comes from the group step. The circle step has succeeded by then, so its block has
  // been called once.
  ASSERT_TRUE(waitFor([&] { return hints().contains(QStringLiteral("添加失败")); }));
  EXPECT_EQ(circleAdded, 1);
  QList<TestHost::Request> circle;
  for (const TestHost::Request &r : api.requests())
    if (r.path.endsWith("API/AddMyCirclePerson")) circle << r;
  ASSERT_EQ(circle.size(), 1);
  EXPECT_EQ(circle[0].form("type"), "4");
  // The ids are joined with commas in the order of choosing, 王芳 before 李娜, which is the reverse of
  // the order in the host's reply.
  EXPECT_EQ(circle[0].form("ids"), "10025839,1002417");
  EXPECT_EQ(circle[0].form("mcid"), "302");
  EXPECT_EQ(circle[0].form("cruid"), "100231");
  EXPECT_TRUE(page->navigationItem()->rightBarButtonItem()->isEnabled());
  // A second press goes to the chat group only.
  page->leftBarButtonItemPressed();
  // Nothing can be waited for when no request is expected, so the events simply run on for a while
  // to let a wrong second one arrive.
  settle(40);
  int circleRequests = 0;
  for (const TestHost::Request &r : api.requests()) circleRequests += r.path.endsWith("API/AddMyCirclePerson");
  EXPECT_EQ(circleRequests, 1);
  EXPECT_EQ(circleAdded, 1);
}

// Past eight chosen friends the strip scrolls: the newly chosen one slides
// into view (0.5 s), the first can be reached again by a drag back, and a
// tap on any avatar un-chooses it.
TEST_F(FriendChooserTest, TheChosenStripScrollsToEveryChosenFriend) {
  actAs(contactsseed::kSun, signedIn(contactsseed::kSun));
  auto *page = open(1);
  loaded(page, 6);
  QVariantList many;
  for (int i = 0; i < 12; ++i)
    many << QVariantMap{{"cruID", QString::number(700 + i)}, {"name", QStringLiteral("朋友%1").arg(i)},
                        {"image", ""},
                        {"isOver", 1},
                        {"isSelected", 0}};
  // Replaces the loaded six with twelve prepared friends, enough to make the strip wider than the
  // page.
  page->sortSelectArray(many);
  settle();
  for (int i = 0; i < 12; ++i) choose(page, QStringLiteral("朋友%1").arg(i));
  ASSERT_EQ(page->choosenFriendsArr().size(), 12);
  auto *strip = qobject_cast<QScrollArea *>(page->friendsIconScroll());
  ASSERT_TRUE(strip);
  EXPECT_EQ(strip->width(), page->view()->width()) << "the strip is the page's width; its content scrolls";
  // Goes past the 0.5 s of the slide, so the strip is measured at rest.
  clock->advance(0.6);
  settle();
  // True only if the avatar lies wholly inside the visible part; one cut off at the edge counts as
  // not shown. A tag that no avatar has gives false.
  auto shown = [&](int tag) {
    for (QPushButton *b : strip->widget()->findChildren<QPushButton *>(Qt::FindDirectChildrenOnly)) {
      if (b->property("tag").toInt() != tag) continue;
      const QRect at(b->mapTo(strip->viewport(), QPoint(0, 0)), b->size());
      return strip->viewport()->rect().contains(at);
    }
    return false;
  };
  EXPECT_GT(strip->horizontalScrollBar()->maximum(), 0);
  // Tag 111 is the twelfth friend, 100 + 11, and 100 is the first. Seeing one and not the other
  // shows that the strip has really moved.
  EXPECT_TRUE(shown(111)) << "the last one chosen";
  EXPECT_FALSE(shown(100));
  // The strip follows a drag of the mouse and a turn of the wheel back to the first.
  EXPECT_NE(QScroller::grabbedGesture(strip->viewport()), Qt::GestureType(0));
  // 120 is one notch of a wheel. Twenty notches are more than the way back needs, and the bar
  // stops at its start, so the exact step size does not matter. The turn is vertical although the
  // strip runs sideways.
  for (int i = 0; i < 20; ++i) {
    const QPointF at = strip->viewport()->rect().center();
    QWheelEvent wheel(at, strip->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(strip->viewport(), &wheel);
  }
  EXPECT_TRUE(shown(100));
  // Takes the place in the strip, counted from 0, and not the tag: 0 is the avatar tagged 100.
  page->choosenFriendsChanged(0);
  settle();
  EXPECT_EQ(page->choosenFriendsArr().size(), 11);
}
