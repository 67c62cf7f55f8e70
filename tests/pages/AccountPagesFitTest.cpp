// The account pages follow the window: the login as the hub presents it when
// the sign-in fails, registration and recovery from the login's buttons, each
// step of profile completion, the rules and help pages, and face search.
#include "ExpectedGrowth.h"
#include "AtEachSize.h"
#include "AddMessage_1ViewController.h"
#include "FaceRecognitionViewController.h"
#include "FindAndNewViewController.h"
#include "FindPassWordViewController.h"
#include "LoginViewController_.h"
#include "PageOpener.h"
#include "PageSweepFixture.h"
#include "ProtocolViewController.h"
#include "RegistViewController.h"
#include "TextFit.h"

namespace {

class AccountPagesFitTest : public PageSweepFixture {
 protected:
  void SetUp() override {
    PageSweepFixture::SetUp();
    signIn();
  }
  FindAndNewViewController *hubPage() { return qobject_cast<FindAndNewViewController *>(hub()); }
  // The login as the hub shows it when a sign-in fails.
  LoginViewController_ *login() {
    hubPage()->failLogin();
    settle();
    return qobject_cast<LoginViewController_ *>(hub()->presentedViewController());
  }
  // What a tap on one of the login's buttons presents.
  Open fromLogin(QPushButton *(LoginViewController_::*button)() const) {
    return [this, button]() -> ui::ViewController * {
      LoginViewController_ *page = login();
      if (!page) return nullptr;
      (page->*button)()->click();
      settle();
      return page->presentedViewController();
    };
  }
  Open step(long n) {
    return [this, n] {
      return presentedOnHub(AddMessage_1ViewController::initWithStep(n, "13800138001", "zhangwei123"));
    };
  }
};

TEST_F(AccountPagesFitTest, LoginRegistrationAndRecovery) {
  sweep("login", [this]() -> ui::ViewController * { return login(); });
  // Once its captcha has come: the picture takes the button's title away.
  sweep("registration", [this]() -> ui::ViewController * {
    auto *page = qobject_cast<RegistViewController *>(fromLogin(&LoginViewController_::registButton)());
    if (page)
      EXPECT_TRUE(TestSupport::waitUntil([page] { return page->getYZMButton()->text().isEmpty(); }, 10000))
          << "the registration's captcha";
    return page;
  });
  sweep("recovery", fromLogin(&LoginViewController_::findPassWordButton));
}

// The login's buttons are in reach at the smallest size, opened there or
// resized to it from the phone size, and open their pages.
TEST_F(AccountPagesFitTest, LoginReachesRegistrationAndRecoveryAt320x480) {
  for (const QSize start : {kSmall, kPhone}) {
    resizeTo(start);
    QPointer<LoginViewController_> page = login();
    ASSERT_TRUE(page);
    resizeTo(kSmall);
    const QRect window(QPoint(0, 0), kSmall);
    for (QPushButton *b : {page->registButton(), page->findPassWordButton(), page->loginButton()}) {
      const QRect r(b->mapTo(b->window(), QPoint(0, 0)), b->size());
      EXPECT_TRUE(window.contains(r)) << b->text().toStdString() << " at " << r.y() << " from " << sizeName(start);
    }
    page->registButton()->click();
    settle();
    EXPECT_TRUE(qobject_cast<RegistViewController *>(page->presentedViewController()));
    page->dismissViewController(false);
    settle();
    page->findPassWordButton()->click();
    settle();
    EXPECT_TRUE(qobject_cast<FindPassWordViewController *>(page->presentedViewController()));
    backToHub();
  }
}

// Registration's texts grow with its frames: each reads whole, and the
// agreement reads as one line beside its box, "我已阅读并同意" just before the
// "《会员注册规则》" link, opened at a size or resized to it.
TEST_F(AccountPagesFitTest, RegistrationTextsGrowWithTheirFrames) {
  const auto check = [](RegistViewController *page, const std::string &where) {
    SCOPED_TRACE(where);
    QLabel *agree = page->agreeLabel();
    for (QLabel *label : page->rowLabels()) EXPECT_EQ(textfit::clippedOrOutside(label), "");
    EXPECT_EQ(textfit::clippedOrOutside(agree), "");
    const QFontMetrics metrics = agree->fontMetrics();
    const int textEnd = agree->x() + agree->contentsRect().left() + metrics.horizontalAdvance(agree->text());
    const int gap = page->seeRulesButton()->x() - textEnd;
    EXPECT_GE(gap, 0) << "the label runs into the link";
    EXPECT_LT(gap, metrics.horizontalAdvance(QStringLiteral("我"))) << "the label stands apart from its link";
    // Its box grows with the page; the label's text grows with it.
    EXPECT_GE(metrics.height() * 2, page->rulesTickBox()->height()) << "a small label beside a large box";
    // The texts in points at the phone sizes, grown above them as the frames
    // are: the captcha field's hint reads whole.
    const double W = page->view()->width();
    const double g = expectedgrowth::points(W, page->view()->window()->height());
    const auto px = [](const QWidget *w) { return w->font().pixelSize(); };
    EXPECT_EQ(px(page->titleLabel()), qRound(18 * g));
    for (QLabel *label : page->rowLabels()) EXPECT_EQ(px(label), qRound(16 * g));
    for (QLineEdit *field : {page->numberText(), page->PWDText(), page->RePWDText(), page->YZMText()})
      EXPECT_EQ(px(field), qRound(15 * g));
    EXPECT_EQ(px(agree), qRound(12 * g));
    EXPECT_EQ(px(page->seeRulesButton()), qRound(14 * g));
    EXPECT_EQ(px(page->registButton()), qRound(15 * g));
    EXPECT_EQ(px(page->backButton()), qRound(14 * g));
    // From 375 points up; at 320 the field (120 of 320) holds "请输入图中验…".
    QLineEdit *captcha = page->YZMText();
    EXPECT_EQ(captcha->placeholderText(), QStringLiteral("请输入图中验证码"));
    if (W >= 375)
      EXPECT_LE(captcha->fontMetrics().horizontalAdvance(captcha->placeholderText()), captcha->width() - 12)
          << "the hint is cut in a field " << captcha->width() << " wide";
  };
  ateachsize::openedAndResized(
      [this](QSize s) { resizeTo(s); },
      [this] { return qobject_cast<RegistViewController *>(fromLogin(&LoginViewController_::registButton)()); },
      [this] { backToHub(); }, check);
}

// A fresh copy opened in a wide, short window: the login the hub presents
// and the registration it opens keep every control in the window, the
// agreement's box and 注册 among them, and a member registers from there.
class FreshCopyPagesTest : public PageSweepFixture {};

TEST_F(FreshCopyPagesTest, RegistrationIsWithinAWideShortWindow) {
  // The window takes the screen's size when the app makes it.
  ui::Screen::setSize(QSizeF(1200, 900));
  launch();
  ASSERT_EQ(delegate->window()->size(), QSize(1200, 900));
  ASSERT_TRUE(TestSupport::waitUntil(
      [&] {
        clock->advance(0.5);
        settle();
        return presentedLogin() != nullptr;
      },
      10000));
  auto *login = qobject_cast<LoginViewController_ *>(presentedLogin());
  ASSERT_NE(login, nullptr);
  ASSERT_EQ(settleRequests(), "") << "after opening the login page";
  login->registButton()->click();
  settle();
  auto *page = qobject_cast<RegistViewController *>(login->presentedViewController());
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(settleRequests(), "") << "after opening the registration";
  for (const QSize size : {QSize(1200, 900), QSize(1280, 720)}) {
    SCOPED_TRACE(sizeName(size));
    resizeTo(size);
    EXPECT_EQ(pagefit::controlsReachable(login), "");
    EXPECT_EQ(pagefit::controlsReachable(page), "");
    const QRect window(QPoint(0, 0), size);
    for (QWidget *w : {static_cast<QWidget *>(page->rulesTickBox()), static_cast<QWidget *>(page->registButton()),
                       static_cast<QWidget *>(page->agreeLabel())}) {
      const QRect r(w->mapTo(w->window(), QPoint(0, 0)), w->size());
      EXPECT_TRUE(window.contains(r)) << pagefit::nameOf(w).toStdString() << " at " << r.y() << "+" << r.height();
    }
  }
}

TEST_F(AccountPagesFitTest, ProfileCompletionSteps) {
  sweep("profile-completion", [this] { return presentedOnHub(pages::make(pages::ProfileCompletion{.phone = "13800138001"})); });
  for (long n : {0L, 1L, 2L}) sweep("profile-step" + std::to_string(n + 1), step(n));
}

// Only the step shown is on the page: at any width the others stay hidden,
// and the one shown fills the strip.
TEST_F(AccountPagesFitTest, OnlyTheCurrentStepShowsAtEverySize) {
  resizeTo(kPhone);
  QPointer<AddMessage_1ViewController> page = qobject_cast<AddMessage_1ViewController *>(step(1)());
  ASSERT_TRUE(page);
  for (const QSize size : {kLarge, kSmall, kPhone}) {
    resizeTo(size);
    EXPECT_FALSE(page->submitYZMButton()->isVisible()) << sizeName(size);
    EXPECT_FALSE(page->submitImageButton()->isVisible()) << sizeName(size);
    ASSERT_TRUE(page->nameText()->isVisible()) << sizeName(size);
    const QRect name(page->nameText()->mapTo(page->view(), QPoint(0, 0)), page->nameText()->size());
    EXPECT_EQ(name.left(), 100) << sizeName(size);
    EXPECT_EQ(name.right(), size.width() - 21) << sizeName(size);
  }
}

TEST_F(AccountPagesFitTest, RecoveryStepsOneAtATime) {
  resizeTo(kPhone);
  QPointer<FindPassWordViewController> page =
      qobject_cast<FindPassWordViewController *>(fromLogin(&LoginViewController_::findPassWordButton)());
  ASSERT_TRUE(page);
  for (const QSize size : {kLarge, kSmall, kPhone}) {
    resizeTo(size);
    EXPECT_TRUE(page->verifyButton()->isVisible()) << sizeName(size);
    EXPECT_FALSE(page->checkButton()->isVisible()) << sizeName(size);
    EXPECT_FALSE(page->confirmButton()->isVisible()) << sizeName(size);
  }
  page->setStep(2);
  for (int i = 0; i < 4; ++i) {
    clock->advance(0.5);
    settle();
  }
  for (const QSize size : {kLarge, kSmall, kPhone}) {
    resizeTo(size);
    EXPECT_FALSE(page->verifyButton()->isVisible()) << sizeName(size);
    ASSERT_TRUE(page->confirmButton()->isVisible()) << sizeName(size);
    const QRect r(page->confirmButton()->mapTo(page->view(), QPoint(0, 0)), page->confirmButton()->size());
    EXPECT_NEAR(r.left() + r.width() / 2, size.width() / 2, 1) << sizeName(size);
  }
}

TEST_F(AccountPagesFitTest, RulesHelpAndFaceSearch) {
  sweep("rules", [this]() -> ui::ViewController * {
    ui::ViewController *reg = fromLogin(&LoginViewController_::registButton)();
    auto *page = qobject_cast<RegistViewController *>(reg);
    if (!page) return nullptr;
    page->seeRulesButton()->click();
    settle();
    return page->presentedViewController();
  });
  sweep("help", [this]() -> ui::ViewController * {
    auto *page = qobject_cast<AddMessage_1ViewController *>(step(0)());
    if (!page) return nullptr;
    page->helpButton()->click();
    settle();
    return page->presentedViewController();
  });
  sweep("face-search", [this] {
    hubPage()->otherButtonPressedWithTitle(QStringLiteral("人脸识别"));
    return pushedOnHub();
  });
}

}  // namespace
