// "谁可以看" over the publishing form: the five choices, plain ones handed
// back at once, list ones through the friend chooser in its hand-back mode.
#include "AddStateViewController.h"
#include "CreateGroupChooseFriendsViewController.h"
#include "HubPageFixture.h"
#include "WhoCanSeeViewController.h"

namespace whocansee {

// Drives the visibility page from a real publishing form. Each test begins with the form open and
// the page pushed on top of it by a tap on row 1 of the form's section 0. A choice travels back to
// the form through the page's delegate, so results are read from the form: its row text, its code
// and its dictionary. List choices take one more step through the friend chooser, whose confirm is
// imitated by popping it and calling the page's callback by hand.
class WhoCanSeeTest : public HubPageFixture {
 protected:
  void SetUp() override {
    HubPageFixture::SetUp();
    form = AddStateViewController::initWithisAll(false);
    form->setPublishType(0);
    open(form.data());
    // The visibility row pushes the chooser page.
    form->didSelectRowAtIndexPath(form->tableView(), ui::IndexPath{0, 1});
    settle();
    page = qobject_cast<WhoCanSeeViewController *>(top());
  }

  QPointer<AddStateViewController> form;
  QPointer<WhoCanSeeViewController> page;
};

TEST_F(WhoCanSeeTest, FiveChoicesEachInItsSection) {
  ASSERT_TRUE(page);
  EXPECT_EQ(page->title(), "谁可以看");
  EXPECT_EQ(page->delegate(), static_cast<WhoCanSeeViewControllerDelegate *>(form.data()));
  // The flag is empty until a list choice sets it; a later test sees it become "1" or "0".
  EXPECT_EQ(page->flag(), "");
  ui::TableView *table = page->tableView();
  ASSERT_TRUE(table);
  ASSERT_EQ(table->numberOfSections(), 5);
  const QStringList titles{"全公开", "半公开", "私密", "部分可见", "不给谁看"};
  const QStringList texts{"所有人员可见", "所有好友可见", "仅自己可见", "选中的好友可见", "选中的好友不可见"};
  for (int s = 0; s < 5; ++s) {
    ui::TableViewCell *cell = table->cellForRowAtIndexPath(ui::IndexPath{s, 0});
    ASSERT_TRUE(cell) << s;
    EXPECT_EQ(cell->textLabel()->text(), titles[s]);
    EXPECT_EQ(cell->detailTextLabel()->text(), texts[s]);
  }
}

TEST_F(WhoCanSeeTest, APlainChoiceGoesBackAtOnce) {
  ASSERT_TRUE(page);
  EXPECT_EQ(form->visibilityText(), "所有人员可见");
  // Section 2 is 私密, and the code the form ends up with is the section number as text, "2".
  page->didSelectRowAtIndexPath(page->tableView(), ui::IndexPath{2, 0});
  settle();
  EXPECT_EQ(top(), form.data());
  EXPECT_EQ(form->visibilityText(), "仅自己可见");
  EXPECT_EQ(form->visibilityCode(), "2");
  EXPECT_EQ(form->title(), "发布好友动态");
}

TEST_F(WhoCanSeeTest, AListChoiceGoesThroughTheChooserAndBackToTheForm) {
  ASSERT_TRUE(page);
  struct Case {
    int section;
    QString flag, code, row;
  };
  const QVariantList chosen{QVariantMap{{"cruID", "1002417"}, {"name", "李娜"}}};
  // The order matters: section 4 runs last, and the empty-list check at the end expects its code
  // and row text to be still in place.
  for (const Case &c : {Case{3, "1", "3", "李娜等人可见"}, Case{4, "0", "4", "李娜等人不可见"}}) {
    SCOPED_TRACE(c.section);
    // The first pass uses the page opened by SetUp. That choice returned to the form, so the
    // second pass has to open the page again and point the variable at it.
    if (top() != page.data()) {
      form->didSelectRowAtIndexPath(form->tableView(), ui::IndexPath{0, 1});
      settle();
      page = qobject_cast<WhoCanSeeViewController *>(top());
      ASSERT_TRUE(page);
    }
    page->didSelectRowAtIndexPath(page->tableView(), ui::IndexPath{c.section, 0});
    settle();
    auto *chooser = qobject_cast<CreateGroupChooseFriendsViewController *>(top());
    ASSERT_TRUE(chooser);
    EXPECT_EQ(chooser->type(), CreateGroupChooseFriendsViewController::ReturnToDelegate);
    EXPECT_EQ(chooser->delegate(), static_cast<CreateGroupChooseFriendsViewControllerDelegate *>(page.data()));
    EXPECT_EQ(page->flag(), c.flag);
    // What the chooser does on its confirm: pops itself, then hands the list on.
    hubNav->popViewController(false);
    page->didSelectedSomeBuddys(chosen);
    settle();
    EXPECT_EQ(top(), form.data());
    EXPECT_EQ(form->visibilityCode(), c.code);
    EXPECT_EQ(form->visibilityText(), c.row);
    EXPECT_EQ(form->qxDic().value("flag").toString(), c.flag);
  }
  // Confirming with nobody chosen hands back an empty list: the row stays.
  form->didSelectRowAtIndexPath(form->tableView(), ui::IndexPath{0, 1});
  settle();
  page = qobject_cast<WhoCanSeeViewController *>(top());
  ASSERT_TRUE(page);
  // Section 3 is tapped while the form holds "4", so a wrongly accepted empty list would show up
  // as code "3".
  page->didSelectRowAtIndexPath(page->tableView(), ui::IndexPath{3, 0});
  settle();
  hubNav->popViewController(false);
  page->didSelectedSomeBuddys({});
  settle();
  EXPECT_EQ(top(), form.data());
  EXPECT_EQ(form->visibilityCode(), "4");
  EXPECT_EQ(form->visibilityText(), "李娜等人不可见");
}

}  // namespace whocansee
