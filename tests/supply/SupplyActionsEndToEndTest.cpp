// Two seed members act on one post through the in-process stand-in: 张伟
// likes and comments, 李娜 sees both after opening it and answers the
// comment, 张伟 finds the reply under his comment after a pull-down and
// deletes his comment; the reply stays.
#include <QApplication>
#include <QNetworkReply>
#include <QTest>
#include <QTextEdit>
#include <memory>

#include "AlertController.h"
#include "ApiHttpClient.h"
#include "ApiRequestHandle.h"
#include "CircleShuoShuoFooterView.h"
#include "HostConfig.h"
#include "Keyboard.h"
#include "LoginManager.h"
#include "LoginService.h"
#include "NavigationController.h"
#include "OperationQueue.h"
#include "SessionStore.h"
#include "SessionTestState.h"
#include "ShownAlerts.h"
#include "SupplyStandinFixture.h"
#include "StatusHud.h"
#include "SupplyDetailViewController.h"
#include "TabBarController.h"
#include "TestSupport.h"
#include "Value.h"
#include "WebRequest.h"
#include "Window.h"

namespace {

class SupplyActionsEndToEndTest : public SupplyStandinFixture {
 protected:
  // The page gets only a few fields of the seed post and fetches the record itself, so the network
  // has to be idle before a count or list is read. The post is set before the push, ahead of the
  // view loading.
  SupplyDetailViewController *openPost() {
    auto *page = new SupplyDetailViewController;
    page->setSupplyDic({{"ID", 5039}, {"yl1", 1}, {"CRUID", "100264"}, {"HeadImg", "Upload/Head/100264.jpg"}});
    hubNav->pushViewController(page, false);
    page->loadViewIfNeeded();
    EXPECT_TRUE(waitIdle());
    return page;
  }
  // Gives the first row whose text matches exactly, or -1. The callers use the row as a table
  // index, so the texts sent here must differ from the seeds' comments.
  static int indexOfText(SupplyDetailViewController *page, const QString &text) {
    const QVariantList list = page->PLMutableArr();
    for (int i = 0; i < list.size(); ++i)
      if (Value::str(list[i].toMap().value("discussContent")) == text) return i;
    return -1;
  }
  // The text goes in after the focus change has been processed, so nothing the field does on focus
  // can overwrite it. A failed ASSERT here leaves only this helper, not the test that called it.
  void send(SupplyDetailViewController *page, const QString &text) {
    page->chatView()->PLTF()->setFocus(Qt::OtherFocusReason);
    QCoreApplication::processEvents();
    page->chatView()->PLTF()->setPlainText(text);
    page->chatView()->sendBtnPressed();
    ASSERT_TRUE(waitIdle());
  }
};

TEST_F(SupplyActionsEndToEndTest, TwoMembersLikeCommentReplyAndDeleteOnOnePost) {
  ui::Keyboard::install();
  signIn("13800138001", "zhangwei123");
  SupplyDetailViewController *zhang = openPost();
  // With an empty record the counts below would all read 0 and the comparisons would prove little.
  ASSERT_FALSE(zhang->supplyDetailDic().isEmpty());
  const int likes = zhang->actionMutableArr().value(0).toInt();
  const int comments = int(zhang->PLMutableArr().size());
  // The seeds may have him among the likers already: the tap flips it.
  const int liked = zhang->actionStatusArr().value(0).toInt();
  // With 4 likes and him not among the likers, delta is 1 and the count must become 5. If he is
  // among them, delta is -1 and it becomes 3.
  const int delta = liked ? -1 : 1;
  zhang->actionButtonPressedWithTag(0);
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(zhang->actionStatusArr().value(0).toInt(), 1 - liked);
  EXPECT_EQ(zhang->actionMutableArr().value(0).toInt(), likes + delta);
  send(zhang, "还有货吗？");
  const int mine = indexOfText(zhang, "还有货吗？");
  // A new comment goes to the end, so its row equals the old count: after rows 0 to 2 it is row 3.
  ASSERT_EQ(mine, comments);
  // The id is kept to show that the other member's page lists this very comment and not just the
  // same text.
  const QString myCommentId = Value::str(zhang->PLMutableArr().value(mine).toMap().value("ID"));
  EXPECT_FALSE(myCommentId.isEmpty());
  hubNav->popViewController(false);
  settle();

  signIn("13912345672", "lina888888");
  SupplyDetailViewController *li = openPost();
  EXPECT_EQ(li->actionMutableArr().value(0).toInt(), likes + delta);
  QStringList likers;
  for (const QVariant &v : li->giveYesArray()) likers << Value::str(v.toMap().value("CRUID"));
  // 100231 is 张伟, who is among the likers now exactly if his tap was a like, that is if he was not
  // there before.
  EXPECT_EQ(likers.contains("100231"), !liked);
  const int his = indexOfText(li, "还有货吗？");
  ASSERT_GE(his, 0);
  EXPECT_EQ(Value::str(li->PLMutableArr().value(his).toMap().value("ID")), myCommentId);
  EXPECT_FALSE(li->canEditRowAtIndexPath(li->supplyDetailTabel(), {3, his}));
  li->didSelectRowAtIndexPath(li->supplyDetailTabel(), {3, his});
  // sendType 1 marks a reply to the tapped comment. With 0 the text would go out as a comment on
  // the post.
  ASSERT_EQ(li->sendType(), 1);
  send(li, "有的，欢迎来电。");
  EXPECT_EQ(indexOfText(li, "有的，欢迎来电。"), his + 1);
  hubNav->popViewController(false);
  settle();

  signIn("13800138001", "zhangwei123");
  // The former page was popped, so the old pointer may not be used again and is replaced here.
  zhang = openPost();
  zhang->requestSupplyDetail();  // a pull-down shows the same
  ASSERT_TRUE(waitIdle());
  const int at = indexOfText(zhang, "还有货吗？");
  ASSERT_GE(at, 0);
  // QList::value gives an empty variant past the end, so a missing reply fails the comparisons
  // instead of reading out of range.
  const QVariantMap reply = zhang->PLMutableArr().value(at + 1).toMap();
  EXPECT_EQ(Value::str(reply.value("discussContent")), "有的，欢迎来电。");
  EXPECT_EQ(Value::str(reply.value("byDiscussCRUName")), "张伟");
  ASSERT_TRUE(zhang->canEditRowAtIndexPath(zhang->supplyDetailTabel(), {3, at}));
  zhang->commitEditingStyle(zhang->supplyDetailTabel(), ui::TableViewCell::EditingStyle::Delete, {3, at});
  ASSERT_TRUE(waitIdle());
  // This looks at the list as the page changed it. The same check after the next request looks at
  // the host's record.
  EXPECT_EQ(indexOfText(zhang, "还有货吗？"), -1);
  zhang->requestSupplyDetail();
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(indexOfText(zhang, "还有货吗？"), -1);
  EXPECT_GE(indexOfText(zhang, "有的，欢迎来电。"), 0) << "replies stay";
  EXPECT_EQ(zhang->actionStatusArr().value(0).toInt(), 1 - liked);
}

}  // namespace
