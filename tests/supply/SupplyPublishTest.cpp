// The publish form on a real window offscreen, against a scripted host: the
// field checks in their order, pictures and the album limit, the address
// and category texts, the layout and the rules page (the sending sequence is
// in SupplyPublishSendingTest.cpp).
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>

#include "Asset.h"

#include "AddCircleItemViewController.h"
#include "ImageViewController.h"
#include "MultiImagePicker.h"
#include "SelectedMyAddressViewController.h"
#include "MediaInfo.h"
#include "NSStringNow.h"
#include "PublishSupplyAndDemandViewController.h"
#include "RuleViewController.h"
#include "Screenshots.h"
#include "SupplyPublishFixture.h"
#include "TabBar.h"
#include "UIAlertViewShow.h"
#include "WebReady.h"

namespace {

using namespace supplypublish;

TEST_F(SupplyPublishTest, ChecksRefuseInTheirOrderWithTheirHints) {
  struct Case {
    const char *name;
    std::function<void(PublishSupplyAndDemandViewController *)> change;
    const char *hint;  // "" when the form passes
  };
  const QString hintText = QStringLiteral("(200字以内)");
  const Case cases[] = {
      {"valid", [](auto *) {}, ""},
      {"no kind", [](auto *f) { f->supplyButton()->click(); }, "请选择准确的供需类别"},
      {"demand chosen", [](auto *f) { f->needButton()->click(); }, ""},
      {"empty title", [](auto *f) { f->titleTaextField()->clear(); }, "请输入标题"},
      {"15 title", [](auto *f) { f->titleTaextField()->setText(QString(15, QChar(0x8336))); }, ""},
      {"16 title", [](auto *f) { f->titleTaextField()->setText(QString(16, QChar(0x8336))); }, "标题请控制在15字以内"},
      {"200 content", [](auto *f) { f->detailtextView()->setPlainText(QString(200, QChar(0x8336))); }, ""},
      {"201 content", [](auto *f) { f->detailtextView()->setPlainText(QString(201, QChar(0x8336))); },
       "内容请控制在200字以内"},
      {"hint content", [&](auto *f) { f->detailtextView()->setPlainText(hintText); }, "请输入发布内容"},
      {"blank content", [](auto *f) { f->detailtextView()->clear(); }, "请输入发布内容"},
      {"content of blanks and line breaks", [](auto *f) { f->detailtextView()->setPlainText(QStringLiteral(" \n ")); },
       "请输入发布内容"},
      {"a title of blanks", [](auto *f) { f->titleTaextField()->setText(QStringLiteral("   ")); }, "请输入标题"},
      {"title leading space", [](auto *f) { f->titleTaextField()->setText(QStringLiteral(" 茶叶")); },
       "文字内容首尾不能为空格"},
      {"content trailing space", [](auto *f) { f->detailtextView()->setPlainText(QStringLiteral("茶叶 ")); },
       "文字内容首尾不能为空格"},
      {"empty phone", [](auto *f) { f->phoneTextField()->clear(); }, ""},
      {"1 and letters", [](auto *f) { f->phoneTextField()->setText(QStringLiteral("1abcdefghij")); }, ""},
      {"ten digits", [](auto *f) { f->phoneTextField()->setText(QStringLiteral("1391234567")); }, "请输入正确的手机号"},
      {"starts with 2", [](auto *f) { f->phoneTextField()->setText(QStringLiteral("23912345678")); },
       "请输入正确的手机号"},
      {"no category", [](auto *f) { f->typeTextField()->clear(); }, "请选择发布类型"},
      {"untouched category confirmed",
       [](auto *f) {
         f->typeTextField()->clear();
         f->typeTextField()->setFocus();
         f->confirmTypeButton()->click();
       },
       ""},
      {"no address", [](auto *f) { f->addressTextField()->clear(); }, "请选择发布地址"},
      {"no keywords", [](auto *f) { f->didFinishEditWithString(QString()); }, "请输入关键字"},
      {"unticked rules", [](auto *f) { f->selectRuleButton()->click(); }, "请查看并遵循规则"},
  };
  host.on(kAddPath, {.body = json({{"Result", 0}, {"Message", "x"}})});
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    hubNav->popToRootViewController(false);
    settle();
    openForm();
    EXPECT_TRUE(form->selectRuleButton()->isChecked());
    fillValid();
    c.change(form);
    EXPECT_EQ(form->firstRefusal(), QString::fromUtf8(c.hint));
    const int before = int(requestsTo(kAddPath).size());
    form->submiteButtonPressed();
    settle();
    if (*c.hint) {
      EXPECT_TRUE(hints().contains(QString::fromUtf8(c.hint)));
      EXPECT_EQ(requestsTo(kAddPath).size(), before);
    } else {
      EXPECT_TRUE(TestSupport::waitUntil([&] { return requestsTo(kAddPath).size() == before + 1; }));
    }
    EXPECT_TRUE(waitIdle()) << "the form's requests answered";
    for (ui::AlertController *a : ui::AlertController::visibleAlertControllers()) a->dismissViewController(false);
    ShownAlerts::dismissAll();
  }
}

TEST_F(SupplyPublishTest, FieldsGivePositionKeywordsAndCategoryTexts) {
  form->didChooseAddress(QStringLiteral("杭州市"), QStringLiteral("西湖区文三路"), 30.25, 120.5);
  EXPECT_EQ(form->LLstr(), QString::asprintf("%lf,%lf", 120.5, 30.25));
  EXPECT_EQ(form->lng(), QString::asprintf("%lf", 120.5));
  EXPECT_EQ(form->lat(), QString::asprintf("%lf", 30.25));
  EXPECT_EQ(form->cityName(), QStringLiteral("杭州市"));
  EXPECT_EQ(form->addressTextField()->text(), QStringLiteral("西湖区文三路"));

  EXPECT_EQ(form->getIDFromTypeString(QStringLiteral("农林牧渔")), QStringLiteral("1"));
  EXPECT_EQ(form->getIDFromTypeString(QStringLiteral("房产租赁")), QStringLiteral("7"));
  EXPECT_EQ(form->getIDFromTypeString(QStringLiteral("其他")), QString());
  EXPECT_EQ(form->getIDFromTypeString(QString()), QString());

  // Keywords whose chips do not fit are kept all the same.
  QStringList many;
  for (int i = 0; i < 12; ++i) many << QStringLiteral("关键字%1").arg(i);
  form->didFinishEditWithString(many.join(','));
  EXPECT_EQ(form->items(), many);
  EXPECT_EQ(form->itemLabels().size(), many.size());
  int shown = 0;
  for (QLabel *chip : form->itemLabels()) {
    if (chip->parent() != form->tagtextField()) continue;
    ++shown;
    EXPECT_LE(chip->geometry().right() + 1, int(ui::Screen::width()) - 20);
  }
  EXPECT_GT(shown, 0);
  EXPECT_LT(shown, many.size());
  form->didFinishEditWithString(QString());
  EXPECT_TRUE(form->items().isEmpty());
  EXPECT_TRUE(form->itemLabels().isEmpty());
}

TEST_F(SupplyPublishTest, FilledFormDrawsChipsAndThumbnails) {
  fillValid();
  addPictures({picture(0), picture(120)});
  settle();
  const QImage shot = window->grab().toImage();
  Screenshots::keep(shot, QStringLiteral("supply-publish-form.png"));
  auto inWindow = [&](QWidget *w) { return QRect(w->mapTo(window.get(), QPoint(0, 0)), w->size()); };
  // Two chips in the keyword field, two pictures in the strip after the add button.
  ASSERT_EQ(form->itemLabels().size(), 2);
  EXPECT_GT(Screenshots::inkInside(shot, inWindow(form->itemLabels().at(1)), qRgb(255, 255, 255)), 100);
  QRect thumbs = inWindow(form->imgButtons().at(0));
  EXPECT_GT(Screenshots::inkInside(shot, thumbs.adjusted(5, 5, -5, -5), qRgb(255, 255, 255)), 500);
}

TEST_F(SupplyPublishTest, AlbumLimitAndViewerConfirmAndCancel) {
  EXPECT_EQ(form->albumLimit(), 9);
  addPictures({picture(0), picture(60), picture(120), picture(180)});
  EXPECT_EQ(form->albumLimit(), 5);
  EXPECT_EQ(form->stripContentWidth(), 55 * 5);
  EXPECT_EQ(form->imgButtons().at(1)->geometry(), QRect(110, 0, 50, 50));
  addPictures({picture(200), picture(220), picture(240), picture(260), picture(280), picture(300)});
  EXPECT_EQ(form->albumLimit(), 0);

  // The viewer's "取消" drops its deletions; "确认" keeps what is left.
  const QList<QImage> before = form->thumbnailImages();
  form->showShowShowShow();
  settle();
  form->noButtonPressed();
  EXPECT_EQ(form->thumbnailImages().size(), 10);
  QVariantList left{QVariant::fromValue(before.at(2)), QVariant::fromValue(before.at(0))};
  form->yesButtonPressedWithImages(left);
  ASSERT_EQ(form->imgButtons().size(), 2);
  EXPECT_EQ(form->thumbnailImages().at(0), before.at(2));
  EXPECT_EQ(form->stripContentWidth(), 55 * 3);
  EXPECT_EQ(form->albumLimit(), 7);
}

TEST_F(SupplyPublishTest, SheetAlbumAllowsWhatIsLeftAndFieldsOpenTheirPages) {
  addPictures({picture(0), picture(60), picture(120), picture(180)});
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    form->addImgButton()->click();
    settle();
    ASSERT_FALSE(ui::AlertController::visibleAlertControllers().isEmpty());
    ui::AlertController *sheet = ui::AlertController::visibleAlertControllers().last();
    QStringList titles;
    for (const ui::AlertAction &a : sheet->actions()) titles << a.title();
    EXPECT_EQ(titles, (QStringList{"照相", "相册", "取消"}));
    ASSERT_TRUE(sheet->tapButton(QStringLiteral("相册")));
    settle();
    ASSERT_NE(form->multiImagePicker(), nullptr);
    EXPECT_EQ(form->multiImagePicker()->maximumNumberOfSelection(), 5u);
    form->multiImagePicker()->dismissViewController(false);
    form->didCancelSelect();
    settle();
  }

  // The address field opens the map page; what it hands back fills the form.
  form->addressTextField()->setFocus();
  settle();
  auto *map = qobject_cast<SelectedMyAddressViewController *>(hubNav->topViewController());
  ASSERT_NE(map, nullptr);
  map->tappedMapViewBlock()(QStringLiteral("杭州市"), QStringLiteral("文三路"), 30.25, 120.5);
  EXPECT_EQ(form->addressTextField()->text(), QStringLiteral("文三路"));
  hubNav->popViewController(false);
  settle();

  // The keyword field opens the tag editor with the current keywords.
  form->didFinishEditWithString(QStringLiteral("茶叶"));
  form->tagtextField()->setFocus();
  settle();
  auto *editor = qobject_cast<AddCircleItemViewController *>(hubNav->topViewController());
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->dataSource(), QStringList{"茶叶"});
  EXPECT_EQ(editor->delegate(), form.data());
}

TEST_F(SupplyPublishTest, ConfirmingThePickerChoosesTheRowItShows) {
  window->show();
  form->typeTextField()->setFocus();
  settle();
  ASSERT_TRUE(form->typeInputView()->isVisible());
  // Untouched, the wheel shows its first row: that row is the choice.
  form->confirmTypeButton()->click();
  settle();
  EXPECT_EQ(form->typeTextField()->text(), QStringLiteral("农林牧渔"));
  EXPECT_EQ(form->getIDFromTypeString(form->typeTextField()->text()), QStringLiteral("1"));
  // Turned to another row and confirmed: that row.
  form->typeTextField()->setFocus();
  settle();
  form->picker()->selectRow(1, 0);
  form->confirmTypeButton()->click();
  EXPECT_EQ(form->typeTextField()->text(), QStringLiteral("房产租赁"));

  // The picker and its "确定" stand clear of the picture strip's "+" tile.
  form->typeTextField()->setFocus();
  settle();
  clock->advance(PublishSupplyAndDemandViewController::kCategoryLiftSeconds + 0.1);
  settle();
  const QRect plus(form->addImgButton()->mapTo(window.get(), QPoint(0, 0)), form->addImgButton()->size());
  const QRect picker(form->typeInputView()->mapTo(window.get(), QPoint(0, 0)), form->typeInputView()->size());
  EXPECT_FALSE(plus.intersects(picker)) << "plus " << plus.y() << "-" << plus.bottom() << " picker " << picker.y();
  hubNav->popToRootViewController(false);
  settle();

  // With no categories there is nothing to choose.
  form = PublishSupplyAndDemandViewController::initWithData({});
  hubNav->pushViewController(form, false);
  form->loadViewIfNeeded();
  settle();
  form->typeTextField()->setFocus();
  form->confirmTypeButton()->click();
  EXPECT_TRUE(form->typeTextField()->text().isEmpty());
}

TEST_F(SupplyPublishTest, TheRulesBoxShowsTickedAndUntickedApart) {
  window->show();
  settle();
  QPushButton *box = form->selectRuleButton();
  // As the member sees it: the box on the form.
  const auto onForm = [&] { return box->parentWidget()->grab(box->geometry()).toImage(); };
  const auto greenPixels = [&] {
    const QImage shot = onForm();
    int green = 0;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x) {
        const QColor c = shot.pixelColor(x, y);
        if (c.green() > 150 && c.red() < 60 && c.blue() < 90) ++green;
      }
    return green;
  };
  const auto greyBackground = [&] {
    // A pressed-looking button fills its face with grey; the box stands on white.
    const QImage shot = onForm();
    const QColor c = shot.pixelColor(shot.width() - 4, shot.height() / 2);
    return c.red() < 235 && qAbs(c.red() - c.green()) < 8 && qAbs(c.green() - c.blue()) < 8;
  };
  ASSERT_TRUE(box->isChecked()) << "the form opens agreed";
  EXPECT_GT(greenPixels(), 40) << "ticked: a green box";
  EXPECT_FALSE(greyBackground());
  box->click();
  settle();
  ASSERT_FALSE(box->isChecked());
  EXPECT_EQ(greenPixels(), 0) << "not agreed: an empty box";
  EXPECT_FALSE(greyBackground());
  box->click();
  settle();
  EXPECT_GT(greenPixels(), 40);
}

TEST_F(SupplyPublishTest, EditingCategoryOrContentSlidesTheViewAndBack) {
  struct Case {
    const char *name;
    double screenWidth;
    bool content;  // else the category field
    int lift;
    double seconds;
  };
  const Case cases[] = {
      {"category on 375", 375, false, 30, 0.8},
      {"category on 320", 320, false, 30, 0.8},
      {"content on 375", 375, true, 0, 0.6},
      {"content on 320", 320, true, 150, 0.6},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    window->resize(int(c.screenWidth), 667);
    QCoreApplication::processEvents();
    QWidget *v = form->view();
    ASSERT_EQ(v->width(), int(c.screenWidth));
    const int rest = v->y();
    QWidget *field = c.content ? static_cast<QWidget *>(form->detailtextView()) : form->typeTextField();
    field->setFocus();
    ASSERT_TRUE(field->hasFocus());
    // Under way, not yet there: the shift is animated over its time.
    clock->advance(c.seconds / 2);
    if (c.lift > 0) {
      EXPECT_LT(v->y(), rest);
      EXPECT_GT(v->y(), rest - c.lift);
    }
    clock->advance(c.seconds / 2);
    EXPECT_EQ(v->y(), rest - c.lift);
    form->hideKeyBoard();
    clock->advance(c.seconds);
    EXPECT_EQ(v->y(), rest);
    // Leaving the field before the shift ends brings the view back all the same.
    field->setFocus();
    clock->advance(c.seconds / 4);
    form->titleTaextField()->setFocus();
    clock->advance(c.seconds);
    EXPECT_EQ(v->y(), rest);
    form->hideKeyBoard();
  }
}

// On a window too short for the form (320×480), the form scrolls: its rules
// and "发布" come into reach and publish. The tab bar stays hidden through
// every layout of the tabs, and the form is laid out again for each width.
TEST_F(SupplyPublishTest, ASmallWindowScrollsToSubmitAndTheTabBarStaysHidden) {
  EXPECT_FALSE(tabs->tabBar()->isVisible());
  window->resize(320, 480);
  QCoreApplication::processEvents();
  EXPECT_FALSE(tabs->tabBar()->isVisible());
  QWidget *v = form->view();
  EXPECT_EQ(form->submiteButton()->width(), v->width() - 20);
  const auto inWindow = [this](QWidget *w) { return QRect(w->mapTo(window.get(), QPoint(0, 0)), w->size()); };
  EXPECT_FALSE(window->rect().contains(inWindow(form->submiteButton()))) << "below the window before scrolling";
  auto *scroller = qobject_cast<QScrollArea *>(form->submiteButton()->parentWidget()->parentWidget()->parentWidget());
  ASSERT_NE(scroller, nullptr);
  scroller->ensureWidgetVisible(form->submiteButton());
  QCoreApplication::processEvents();
  for (QWidget *w : {static_cast<QWidget *>(form->selectRuleButton()), static_cast<QWidget *>(form->ruleButton()),
                     static_cast<QWidget *>(form->submiteButton())})
    EXPECT_TRUE(window->rect().contains(inWindow(w))) << w->metaObject()->className();
  // A refused post keeps the form open for the rest of the test.
  host.on(kAddPath, {.body = json({{"Result", 0}, {"Message", "类别无效"}})});
  fillValid();
  QTest::mouseClick(form->submiteButton(), Qt::LeftButton);
  ASSERT_TRUE(TestSupport::waitUntil([&] { return requestsTo(kAddPath).size() == 1; }));
  ASSERT_TRUE(waitIdle());

  window->resize(690, 950);
  QCoreApplication::processEvents();
  EXPECT_FALSE(tabs->tabBar()->isVisible());
  EXPECT_EQ(form->submiteButton()->width(), 690 - 20);
  EXPECT_TRUE(window->rect().contains(inWindow(form->submiteButton())));
}

// The page's view can go before its form (its owner deletes the widgets
// first): the field with the focus loses it on its way out, when it is no
// text box any more, and the form leaves it alone then. Shown under
// scripts/sanitize (UBSan: a member call on a destroyed text box).
class SupplyPublishClosingTest : public SupplyPublishTest, public testing::WithParamInterface<bool> {};

TEST_P(SupplyPublishClosingTest, AFocusedFieldGoingBeforeItsFormIsLeftAlone) {
  const bool content = GetParam();
  // The small window lifts the view for either field.
  window->resize(320, 667);
  QCoreApplication::processEvents();
  QPointer<QWidget> field = content ? static_cast<QWidget *>(form->detailtextView()) : form->typeTextField();
  if (content) form->detailtextView()->clear();
  field->setFocus();
  ASSERT_TRUE(field->hasFocus());
  clock->advance(1.0);
  delete form->view();
  EXPECT_TRUE(field.isNull());
  ASSERT_TRUE(form);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  clock->advance(1.0);
}

INSTANTIATE_TEST_SUITE_P(ContentAndCategory, SupplyPublishClosingTest, testing::Bool());

TEST_F(SupplyPublishTest, RulesPageLoadsUnderItsHudAndOffersReloadAfterAFailure) {
  constexpr int kLoadMs = 15000;
  ASSERT_TRUE(kWebReady);
  host.on(QStringLiteral("/helper/index"), {.body = "<html><body><h1>发布规则</h1></body></html>",
                                            .contentType = "text/html; charset=utf-8", .hold = true});
  form->ruleButton()->click();
  settle();
  auto *rules = qobject_cast<RuleViewController *>(hubNav->topViewController());
  ASSERT_NE(rules, nullptr);
  EXPECT_EQ(rules->URLStr(), host.baseUrl() + QStringLiteral("helper/index?t=ReleaseRules"));
  EXPECT_EQ(rules->title(), QStringLiteral("发布规则"));
  // The page fits the screen below the bar, neither wider nor under it.
  const QRect web(rules->webView()->mapTo(window.get(), QPoint(0, 0)), rules->webView()->size());
  EXPECT_EQ(web.width(), int(ui::Screen::width()));
  EXPECT_GE(web.top(), 64);
  EXPECT_LE(web.bottom() + 1, int(ui::Screen::height()));
  // The reply is held: the page is loading, under its sign, until it goes.
  ASSERT_TRUE(host.waitForHeld(1, kLoadMs));
  ASSERT_TRUE(TestSupport::waitUntil([] { return ui::StatusHud::isVisible(); }, kLoadMs));
  EXPECT_EQ(ui::StatusHud::statusText(), QStringLiteral("加载中..."));
  host.release();
  ASSERT_TRUE(TestSupport::waitUntil([] { return !ui::StatusHud::isVisible(); }, kLoadMs));
  ASSERT_FALSE(requestsTo(QStringLiteral("/helper/index")).isEmpty());
  EXPECT_EQ(requestsTo(QStringLiteral("/helper/index")).at(0).query, QStringLiteral("t=ReleaseRules"));
  EXPECT_TRUE(alertMessages().isEmpty());

  // A host that refuses: the alert, and its "好的" loads the page again.
  TestHost gone;
  const QString address = gone.baseUrl();
  gone.stop();
  hubNav->popViewController(false);
  settle();
  HostConfig::setApiHost(address);
  form->ruleButton()->click();
  settle();
  ASSERT_TRUE(TestSupport::waitUntil([&] { return alertMessages().contains(QString::fromUtf8("加载失败,点击重新加载")); },
                                     kLoadMs));
  ui::AlertController *alert = ui::AlertController::visibleAlertControllers().last();
  ASSERT_TRUE(alert->tapButton(QString::fromUtf8("好的")));
  settle();
  EXPECT_TRUE(TestSupport::waitUntil([&] { return !ui::AlertController::visibleAlertControllers().isEmpty(); }, kLoadMs));
  EXPECT_TRUE(TestSupport::waitUntil([] { return !ui::StatusHud::isVisible(); }, kLoadMs));
}

}  // namespace
