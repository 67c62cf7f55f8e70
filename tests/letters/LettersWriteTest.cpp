// The recipient step: which numbers pass, the order of the two hints, and
// the recipient the editor receives (a chosen contact's id survives edits).
#include "LetterFixture.h"
#include "LettersWriteViewController.h"
#include "LetterCommitCell.h"
#include "LetterCommonCell.h"
#include "TableView.h"

using namespace lettertest;

TEST(LettersWriteMobileTest, AcceptedAndRefusedNumbers) {
  for (const char *ok : {"13012345678", "14512345678", "17051234567", "15012345678", "15912345678", "18212345678",
                         "18512345678", "18612345678", "18012345678", "18912345678", "17712345678"})
    EXPECT_TRUE(LettersWriteViewController::valiMobile(QString::fromUtf8(ok))) << ok;
  // A comma after 15 or 18 is no number: the host refuses it, so the step does too.
  for (const char *bad : {"14612345678", "15412345678", "17012345678", "17912345678", "1381234567", "+8613812345678",
                          "138-1234-5678", "138 1234 5678", "013812345678", "", "1381234567a", "15,12345678",
                          "18,12345678", "13412345678\n", "13012345678\n", "13312345678\n", "17051234567\n",
                          "13812345678\r\n", "13812345678 "})
    EXPECT_FALSE(LettersWriteViewController::valiMobile(QString::fromUtf8(bad))) << bad;
}

class LettersWriteTest : public LetterFixture {
 public:
  LettersWriteViewController *open() {
    write = new LettersWriteViewController;
    nav->pushViewController(write, false);
    write->loadViewIfNeeded();
    settle();
    return write;
  }
  QPointer<LettersWriteViewController> write;
};

TEST_F(LettersWriteTest, HintsInOrderThenTheEditorForANewLetter) {
  open();
  EXPECT_EQ(write->title(), "写信");
  write->inputMessageDidEditEndWithString("13912345672", {0, 1});
  write->commitButtonPressed();
  EXPECT_EQ(hints(), QStringList{"请填写收件人姓名"});
  clock->advance(3);
  pump();
  // Blanks are no name.
  write->inputMessageDidEditEndWithString(QStringLiteral("  "), {0, 0});
  write->commitButtonPressed();
  EXPECT_EQ(hints(), QStringList{"请填写收件人姓名"});
  clock->advance(3);
  pump();
  write->inputMessageDidEditEndWithString("李娜", {0, 0});
  write->inputMessageDidEditEndWithString("", {0, 1});
  write->commitButtonPressed();
  EXPECT_EQ(hints(), QStringList{"请填写正确的收件人手机号"});
  EXPECT_EQ(nav->topViewController(), write);

  write->inputMessageDidEditEndWithString("13912345672", {0, 1});
  write->commitButtonPressed();
  auto *edit = qobject_cast<EditLetterViewController *>(nav->topViewController());
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->type(), 1);
  EXPECT_EQ(edit->receverName(), "李娜");
  EXPECT_EQ(edit->receverTel(), "13912345672");
  EXPECT_EQ(edit->Cruid(), "");
}

TEST_F(LettersWriteTest, ChosenContactKeepsItsIdWhenTheNameIsEdited) {
  open();
  write->setChosenContact("李娜", "13912345672", "1002417");
  write->inputMessageDidEditEndWithString("李老师", {0, 0});
  write->commitButtonPressed();
  auto *edit = qobject_cast<EditLetterViewController *>(nav->topViewController());
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->receverName(), "李老师");
  EXPECT_EQ(edit->Cruid(), "1002417");
}

TEST_F(LettersWriteTest, ATapOnTheFormEndsEditingButNotOnTheInputItself) {
  open();
  ui::TableView *table = write->receverTable();
  auto *nameRow = static_cast<LetterCommonCell *>(table->cellForRowAtIndexPath({0, 0}));
  ASSERT_NE(nameRow, nullptr);
  QLineEdit *input = nameRow->inputTF();
  QTest::mouseClick(input, Qt::LeftButton);
  settle();
  ASSERT_TRUE(input->hasFocus());  // the tap into the input keeps it editing
  // A tap on the grey space below the rows.
  QWidget *viewport = table->viewport();
  QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(viewport->width() / 2, viewport->height() - 5));
  settle();
  EXPECT_FALSE(input->hasFocus());

  // A click on "下一步" still goes through.
  write->inputMessageDidEditEndWithString("李娜", {0, 0});
  write->inputMessageDidEditEndWithString("13912345672", {0, 1});
  auto *commit = static_cast<LetterCommitCell *>(table->cellForRowAtIndexPath({1, 0}));
  ASSERT_NE(commit, nullptr);
  QTest::mouseClick(commit->commitButton(), Qt::LeftButton);
  settle();
  EXPECT_NE(qobject_cast<EditLetterViewController *>(nav->topViewController()), nullptr);
}
