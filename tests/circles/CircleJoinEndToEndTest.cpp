// Two seed members on the in-process stand-in: 刘洋 finds 张伟's circle
// through 我的圈子's search (by name it is not found, by number it is), opens
// its card from the result and asks to join; 张伟 finds the request under
// 系统消息 and allows it; 刘洋 is then in the circle and its chat group and
// has the outcome as a command message. 张伟 publishes a notice from the
// circle's notices page, and 刘洋 reads it from his circle's page. Then the
// album and the statistics. UI_SCREENSHOT_DIR keeps the screens.
#include <QInputMethodEvent>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <optional>

#include "BarButtonItem.h"
#include "CircleDetailViewViewController.h"
#include "CircleEndToEndFixture.h"
#include "CircleIntoViewController.h"
#include "CircleItemsViewController.h"
#include "CircleKit.h"
#include "FindResultViewController.h"
#include "ImHub.h"
#include "ImHubStore.h"
#include "IntoCircleHeaderCell.h"
#include "JudgeMessage.h"
#include "ManageCircleViewController.h"
#include "MediaInfo.h"
#include "NavigationItem.h"
#include "NoticePublishCell.h"
#include "NoticesViewController.h"
#include "PicturesViewController.h"
#include "RemoteImage.h"
#include "RightNavWindow.h"
#include "Screenshots.h"
#include "SearchBar.h"
#include "SendShuoShuoCell.h"
#include "SendShuoShuoContentCell.h"
#include "SendShuoShuoTitleCellTableViewCell.h"
#include "SendShuoShuoViewController.h"
#include "ShowShowShow.h"
#include "StandinRequestLog.h"
#include "StandinStore.h"
#include "Value.h"

namespace {

const QString kNoticeTitle = QStringLiteral("交流会改期");
const QString kNoticeText = QStringLiteral("本周交流会改到周日下午三点，地点不变。");

class CircleJoinEndToEndTest : public CircleEndToEndSuite {
 protected:
  // 我的圈子 of the member signed in, loaded, with its menu button.
  ManageCircleViewController *openMine() {
    auto *mine = new ManageCircleViewController;
    hubNav->pushViewController(mine, false);
    mine->loadViewIfNeeded();
    EXPECT_TRUE(until([&] {
      return mine->createData().isValid() && mine->joinData().isValid() &&
             mine->navigationItem()->rightBarButtonItem() != nullptr;
    }));
    return mine;
  }
  // The menu's row, tapped where the member taps it.
  void chooseFromMenu(ManageCircleViewController *mine, int row) {
    mine->navigationItem()->rightBarButtonItem()->trigger();
    RightNavWindow *menu = mine->rightNavWindow();
    ASSERT_TRUE(menu->isVisible());
    tapRow(menu->rightNavigationTable(), {0, row});
  }
  // Text as an input method commits it (Chinese comes in no other way).
  static void type(QWidget *field, const QString &text) {
    field->setFocus();
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QCoreApplication::sendEvent(field, &commit);
  }
  // Types the text, presses return and picks the kind of search in the sheet.
  void search(FindResultViewController *find, const QString &text, const QString &kind) {
    QLineEdit *field = find->search()->searchField();
    field->selectAll();
    type(field, text);
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(until([] { return !ui::AlertController::visibleAlertControllers().isEmpty(); }));
    ui::AlertController *sheet = ui::AlertController::visibleAlertControllers().last();
    EXPECT_EQ(sheet->title(), "搜索方式");
    ASSERT_TRUE(sheet->tapButton(kind));
  }
  static int rowOf(const QVariantList &list, const char *key, const QString &value) {
    for (int i = 0; i < list.size(); ++i)
      if (Value::str(list.at(i).toMap().value(key)) == value) return i;
    return -1;
  }
  // The circle's page, from a row of one of 我的圈子's lists, and its notices
  // through the header's button.
  NoticesViewController *openNotices(ui::TableView *list, int row) {
    tapRow(list, {0, row});
    auto *circle = qobject_cast<CircleIntoViewController *>(hubNav->topViewController());
    EXPECT_NE(circle, nullptr);
    if (!circle) return nullptr;
    EXPECT_TRUE(until([&] { return !circle->dataSource().isEmpty() && !ui::StatusHud::isVisible(); }));
    auto *header = qobject_cast<IntoCircleHeaderCell *>(circle->tableView()->cellForRowAtIndexPath({0, 0}));
    EXPECT_NE(header, nullptr);
    if (!header) return nullptr;
    QTest::mouseClick(header->noticeButton(), Qt::LeftButton);
    auto *notices = qobject_cast<NoticesViewController *>(hubNav->topViewController());
    EXPECT_NE(notices, nullptr);
    if (notices) notices->loadViewIfNeeded();
    return notices;
  }

  // The logs outlive the clients that report to them.
  ImEventLog liuLog, zhangLog;
};

TEST_F(CircleJoinEndToEndTest, AMemberFindsAsksIsAllowedAndReadsTheCreatorsNotice) {
  const QString group = QStringLiteral("1445330000002");
  messaging(imseed::kLiu, &liuLog);
  ImClient &zhang = messaging(imseed::kZhang, &zhangLog);

  // 刘洋 searches from 我的圈子's menu: 北京创业交流 lets itself be found by
  // number only.
  signIn(imseed::kLiu);
  ManageCircleViewController *mine = openMine();
  chooseFromMenu(mine, 1);
  auto *find = qobject_cast<FindResultViewController *>(hubNav->topViewController());
  ASSERT_NE(find, nullptr);
  find->loadViewIfNeeded();
  search(find, QStringLiteral("北京创业交流"), QStringLiteral("按圈子名称搜索"));
  ASSERT_TRUE(until([&] { return hints().contains("未找到数据，请更改关键字再试一次"); }));
  EXPECT_TRUE(find->dataSource().isEmpty());
  search(find, QStringLiteral("100302"), QStringLiteral("按圈子ID搜索"));
  ASSERT_TRUE(until([&] { return find->dataSource().size() == 1; }));
  EXPECT_EQ(Value::str(find->dataSource().first().toMap().value("qName")), "北京创业交流");
  settle();
  Screenshots::keep(window->grab().toImage(), "circle-search-number.png");

  // Its card, from the result, and the request to join.
  tapRow(find->tableView(), {0, 0});
  auto *card = qobject_cast<CircleDetailViewViewController *>(hubNav->topViewController());
  ASSERT_NE(card, nullptr);
  card->loadViewIfNeeded();
  ASSERT_TRUE(until([&] { return card->joinButton() != nullptr; }));
  EXPECT_EQ(card->title(), "北京创业交流");
  EXPECT_EQ(card->joinButton()->text(), "加入圈子");
  Screenshots::keep(window->grab().toImage(), "circle-card.png");
  // A double click, the host answering before the second click lands: one request.
  ASSERT_TRUE(waitIdle());
  std::optional<StandinRequestLog> log(std::in_place);
  bool hinted = false;
  doubleClickAnsweredBetween([&] { QTest::mouseClick(card->joinButton(), Qt::LeftButton); },
                             [&] {
                               hinted = hinted || hints().contains("已发送请求");
                               return !card->joinButton()->isEnabled();
                             });
  EXPECT_EQ(log->countOnce("JoinMyCircle"), 1);
  log.reset();
  EXPECT_EQ(card->joinButton()->text(), "已发送申请");
  EXPECT_TRUE(hinted);
  hubNav->popToRootViewController(false);
  clock->advance(5);

  // 张伟 reviews it under 系统消息.
  actAs(imseed::kZhang, zhang);
  mine = openMine();
  chooseFromMenu(mine, 2);
  auto *review = qobject_cast<JudgeMessage *>(hubNav->topViewController());
  ASSERT_NE(review, nullptr);
  review->loadViewIfNeeded();
  const int row = rowOf(review->data(), "cruid", QString::fromLatin1(imseed::kLiu.cruID));
  ASSERT_GE(row, 0);
  const int pending = int(review->data().size());
  settle();
  Screenshots::keep(window->grab().toImage(), "circle-join-review.png");
  review->didSelectRowAtIndexPath(review->tableView(), {0, row});
  ASSERT_EQ(ui::AlertController::visibleAlertControllers().size(), 1);
  EXPECT_EQ(ui::AlertController::visibleAlertControllers().first()->message(), "刘洋 想加入圈子：‘北京创业交流’");
  ui::AlertController::visibleAlertControllers().first()->tapButton("允许");
  ASSERT_TRUE(until([&] { return hints().contains("添加成功"); }));
  EXPECT_EQ(review->data().size(), pending - 1);
  // The decision comes back to 我的圈子 at once, and its reload on the host's notice agrees.
  EXPECT_TRUE(until([&] { return mine->judgeData().size() == pending - 1; })) << "the list came back to 我的圈子";
  // The host's own "circle join changed" notice may come before or after the reviewer's command.
  const auto toldOfApproval = [&] {
    for (const auto &command : liuLog.commands)
      if (command->bodies().first().commandText() == "圈子:‘北京创业交流’ 通过您的请求,处理人:张伟") return true;
    return false;
  };
  EXPECT_TRUE(until(toldOfApproval));
  auto g = standin->hub().hubStore().group(group);
  ASSERT_TRUE(g.has_value());
  EXPECT_TRUE(g->members.contains(QString::fromLatin1(imseed::kLiu.cruID)));
  ASSERT_TRUE(until([&] { return hubNav->topViewController() == mine; })) << "the review closes a second later";

  // 张伟 publishes a notice from his circle's notices page.
  const int own = rowOf(mine->createData().toList(), "ID", "302");
  ASSERT_GE(own, 0);
  NoticesViewController *notices = openNotices(mine->createTableView(), own);
  ASSERT_NE(notices, nullptr);
  EXPECT_EQ(notices->state(), 2);
  ASSERT_TRUE(until([&] { return notices->noticeArray().size() == 2; }));
  ASSERT_NE(notices->navigationItem()->rightBarButtonItem(), nullptr);
  notices->navigationItem()->rightBarButtonItem()->trigger();
  auto *form = qobject_cast<SendShuoShuoViewController *>(hubNav->topViewController());
  ASSERT_NE(form, nullptr);
  form->loadViewIfNeeded();
  EXPECT_EQ(form->title(), "发布公告");
  settle();
  ui::TableView *rows = form->sendShuoShuoTable();
  auto *title = qobject_cast<SendShuoShuoTitleCellTableViewCell *>(rows->cellForRowAtIndexPath({0, 0}));
  auto *text = qobject_cast<SendShuoShuoContentCell *>(rows->cellForRowAtIndexPath({0, 1}));
  ASSERT_TRUE(title && text);
  type(title->titleTF(), kNoticeTitle);
  type(text->contentTV(), kNoticeText);
  QImage photo(600, 400, QImage::Format_RGB32);
  photo.fill(QColor(40, 110, 170));
  form->didFinishSelectedImages({MediaInfo::infoForCameraImage(photo)});
  ASSERT_TRUE(form->viewer());
  form->viewer()->yesButtonPressed();
  settle();
  SendShuoShuoCell *publish = nullptr;
  for (int section = 0; section < rows->numberOfSections() && !publish; ++section)
    for (int r = 0; r < rows->numberOfRowsInSection(section) && !publish; ++r) {
      rows->scrollToRowAtIndexPath({section, r}, ui::TableView::ScrollPosition::None);
      publish = qobject_cast<SendShuoShuoCell *>(rows->cellForRowAtIndexPath({section, r}));
    }
  ASSERT_NE(publish, nullptr);
  Screenshots::keep(window->grab().toImage(), "circle-notice-form.png");
  QTest::mouseClick(publish->sendButton(), Qt::LeftButton);
  ASSERT_TRUE(until([&] { return hubNav->topViewController() == notices; }));
  ASSERT_TRUE(until([&] { return notices->noticeArray().size() == 3; })) << "the list reloads after publishing";
  EXPECT_EQ(Value::str(notices->noticeArray().first().toMap().value("Title")), kNoticeTitle);
  hubNav->popToRootViewController(false);

  // 刘洋, now a member, finds the circle among those he joined and reads it.
  signIn(imseed::kLiu);
  auto *again = CircleDetailViewViewController::initWithCircleID("302");
  hubNav->pushViewController(again, false);
  again->loadViewIfNeeded();
  ASSERT_TRUE(until([&] { return again->joinButton() != nullptr; }));
  EXPECT_EQ(again->joinButton()->text(), "已加入");
  hubNav->popToRootViewController(false);
  mine = openMine();
  QTest::mouseClick(mine->joinButton(), Qt::LeftButton);
  const int joined = rowOf(mine->joinData().toList(), "ID", "302");
  ASSERT_GE(joined, 0);
  notices = openNotices(mine->joinTableView(), joined);
  ASSERT_NE(notices, nullptr);
  EXPECT_EQ(notices->state(), 0);
  EXPECT_EQ(notices->navigationItem()->rightBarButtonItem(), nullptr) << "a member adds no notice";
  ASSERT_TRUE(until([&] { return notices->noticeArray().size() == 3; }));
  const int news = rowOf(notices->noticeArray(), "Title", kNoticeTitle);
  ASSERT_GE(news, 0);
  settle();
  Screenshots::keep(window->grab().toImage(), "circle-notices.png");
  const int pinned = rowOf(notices->noticeArray(), "tType", "2");
  ASSERT_GE(pinned, 0);
  notices->noticeTable()->scrollToRowAtIndexPath({0, pinned}, ui::TableView::ScrollPosition::Bottom);
  settle();
  Screenshots::keep(window->grab().toImage(), "circle-notices-pinned.png");
  tapRow(notices->noticeTable(), {0, news});
  auto *detail = qobject_cast<NoticeDetailViewController *>(hubNav->topViewController());
  ASSERT_NE(detail, nullptr);
  detail->loadViewIfNeeded();
  settle();
  auto *cell = qobject_cast<NoticePublishCell *>(detail->noticeDetailTable()->cellForRowAtIndexPath({0, 0}));
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->titleLabel()->text(), kNoticeTitle);
  EXPECT_EQ(cell->noticeContentLabel()->text(), kNoticeText);
  EXPECT_EQ(cell->publisherLabel()->text(), "张伟");
  EXPECT_TRUE(cell->imgURL().isValid()) << "the notice's picture";
  Screenshots::keep(window->grab().toImage(), "circle-notice-detail.png");
  hubNav->popToRootViewController(false);

  // The album: 张伟's post with two pictures.
  circlekit::ensureSeeded(standin->store());
  standin->store().update(circlekit::kDocument, [](QJsonObject &doc) {
    QJsonArray list = doc.value("circles").toArray();
    for (qsizetype c = 0; c < list.size(); ++c) {
      QJsonObject circle = list.at(c).toObject();
      if (circle.value("ID").toInt() != 302) continue;
      QJsonArray posts = circle.value("posts").toArray();
      posts.prepend(QJsonObject{{"ID", 3299},
                                {"Title", "交流会照片"},
                                {"fbz_ID", imseed::kZhang.cruID},
                                {"fbz_Name", "张伟"},
                                {"Imgs", "Upload/Circle/302.jpg#120#120,Upload/Circle/301.jpg#120#120"},
                                {"createTime", "2026-12-11 18:00:00"}});
      circle.insert("posts", posts);
      list.replace(c, circle);
    }
    doc.insert("circles", list);
    return true;
  });
  auto *album = new PicturesViewController;
  album->setCircleId("302");
  hubNav->pushViewController(album, false);
  album->loadViewIfNeeded();
  ASSERT_TRUE(until([&] { return album->picturesMutableArr().size() == 1; }));
  EXPECT_EQ(album->picturesCollectionView()->numberOfItemsInSection(0), 2);
  EXPECT_FALSE(album->noDataLabel()->isVisible());
  EXPECT_TRUE(TestSupport::waitUntil([&] {
    clock->advance(0.1);
    return RemoteImage::pendingDownloads() == 0;
  })) << "the album's pictures downloaded";
  Screenshots::keep(window->grab().toImage(), "circle-album.png");

  // The statistics: two members now.
  auto *items = CircleItemsViewController::initWIthCircleID("302");
  hubNav->pushViewController(items, false);
  items->loadViewIfNeeded();
  ASSERT_TRUE(until([&] { return items->menLabel() != nullptr; }));
  EXPECT_EQ(items->cruIDs().size(), 2);
  EXPECT_EQ(items->avatars().size(), 2);
  Screenshots::keep(window->grab().toImage(), "circle-members.png");
}

}  // namespace
