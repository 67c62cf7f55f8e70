// Alert views and alert controllers as the member sees and taps them.
#include "AlertController.h"
#include "AlertPanel.h"
#include "AlertView.h"
#include "TestSupport.h"
#include "UiFixture.h"

class AlertTest : public UiFixture {
 protected:
  void TearDown() override {
    for (auto *a : ui::AlertView::visibleAlerts()) a->dismissWithClickedButtonIndex(-1, false);
    UiFixture::TearDown();
  }
};

TEST_F(AlertTest, AlertViewReportsTappedIndexToDelegateAndHandler) {
  struct Delegate : ui::AlertViewDelegate {
    QList<int> clicked, dismissed;
    void clickedButtonAtIndex(ui::AlertView *, int i) override { clicked << i; }
    void didDismissWithButtonIndex(ui::AlertView *, int i) override { dismissed << i; }
  } delegate;
  QPointer<ui::AlertView> alert = new ui::AlertView(QStringLiteral("标题"), QStringLiteral("内容"), &delegate,
                                                    QStringLiteral("取消"), {QStringLiteral("确定"), QStringLiteral("更多")});
  EXPECT_EQ(alert->numberOfButtons(), 3);
  EXPECT_EQ(alert->cancelButtonIndex(), 0);
  QList<int> handled;
  alert->setClickedHandler([&](int i) { handled << i; });
  EXPECT_FALSE(alert->tapButton(QStringLiteral("确定")));  // not shown yet
  alert->show();
  ASSERT_EQ(ui::AlertView::visibleAlerts(), QList<ui::AlertView *>{alert.data()});
  EXPECT_EQ(alert->panel()->parentWidget(), window.get());
  EXPECT_EQ(alert->panel()->title(), QStringLiteral("标题"));
  EXPECT_FALSE(alert->tapButton(QStringLiteral("没有")));
  EXPECT_TRUE(alert->tapButton(QStringLiteral("更多")));
  EXPECT_EQ(delegate.clicked, QList<int>{2});
  EXPECT_EQ(delegate.dismissed, QList<int>{2});
  EXPECT_EQ(handled, QList<int>{2});
  EXPECT_TRUE(ui::AlertView::visibleAlerts().isEmpty());
  flushDeletes();
  EXPECT_TRUE(alert.isNull());  // released once closed
}

TEST_F(AlertTest, VisibleAlertSwallowsTouchesBeneath) {
  auto *button = new QPushButton(QStringLiteral("下面"), root->view());
  button->setGeometry(0, 0, 100, 40);
  button->show();
  int clicks = 0;
  QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
  auto *alert = new ui::AlertView(QStringLiteral("温馨提示"), QStringLiteral("内容"), nullptr, QStringLiteral("好的"));
  alert->show();
  clickWindowAt(QPoint(50, 20));
  EXPECT_EQ(clicks, 0);
  alert->tapButton(QStringLiteral("好的"));
  clickWindowAt(QPoint(50, 20));
  EXPECT_EQ(clicks, 1);
}

TEST_F(AlertTest, AlertControllerRunsHandlerAfterClosing) {
  using Style = ui::AlertAction::Style;
  QStringList ran;
  QPointer<ui::AlertController> alert = new ui::AlertController(QStringLiteral("请求"), QStringLiteral("内容"));
  alert->addAction(ui::AlertAction(QStringLiteral("允许"), Style::Default, [&] {
    // Closed before the handler runs.
    ran << QStringLiteral("允许") + (root->presentedViewController() ? "/open" : "/closed");
  }));
  alert->addAction(ui::AlertAction(QStringLiteral("删除"), Style::Destructive));
  root->presentViewController(alert, true);
  ASSERT_EQ(ui::AlertController::visibleAlertControllers(), QList<ui::AlertController *>{alert.data()});
  // An alert lies over the page: the page does not disappear.
  EXPECT_TRUE(root->isAppearing());
  EXPECT_EQ(alert->panel()->buttons().size(), 2);
  EXPECT_TRUE(alert->tapButton(QStringLiteral("允许")));
  EXPECT_EQ(ran, QStringList{QStringLiteral("允许/closed")});
  EXPECT_TRUE(ui::AlertController::visibleAlertControllers().isEmpty());
  EXPECT_FALSE(alert->tapButton(QStringLiteral("删除")));  // gone
  flushDeletes();
  EXPECT_TRUE(alert.isNull());
}

TEST_F(AlertTest, AlertStaysAbovePagePresentedAfterIt) {
  auto *alert = new ui::AlertView(QStringLiteral("提示"), QStringLiteral("下线"), nullptr, QStringLiteral("确定"));
  alert->show();
  auto *page = new ui::ViewController;
  root->presentViewController(page, false);
  ASSERT_EQ(root->presentedViewController(), page);
  QWidget *top = window->childAt(window->rect().center());
  ASSERT_NE(top, nullptr);
  EXPECT_TRUE(alert->panel() == top || alert->panel()->isAncestorOf(top));
  // A later page still covers an alert once that is gone.
  alert->tapButton(QStringLiteral("确定"));
  top = window->childAt(window->rect().center());
  EXPECT_TRUE(page->view() == top || page->view()->isAncestorOf(top));
}

TEST_F(AlertTest, ActionSheetPutsCancelAtTheBottomApartAndDrawsNoEmptyHeader) {
  using Style = ui::AlertAction::Style;
  struct Case {
    const char *name;
    QString title;
    QStringList others;  // given before the cancel action, in this order
    bool cancelFirst;    // the cancel action is added first
  };
  const Case cases[] = {
      {"two buttons, cancel added first", QString(), {QStringLiteral("照相")}, true},
      {"two buttons, titled", QStringLiteral("选择照片"), {QStringLiteral("照相")}, false},
      {"three buttons", QString(), {QStringLiteral("照相"), QStringLiteral("相册")}, false},
      {"three buttons, cancel added first", QStringLiteral("选择照片"), {QStringLiteral("照相"), QStringLiteral("相册")}, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    auto *sheet = new ui::AlertController(c.title, QString(), ui::AlertController::Style::ActionSheet);
    if (c.cancelFirst) sheet->addAction(ui::AlertAction(QStringLiteral("取消"), Style::Cancel));
    for (const QString &t : c.others) sheet->addAction(ui::AlertAction(t, Style::Default));
    if (!c.cancelFirst) sheet->addAction(ui::AlertAction(QStringLiteral("取消"), Style::Cancel));
    root->presentViewController(sheet, false);
    ui::AlertPanel *panel = sheet->panel();
    ASSERT_NE(panel, nullptr);
    QPushButton *cancel = nullptr;
    QList<QPushButton *> others;
    for (QPushButton *b : panel->buttons())
      if (b->text() == QStringLiteral("取消")) cancel = b;
      else others.append(b);
    ASSERT_NE(cancel, nullptr);
    ASSERT_NE(panel->cancelBox(), nullptr);
    // Cancel sits in its own box, below the box of the others, with a gap.
    EXPECT_EQ(cancel->parentWidget(), panel->cancelBox());
    EXPECT_GT(panel->cancelBox()->geometry().top(), panel->box()->geometry().bottom() + 1);
    EXPECT_LE(panel->cancelBox()->geometry().bottom(), panel->height());
    // The others keep the order they were added in, top down; the first one
    // is at the top edge of its box when there is no title.
    for (int i = 0; i < others.size(); ++i) {
      EXPECT_EQ(others[i]->text(), c.others[i]);
      if (i > 0) EXPECT_GT(others[i]->y(), others[i - 1]->y());
    }
    EXPECT_EQ(others.first()->y() == 0, c.title.isEmpty());
    EXPECT_EQ(panel->box()->height(), others.last()->geometry().bottom() + 1);
    sheet->dismissViewController(false);
    flushDeletes();
  }
}

// An alert presented while its presenter shows another waits its turn: it is
// shown when that one closes, after what the closing handler presented, in
// the order the alerts came; its completion runs only then. A sheet or a page
// is refused as before, and an alert waiting when its presenter goes is freed.
TEST_F(AlertTest, AnAlertPresentedWhileAnotherIsUpShowsWhenThatOneCloses) {
  using Style = ui::AlertAction::Style;
  auto alertSaying = [](const QString &text, std::function<void()> handler = {}) {
    auto *a = new ui::AlertController(QStringLiteral("温馨提示"), text);
    a->addAction(ui::AlertAction(QStringLiteral("好的"), Style::Cancel, std::move(handler)));
    return a;
  };
  auto shown = [] {
    QStringList out;
    for (ui::AlertController *a : ui::AlertController::visibleAlertControllers()) out << a->message();
    return out;
  };
  QStringList told;
  ASSERT_TRUE(root->presentViewController(alertSaying(QStringLiteral("请求超时"), [&] {
    // What the member's tap opens comes before what waited.
    root->presentViewController(alertSaying(QStringLiteral("从按钮来")), true, [&] { told << "从按钮来"; });
  }), true));
  ASSERT_TRUE(root->presentViewController(alertSaying(QStringLiteral("创建成功")), true, [&] { told << "创建成功"; }));
  ASSERT_TRUE(root->presentViewController(alertSaying(QStringLiteral("第三")), true, [&] { told << "第三"; }));
  auto *sheet = new ui::AlertController(QString(), QString(), ui::AlertController::Style::ActionSheet);
  EXPECT_FALSE(root->presentViewController(sheet, true));
  delete sheet;
  auto *page = new ui::ViewController;
  EXPECT_FALSE(root->presentViewController(page, false));
  delete page;
  EXPECT_EQ(shown(), QStringList{"请求超时"});
  EXPECT_TRUE(told.isEmpty()) << "nothing that waits counts as shown";

  ASSERT_TRUE(ui::AlertController::visibleAlertControllers().first()->tapButton(QStringLiteral("好的")));
  EXPECT_EQ(shown(), QStringList{"从按钮来"});
  for (const char *next : {"创建成功", "第三"}) {
    ASSERT_TRUE(ui::AlertController::visibleAlertControllers().first()->tapButton(QStringLiteral("好的")));
    EXPECT_EQ(shown(), QStringList{QString::fromUtf8(next)});
  }
  EXPECT_EQ(told, (QStringList{"从按钮来", "创建成功", "第三"}));
  ui::AlertController::visibleAlertControllers().first()->tapButton(QStringLiteral("好的"));
  EXPECT_TRUE(shown().isEmpty());

  // One deleted without being dismissed lets the next show.
  QPointer<ui::AlertController> dropped = alertSaying(QStringLiteral("被删"));
  ASSERT_TRUE(root->presentViewController(dropped, false));
  ASSERT_TRUE(root->presentViewController(alertSaying(QStringLiteral("随后")), false));
  delete dropped.data();
  ASSERT_TRUE(TestSupport::waitUntil([&] { return shown() == QStringList{"随后"}; })) << shown().join(",").toStdString();
  ui::AlertController::visibleAlertControllers().first()->tapButton(QStringLiteral("好的"));

  // A presenter that goes takes what waited on it along.
  auto *presenter = new ui::ViewController;
  ASSERT_TRUE(presenter->presentViewController(alertSaying(QStringLiteral("一")), false));
  QPointer<ui::AlertController> waiting = alertSaying(QStringLiteral("二"));
  ASSERT_TRUE(presenter->presentViewController(waiting, false));
  delete presenter;
  EXPECT_TRUE(waiting.isNull());
  EXPECT_TRUE(shown().isEmpty());
}
