// The post page against a scripted host: the query, the title, the page
// before and after the reply, a failed load, row taps, reply mode and the
// scroll rule, the comment bar over the keyboard and the emoji swap, and the
// location page.
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTextEdit>

#include "EmojiKeyboard.h"
#include "GeoMapView.h"
#include "ListInSight.h"
#include "Keyboard.h"
#include "MapPointMarker.h"
#include "MessageReadManager.h"
#include "NotificationCenter.h"
#include "SupplyActionCell.h"
#include "SupplyCommentCell.h"
#include "SupplyContentCell.h"
#include "SupplyDetailViewController.h"
#include "SupplyGiveYesCell.h"
#include "SupplyHeaderCell.h"
#include "SupplyHomeFixture.h"
#include "SupplyOrDemandAddressViewController.h"
#include "Screenshots.h"
#include "SupplyViewKit.h"
#include "TabBar.h"
#include "Util.h"

namespace {

const QString kSupplyDetailTestPath = QStringLiteral("/api/ViewData/Get_SupplyDemand");

QJsonObject detailComment(int id, const QString &cruid, const QString &name, const QString &to = {},
                          const QString &toName = {}) {
  return {{"ID", id},           {"DiscussCRUID", cruid}, {"DiscussCRUName", name}, {"byDiscussCRUID", to},
          {"byDiscussCRUName", toName}, {"discussContent", QStringLiteral("评论%1").arg(id)}};
}

QJsonObject detailRecord() {
  QJsonObject post = supplytest::post(7);
  post.insert("CRUID", "1002417");
  post.insert("sex", 1);
  post.insert("dataPublishPoint", "116.404,39.915");
  post.insert("dataPublishAddress", QJsonValue::Null);
  post.insert("Img", "uploads/aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.jpg#64#48,uploads/bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb.jpg#64#48");
  post.insert("ZanList", QJsonArray{QJsonObject{{"CRUID", "10025839"}, {"CRUName", "王芳"}},
                                    QJsonObject{{"CRUID", "100264"}, {"CRUName", "刘洋"}}});
  post.insert("DespiseList", QJsonArray{QJsonObject{{"CRUID", "100275"}, {"CRUName", "陈静"}}});
  // Own id "100231"; "0100231" is another member when compared as text.
  post.insert("DiscussList", QJsonArray{detailComment(1, "10025839", "王芳"), detailComment(2, "100231", "张伟"),
                                        detailComment(3, "1002417", "李娜", "10025839", "王芳"),
                                        detailComment(4, "0100231", "赵六")});
  post.insert("IsLike", 1);
  post.insert("IsDespise", 0);
  post.insert("IsCollect", "1");
  return post;
}

std::string detailReply(const QJsonObject &data, int result = 1) {
  return QJsonDocument(QJsonObject{{"Result", result}, {"Message", ""}, {"Data", data}})
      .toJson(QJsonDocument::Compact)
      .toStdString();
}

class SupplyDetailTest : public SupplyHomeFixture {
 protected:
  void SetUp() override {
    SupplyHomeFixture::SetUp();
    ui::Keyboard::install();
    window->activateWindow();
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  }
  void TearDown() override {
    if (QApplication::focusWidget()) QApplication::focusWidget()->clearFocus();
    SupplyHomeFixture::TearDown();
  }

  SupplyDetailViewController *openDetail(const QVariantMap &listRecord) {
    detail = new SupplyDetailViewController;
    detail->setSupplyDic(listRecord);
    hubNav->pushViewController(detail, false);
    detail->loadViewIfNeeded();
    settle();
    return detail;
  }
  [[nodiscard]] bool waitForDetailReply(int n) {
    if (!TestSupport::waitUntil([&] { return detailRequests().size() >= n; })) return false;
    const bool idle = TestSupport::waitUntil([] { return networkIdle(); });
    settle();
    return idle;
  }
  QList<TestHost::Request> detailRequests() const {
    QList<TestHost::Request> out;
    for (const TestHost::Request &r : host.requests())
      if (r.path == kSupplyDetailTestPath) out << r;
    return out;
  }
  // Opens the page for post 7 and waits for its reply.
  void openLoaded(const QJsonObject &record = detailRecord()) {
    host.on(kSupplyDetailTestPath, {.body = detailReply(record)});
    openDetail(supplytest::post(7).toVariantMap());
    ASSERT_TRUE(waitForDetailReply(1));
  }
  ui::TableView *table() { return detail->supplyDetailTabel(); }
  template <typename Cell>
  Cell *cellAt(int section, int row) {
    table()->scrollToRowAtIndexPath({section, row}, ui::TableView::ScrollPosition::None);
    return qobject_cast<Cell *>(table()->cellForRowAtIndexPath({section, row}));
  }
  // As the member does: "评论" in the action row.
  void focusBar() {
    detail->actionButtonPressedWithTag(2);
    QCoreApplication::processEvents();
  }
  static double u() { return ui::Screen::width() / 320.0; }
  static QRectF restingBar() { return {0, ui::Screen::height(), ui::Screen::width(), 40 * u()}; }

  SupplyDetailViewController *detail = nullptr;
};

TEST_F(SupplyDetailTest, AsksForOnePostWithThirteenTextsAndTitlesItByKind) {
  host.on(kSupplyDetailTestPath, {.body = detailReply({}, 0)});
  openDetail(supplytest::post(7).toVariantMap());
  ASSERT_TRUE(waitForDetailReply(1));
  const TestHost::Request r = detailRequests().value(0);
  EXPECT_EQ(r.formFields.size(), 13);
  const QVariantMap expected{{"cruid", "100231"}, {"sdID", "7"},     {"type", "3"},     {"cTime", ""},
                             {"cTimeType", ""},   {"distance", ""},  {"fbType", ""},    {"fw", ""},
                             {"keyword", ""},     {"pageIndex", ""}, {"platform", ""},  {"po", ""},
                             {"tType", ""}};
  for (auto it = expected.begin(); it != expected.end(); ++it) EXPECT_EQ(r.form(it.key()), it.value().toString()) << it.key().toStdString();
  EXPECT_EQ(detail->title(), "供应详情");
  EXPECT_FALSE(tabs->tabBar()->isVisible());

  struct Case {
    QVariant yl1;
    QString title;
    QString contentTitle;  // the first row's, as the post's callout names it
  };
  const Case cases[] = {{1, "供应详情", "供应内容:"},
                        {"1", "供应详情", "供应内容:"},
                        {2, "需求详情", "需求内容:"},
                        {QVariant(), "需求详情", "需求内容:"},
                        {"x", "需求详情", "需求内容:"}};
  for (const Case &c : cases) {
    QVariantMap record = supplytest::post(7).toVariantMap();
    if (c.yl1.isValid()) record.insert("yl1", c.yl1);
    else record.remove("yl1");
    SupplyDetailViewController page;
    page.setSupplyDic(record);
    page.loadViewIfNeeded();
    EXPECT_EQ(page.title(), c.title) << c.yl1.toString().toStdString();
    EXPECT_EQ(page.supplyDetailTitleArr(),
              (QStringList{c.contentTitle, QStringLiteral("位       置:"), QStringLiteral("发布日期:")}))
        << c.yl1.toString().toStdString();
  }
}

TEST_F(SupplyDetailTest, BeforeTheReplyAndAfterAFailedLoadThePageIsEmpty) {
  host.onSequence(kSupplyDetailTestPath, {{.status = 500, .body = "boom"}, {.body = detailReply(detailRecord(), 0)},
                                {.body = detailReply(QJsonObject(), 1)}});
  openDetail(supplytest::post(7).toVariantMap());
  for (int attempt = 1; attempt <= 3; ++attempt) {
    SCOPED_TRACE(attempt);
    if (attempt > 1) detail->requestSupplyDetail();
    ASSERT_TRUE(waitForDetailReply(attempt));
    EXPECT_TRUE(detail->supplyDetailDic().isEmpty());
    EXPECT_EQ(table()->numberOfSections(), 4);
    EXPECT_EQ(table()->numberOfRowsInSection(1), 3);
    EXPECT_EQ(table()->numberOfRowsInSection(2), 1);
    EXPECT_EQ(table()->numberOfRowsInSection(3), 0);
    for (int row = 0; row < 3; ++row) EXPECT_EQ(table()->rectForRowAtIndexPath({1, row}).height(), 0);
    auto *action = cellAt<SupplyActionCell>(2, 0);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->actionSumArr(), (QVariantList{"", "", ""}));
    EXPECT_FALSE(PullRefresh::isPullingDown(table()));
    EXPECT_TRUE(hints().isEmpty());
  }
  // The footer does nothing until there is a record.
  EXPECT_TRUE(detail->supplyDetailFooterView()->supplyDic().isEmpty());
}

TEST_F(SupplyDetailTest, TheReplyFillsTheFourSections) {
  openLoaded();
  EXPECT_EQ(detail->giveYesArray().size(), 2);
  EXPECT_EQ(detail->PLMutableArr().size(), 4);
  EXPECT_EQ(detail->supplyDetailDetailArr(), (QStringList{"明前龙井，欢迎联系。", "", "2023-11-14 10:00:00"}));
  EXPECT_EQ(detail->actionMutableArr(), (QVariantList{2, 1, 4}));
  EXPECT_EQ(detail->actionStatusArr(), (QVariantList{1, 0, 1}));
  EXPECT_EQ(detail->supplyDetailFooterView()->supplyDic().value("yl3"), "李娜");
  // The bar keeps its first hint and comments on the post.
  EXPECT_EQ(detail->chatView()->PLTF()->toPlainText(), "评论楼主");
  EXPECT_EQ(detail->sendType(), 0);
  EXPECT_EQ(detail->selectedRow(), -1);
  EXPECT_EQ(table()->numberOfRowsInSection(0), 2);
  EXPECT_EQ(table()->numberOfRowsInSection(2), 2);
  EXPECT_EQ(table()->numberOfRowsInSection(3), 4);
  EXPECT_NEAR(table()->rectForRowAtIndexPath({0, 0}).height(), 60 * u() + 20, 1);
  EXPECT_NEAR(table()->rectForRowAtIndexPath({2, 0}).height(), 15 * u() + 20, 1);
  EXPECT_NEAR(table()->rectForRowAtIndexPath({2, 1}).height(), 10 * u() + 12, 1);
  EXPECT_GT(table()->rectForRowAtIndexPath({0, 1}).height(), 0);
  auto *place = cellAt<SupplyContentCell>(1, 1);
  ASSERT_NE(place, nullptr);
  EXPECT_EQ(place->titleString(), "位       置:");
  EXPECT_EQ(place->detailString(), "");
  EXPECT_EQ(place->accessoryType(), ui::TableViewCell::AccessoryType::DisclosureIndicator);
  EXPECT_EQ(cellAt<SupplyContentCell>(1, 0)->accessoryType(), ui::TableViewCell::AccessoryType::None);
  EXPECT_EQ(cellAt<SupplyHeaderCell>(0, 0)->headImgStr(), "") << "the avatar comes from the list record";
  EXPECT_EQ(cellAt<SupplyActionCell>(2, 0)->actionSumArr(), (QVariantList{2, 1, 4}));
  EXPECT_EQ(cellAt<SupplyGiveYesCell>(2, 1)->giveYesArr().size(), 2);
  EXPECT_EQ(cellAt<SupplyCommentCell>(3, 2)->PLDic().value("byDiscussCRUName"), "王芳");

  // A pull-down shows the server's state again, whatever changed locally.
  QJsonObject changed = detailRecord();
  changed.insert("ZanList", QJsonArray());
  changed.insert("IsLike", 0);
  host.on(kSupplyDetailTestPath, {.body = detailReply(changed)});
  detail->requestSupplyDetail();
  ASSERT_TRUE(waitForDetailReply(2));
  EXPECT_EQ(table()->numberOfRowsInSection(2), 1) << "no likers, no likers row";
  EXPECT_EQ(detail->actionStatusArr(), (QVariantList{0, 0, 1}));
}

TEST_F(SupplyDetailTest, MarkupInTheReplyShowsAsTypedInEveryLabel) {
  const QString bold = QStringLiteral("<b>x</b>");
  const QString picture = QStringLiteral("<img src=\"file:///etc/hostname\">");
  QJsonObject record = detailRecord();
  record.insert("yl3", bold);
  record.insert("Content", picture + QStringLiteral("内容"));
  record.insert("dataPublishAddress", bold + QStringLiteral("地址"));
  record.insert("yl2", "13912345678");
  record.insert("ZanList", QJsonArray{QJsonObject{{"CRUID", "10025839"}, {"CRUName", picture}}});
  record.insert("DiscussList", QJsonArray{detailComment(1, "10025839", bold, "1002417", picture)});
  openLoaded(record);
  QWidget *page = detail->view();
  int seen = 0;
  for (int section = 0; section < 4; ++section)
    for (int row = 0; row < table()->numberOfRowsInSection(section); ++row) {
      table()->scrollToRowAtIndexPath({section, row}, ui::TableView::ScrollPosition::None);
      settle();
      for (QLabel *label : page->findChildren<QLabel *>()) {
        if (!label->isVisible() || !(label->text().contains(bold) || label->text().contains(QStringLiteral("&lt;")) ||
                                     label->text().contains(QStringLiteral("<img"))))
          continue;
        ++seen;
        SCOPED_TRACE(label->text().toStdString());
        if (label->textFormat() == Qt::RichText) {
          // A label that draws markup must have escaped what came from the host.
          EXPECT_FALSE(label->text().contains(bold));
          EXPECT_FALSE(label->text().contains(QStringLiteral("<img")));
        } else {
          EXPECT_EQ(label->textFormat(), Qt::PlainText);
        }
      }
    }
  EXPECT_GE(seen, 3) << "the name, the place and the comment at least";
  auto *header = cellAt<SupplyHeaderCell>(0, 0);
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->nameLabel()->text(), bold);
  EXPECT_EQ(header->nameLabel()->textFormat(), Qt::PlainText);
  EXPECT_GE(header->nameLabel()->sizeHint().width(),
            QFontMetrics(header->nameLabel()->font()).horizontalAdvance(bold))
      << "drawn as the characters typed, not as bold x";
}

TEST_F(SupplyDetailTest, CommentTapsReplyToOthersAndAScrollDropsIt) {
  // Enough comments for the table to scroll.
  QJsonObject record = detailRecord();
  QJsonArray comments = record.value("DiscussList").toArray();
  for (int i = 10; i < 40; ++i) comments.append(detailComment(i, "100275", "陈静"));
  record.insert("DiscussList", comments);
  openLoaded(record);
  struct Case {
    int row;
    bool replies;
    QString hint;
  };
  // Row 1 is one's own; row 3's "0100231" is someone else as text.
  const Case cases[] = {{0, true, "回复王芳"}, {1, false, ""}, {2, true, "回复李娜"}, {3, true, "回复赵六"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.row);
    detail->scrollViewDidScroll(table());
    ASSERT_EQ(detail->sendType(), 0);
    detail->didSelectRowAtIndexPath(table(), {3, c.row});
    QCoreApplication::processEvents();
    EXPECT_EQ(detail->sendType(), c.replies ? 1 : 0);
    if (c.replies) EXPECT_EQ(detail->selectedRow(), c.row);
    EXPECT_EQ(detail->chatView()->placeHolder(), c.replies ? c.hint : QStringLiteral("回复楼主"));
    EXPECT_EQ(detail->chatView()->PLTF()->hasFocus(), c.replies);
    EXPECT_EQ(ui::Keyboard::isVisible(), c.replies);
  }
  // Typing, then a scroll: reply mode, text and keyboard go.
  detail->didSelectRowAtIndexPath(table(), {3, 0});
  QCoreApplication::processEvents();
  detail->chatView()->PLTF()->insertPlainText("多少钱");
  table()->setContentOffset(QPoint(0, 30));
  QCoreApplication::processEvents();
  EXPECT_EQ(detail->sendType(), 0);
  EXPECT_EQ(detail->chatView()->PLTF()->toPlainText(), "回复楼主");
  EXPECT_FALSE(detail->chatView()->PLTF()->hasFocus());
  EXPECT_EQ(detail->chatViewScreenFrame(), restingBar().toRect());
}

TEST_F(SupplyDetailTest, TheBarStaysAtTheBottomAndRidesOnTheEmojiKeyboard) {
  openLoaded();
  const double W = ui::Screen::width(), H = ui::Screen::height();
  const double h = Util::sizeWithString("lanzhoushaobing", QSizeF(W - 10 - 40 * u() - 5, 1e9),
                                        SupplyViewKit::font(14 * u())).height();
  EXPECT_EQ(detail->chatViewScreenFrame(), restingBar().toRect());
  EXPECT_TRUE(detail->supplyDetailFooterView()->isVisible());

  focusBar();
  // A desktop draws no keyboard: the bar sits at the bottom while editing,
  // and above the emoji keyboard at that keyboard's own height.
  const QRectF raised(0, H - h - 20, W, h + 20);
  const QRectF overEmoji(0, H - h - 20 - 216, W, h + 20);
  EXPECT_EQ(detail->keyboardHeight(), 0);
  EXPECT_EQ(detail->chatViewScreenFrame(), raised.toRect());

  // To the emoji keyboard and back: the bar stays, the button changes, the
  // typed text stays.
  detail->chatView()->PLTF()->insertPlainText("多少");
  detail->emojiBtnPressed();
  QCoreApplication::processEvents();
  EXPECT_TRUE(detail->showEmojiKeyboard());
  EXPECT_FALSE(detail->isChangeKeyboard());
  EXPECT_EQ(detail->chatView()->emojiBackground(), "keyboard");
  EXPECT_TRUE(detail->chatView()->PLTF()->hasFocus());
  EXPECT_EQ(ui::Keyboard::inputView(detail->chatView()->PLTF()), detail->isEmojiView());
  EXPECT_EQ(detail->isEmojiView()->targetInput(), detail->chatView()->PLTF());
  ASSERT_TRUE(detail->isEmojiView()->isVisible());
  EXPECT_EQ(QRect(detail->isEmojiView()->mapTo(window.get(), QPoint(0, 0)), detail->isEmojiView()->size()),
            QRectF(0, H - 216, W, 216).toRect());
  EXPECT_EQ(detail->chatViewScreenFrame(), overEmoji.toRect());

  EXPECT_EQ(detail->chatView()->PLTF()->toPlainText(), "多少");
  detail->chatView()->PLTF()->clear();
  // Emoji typed go to the end; a delete takes a whole emoji.
  detail->onEmojiPicked("好");
  detail->onEmojiPicked(QString::fromUtf8("\xF0\x9F\x91\x8D"));  // thumbs up, a surrogate pair
  detail->onEmojiPicked(QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9"));  // a joined pair
  detail->onDeletePressed();
  EXPECT_EQ(detail->chatView()->PLTF()->toPlainText(), QString::fromUtf8("好\xF0\x9F\x91\x8D"));
  detail->onDeletePressed();
  detail->onDeletePressed();
  detail->onDeletePressed();
  EXPECT_EQ(detail->chatView()->PLTF()->toPlainText(), "");

  detail->emojiBtnPressed();
  QCoreApplication::processEvents();
  EXPECT_FALSE(detail->showEmojiKeyboard());
  EXPECT_EQ(detail->chatView()->emojiBackground(), "emoji");
  EXPECT_FALSE(detail->isEmojiView()->isVisible());
  EXPECT_EQ(detail->chatViewScreenFrame(), raised.toRect());

  detail->chatView()->PLTF()->clearFocus();
  QCoreApplication::processEvents();
  EXPECT_EQ(detail->keyboardHeight(), 0);
  EXPECT_EQ(detail->chatViewScreenFrame(), restingBar().toRect());
}

// A long paste into the comment bar: it stops at a few lines and scrolls,
// the host's limit holds and is said, the post stays in sight above it, and
// cleared, the bar and the list come back to their layout.
TEST_F(SupplyDetailTest, ALongPasteKeepsThePostInSightAndClearingLaysThePageOutAgain) {
  openLoaded();
  focusBar();
  CircleShuoShuoFooterView *bar = detail->chatView();
  const QRect raised = detail->chatViewScreenFrame();
  const QRect listAtRest(table()->viewport()->mapTo(window.get(), QPoint(0, 0)), table()->viewport()->size());
  listinsight::commitText(bar->PLTF(), "开头");
  QApplication::clipboard()->setText(QString(5000, QChar(u'长')));
  bar->PLTF()->paste();
  QCoreApplication::processEvents();

  const QString text = bar->PLTF()->toPlainText();
  EXPECT_EQ(text.size(), 2000) << "the host takes 2,000 characters";
  EXPECT_TRUE(text.startsWith("开头"));
  EXPECT_TRUE(hints().contains("评论不能超过2000字"));
  const int line = QFontMetrics(bar->PLTF()->font()).lineSpacing();
  const QRect grown = detail->chatViewScreenFrame();
  EXPECT_LE(grown.height(), 4 * line + 40);
  EXPECT_GT(grown.height(), raised.height());
  EXPECT_EQ(grown.bottom(), raised.bottom());
  EXPECT_TRUE(bar->rect().contains(bar->sendBtn()->geometry()));
  // The list ends above the grown bar, and shows what it scrolls to.
  const QRect list(table()->viewport()->mapTo(window.get(), QPoint(0, 0)), table()->viewport()->size());
  EXPECT_LT(list.bottom(), grown.top());
  EXPECT_GE(list.height(), listAtRest.height() / 2);
  EXPECT_EQ(listinsight::scrollThrough(table()), "");
  Screenshots::keep(window->grab().toImage(), "supply-comment-bar-pasted.png");

  QTest::keyClick(bar->PLTF(), Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(bar->PLTF(), Qt::Key_Delete);
  QCoreApplication::processEvents();
  EXPECT_EQ(bar->PLTF()->toPlainText(), "");
  EXPECT_EQ(detail->chatViewScreenFrame(), raised);
  bar->PLTF()->clearFocus();
  QCoreApplication::processEvents();
  EXPECT_EQ(detail->chatViewScreenFrame(), restingBar().toRect());
  EXPECT_EQ(QRect(table()->viewport()->mapTo(window.get(), QPoint(0, 0)), table()->viewport()->size()), listAtRest);
  EXPECT_EQ(listinsight::scrollThrough(table()), "");
}

TEST_F(SupplyDetailTest, AKeyboardOfNoHeightPutsTheBarAtTheBottom) {
  // A desktop draws no keyboard: its frame is empty at the bottom edge.
  openLoaded();
  const double W = ui::Screen::width(), H = ui::Screen::height();
  const double h = Util::sizeWithString("lanzhoushaobing", QSizeF(W - 10 - 40 * u() - 5, 1e9),
                                        SupplyViewKit::font(14 * u())).height();
  const QVariantMap info{{"UIKeyboardFrameEndUserInfoKey", QRectF(0, H, W, 0)}};
  NotificationCenter::defaultCenter().postNotificationName("UIKeyboardWillShowNotification", nullptr, info);
  const QRect bottom = QRectF(0, H - h - 20, W, h + 20).toRect();
  EXPECT_EQ(detail->keyboardHeight(), 0);
  EXPECT_EQ(detail->chatViewScreenFrame(), bottom);
  EXPECT_TRUE(detail->chatView()->isVisible());
  // Laid out again while up (the page shown anew): it stays at the bottom.
  detail->viewWillAppear(false);
  EXPECT_EQ(detail->chatViewScreenFrame(), bottom);
  NotificationCenter::defaultCenter().postNotificationName("UIKeyboardWillHideNotification", nullptr, info);
  EXPECT_EQ(detail->chatViewScreenFrame(), restingBar().toRect());
  detail->viewWillAppear(false);
  EXPECT_EQ(detail->chatViewScreenFrame(), restingBar().toRect());
}

TEST_F(SupplyDetailTest, KeyboardNotificationsMoveTheBarOnlyWhileThePageShows) {
  openLoaded();
  const QVariantMap info{{"UIKeyboardFrameEndUserInfoKey", QRectF(0, ui::Screen::height() - 300, ui::Screen::width(), 300)}};
  NotificationCenter::defaultCenter().postNotificationName("UIKeyboardWillShowNotification", nullptr, info);
  EXPECT_EQ(detail->keyboardHeight(), 300);
  EXPECT_NE(detail->chatViewScreenFrame(), restingBar().toRect());
  NotificationCenter::defaultCenter().postNotificationName("UIKeyboardWillHideNotification", nullptr, info);
  EXPECT_EQ(detail->chatViewScreenFrame(), restingBar().toRect());

  // The place row pushes the location page; the page below hears nothing.
  detail->didSelectRowAtIndexPath(table(), {1, 1});
  settle();
  auto *location = qobject_cast<SupplyOrDemandAddressViewController *>(hubNav->topViewController());
  ASSERT_NE(location, nullptr);
  EXPECT_EQ(location->dataSource().value("dataPublishPoint"), "116.404,39.915");
  NotificationCenter::defaultCenter().postNotificationName("UIKeyboardWillShowNotification", nullptr, info);
  EXPECT_EQ(detail->keyboardHeight(), 0);
  EXPECT_EQ(detail->chatViewScreenFrame(), restingBar().toRect());
}

TEST_F(SupplyDetailTest, APictureOpensTheLargeVersionsAtItsIndex) {
  openLoaded();
  detail->imgButtonPressedWithTag(1);
  settle();
  MessageReadManager &m = MessageReadManager::defaultManager();
  ASSERT_EQ(m.numberOfPhotosInPhotoBrowser(m.photoBrowser()), 2);
  EXPECT_EQ(m.photoBrowserPhotoAtIndex(m.photoBrowser(), 1)->url(),
            QUrl(host.url("img/uploads/bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb_da.jpg")));
}

TEST_F(SupplyDetailTest, TheLocationPagePinsThePostOrShowsTheMapAlone) {
  struct Case {
    QVariant point;
    bool pin;
    double lat, lng;
  };
  const Case cases[] = {{"116.404,39.915", true, 39.915, 116.404},
                        {"120.5,30.25", true, 30.25, 120.5},
                        {QVariant::fromValue(nullptr), false, 0, 0},
                        {QVariant(), false, 0, 0},
                        {"116.404 39.915", false, 0, 0},
                        {"", false, 0, 0},
                        {"abc,def", false, 0, 0}};
  QList<SupplyOrDemandAddressViewController *> pages;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.point.toString().toStdString());
    QVariantMap post = supplytest::post(7).toVariantMap();
    if (c.point.isValid()) post.insert("dataPublishPoint", c.point);
    else post.remove("dataPublishPoint");
    auto *page = new SupplyOrDemandAddressViewController;
    page->setDataSource(post);
    hubNav->pushViewController(page, false);
    page->loadViewIfNeeded();
    settle();
    pages << page;
    EXPECT_EQ(page->title(), "位置");
    ASSERT_NE(page->mapView(), nullptr);
    EXPECT_TRUE(page->mapView()->isVisible());
    EXPECT_EQ(page->mapView()->listener(), page);
    EXPECT_EQ(page->mapView()->size(), QSizeF(ui::Screen::width(), ui::Screen::height()).toSize());
    EXPECT_EQ(page->mapView()->markers().size(), c.pin ? 1 : 0);
    EXPECT_EQ(page->annotation() != nullptr, c.pin);
    if (c.pin) {
      EXPECT_DOUBLE_EQ(page->annotation()->coordinate().latitude, c.lat);
      EXPECT_DOUBLE_EQ(page->annotation()->coordinate().longitude, c.lng);
      EXPECT_TRUE(page->annotation()->title().isEmpty());
      EXPECT_DOUBLE_EQ(page->mapView()->zoom(), 17);
      EXPECT_DOUBLE_EQ(page->mapView()->center().latitude, c.lat);
    }
    EXPECT_FALSE(tabs->tabBar()->isVisible());
  }
  // Each page keeps its own pin; leaving one drops its listener.
  EXPECT_NE(pages[0]->annotation(), pages[1]->annotation());
  QPointer<GeoMapView> map = pages.last()->mapView();
  hubNav->popViewController(false);
  // Asked before the popped page goes (it is deleted later).
  ASSERT_FALSE(map.isNull());
  EXPECT_EQ(map->listener(), nullptr);
  settle();
}

}  // namespace
