// The overlay account views follow the page they lie over: the login, the
// registration and recovery it opens and the profile steps, each over a page
// pushed on the hub; and the pages of the shell that nothing else sweeps:
// 认证通 with its notice, 守望相助, and the two letter lists no page opens.
#include <QPushButton>

#include "AddMessageView.h"
#include "AtEachSize.h"
#include "BaseViewController.h"
#include "CertificationViewController.h"
#include "FindPassword.h"
#include "HelpOthersViewController.h"
#include "LettersDraftViewController.h"
#include "LettersReceivedViewController.h"
#include "LoginView.h"
#include "PageSweepFixture.h"
#include "RegistView.h"
#include "TextFit.h"

namespace overlay_pages_fit {

class OverlayPagesFitTest : public PageSweepFixture {
 protected:
  void SetUp() override {
    PageSweepFixture::SetUp();
    signIn();
  }
  // A plain page on the hub's stack, below its bar and without the tab bar,
  // with the overlay login laid over it.
  LoginView *loginOverHost(ui::ViewController **host) {
    auto *page = new BaseViewController;
    page->setHidesBottomBarWhenPushed(true);
    hubNav()->pushViewController(page, false);
    *host = pushedOnHub();
    LoginView *login = LoginView::defaultLoginView();
    login->setParent((*host)->view());
    login->show();
    settle();
    return login;
  }
  // The overlay that a tap on one of the login's buttons lays over it.
  template <class Overlay>
  Open fromLogin(QPushButton *(LoginView::*button)() const) {
    return [this, button]() -> ui::ViewController * {
      ui::ViewController *host = nullptr;
      LoginView *login = loginOverHost(&host);
      (login->*button)()->click();
      settle();
      return login->findChild<Overlay *>(QString(), Qt::FindDirectChildrenOnly) ? host : nullptr;
    };
  }
  Open profileStep(bool second) {
    return [this, second]() -> ui::ViewController * {
      ui::ViewController *host = nullptr;
      LoginView *login = loginOverHost(&host);
      AddMessageView *form = AddMessageView::initWithFrame(login->rect(), QStringLiteral("13800138001"), login);
      if (second) form->jumpToSecondStep();
      for (int i = 0; i < 4; ++i) {
        clock->advance(0.5);
        settle();
      }
      return host;
    };
  }
  template <class Page>
  Open pushed() {
    return [this] {
      hubNav()->pushViewController(new Page, false);
      return pushedOnHub();
    };
  }
  // Taps the notice away before going back.
  void closeWithNotice(ui::ViewController *page) {
    if (page && page->presentedViewController()) {
      page->dismissViewController(false);
      settle();
    }
    backToHub();
  }
};

TEST_F(OverlayPagesFitTest, LoginRegistrationRecoveryAndProfileSteps) {
  sweep("overlay-login", [this]() -> ui::ViewController * {
    ui::ViewController *host = nullptr;
    loginOverHost(&host);
    return host;
  });
  // Once its captcha has come: the picture takes the button's title away.
  sweep("overlay-registration", [this]() -> ui::ViewController * {
    ui::ViewController *host = fromLogin<RegistView>(&LoginView::registButton)();
    auto *form = host ? host->view()->findChild<RegistView *>() : nullptr;
    if (form)
      EXPECT_TRUE(TestSupport::waitUntil([form] { return form->YZMButton()->text().isEmpty(); }, 10000))
          << "the registration's captcha";
    return host;
  });
  sweep("overlay-recovery", fromLogin<FindPassword>(&LoginView::findButton));
  sweep("overlay-profile-step1", profileStep(false));
  sweep("overlay-profile-step2", profileStep(true));
}

// The registration form's captions read whole or end in "…" at every size:
// «我已阅读并同意» needs 112 px of its 16-px font where the form gives 110,
// and takes them before the link's words.
TEST_F(OverlayPagesFitTest, TheRegistrationCaptionsAreNotCutInsideACharacter) {
  const auto check = [](ui::ViewController *host, const std::string &where) {
    SCOPED_TRACE(where);
    auto *form = host->view()->findChild<RegistView *>();
    ASSERT_NE(form, nullptr);
    QStringList seen;
    for (QLabel *caption : form->findChildren<QLabel *>()) {
      if (!caption->isVisible() || caption->text().isEmpty()) continue;
      seen << caption->text();
      EXPECT_EQ(textfit::cutInsideACharacter(caption), "");
      // The agreement reads whole, clear of the link's words.
      if (caption->text() == QStringLiteral("我已阅读并同意")) EXPECT_EQ(textfit::clipped(caption), "");
    }
    EXPECT_TRUE(seen.contains(QStringLiteral("我已阅读并同意")));
  };
  ateachsize::openedAndResizedAt({kSmall, kLarge, kWide}, [this](QSize s) { resizeTo(s); },
                                 fromLogin<RegistView>(&LoginView::registButton), [this] { backToHub(); }, check);
}

// The login's buttons stay in reach, and a step of profile completion or
// recovery is alone on the view at every size, filling its width.
TEST_F(OverlayPagesFitTest, OnlyTheCurrentStepShowsAtEverySize) {
  resizeTo(kPhone);
  ui::ViewController *host = nullptr;
  QPointer<LoginView> login = loginOverHost(&host);
  QPointer<AddMessageView> form = AddMessageView::initWithFrame(login->rect(), QStringLiteral("13800138001"), login);
  form->jumpToSecondStep();
  for (int i = 0; i < 4; ++i) {
    clock->advance(0.5);
    settle();
  }
  for (const QSize size : {kLarge, kSmall, kPhone}) {
    resizeTo(size);
    ASSERT_TRUE(form);
    const int w = host->view()->width();
    EXPECT_EQ(form->geometry(), host->view()->rect()) << sizeName(size);
    EXPECT_FALSE(form->YZButton()->isVisible()) << sizeName(size);
    EXPECT_FALSE(form->submiteButton()->isVisible()) << sizeName(size);
    ASSERT_TRUE(form->nameText()->isVisible()) << sizeName(size);
    const QRect name(form->nameText()->mapTo(form, QPoint(0, 0)), form->nameText()->size());
    EXPECT_EQ(name.left(), 100) << sizeName(size);
    EXPECT_EQ(name.right(), w - 21) << sizeName(size);
  }
  form->deleteLater();
  login->findButton()->click();
  settle();
  QPointer<FindPassword> recovery = login->findChild<FindPassword *>(QString(), Qt::FindDirectChildrenOnly);
  ASSERT_TRUE(recovery);
  for (const QSize size : {kLarge, kSmall, kPhone}) {
    resizeTo(size);
    const int w = host->view()->width();
    EXPECT_TRUE(recovery->YZPhone()->isVisible()) << sizeName(size);
    EXPECT_FALSE(recovery->YZCode()->isVisible()) << sizeName(size);
    EXPECT_FALSE(recovery->submitButton()->isVisible()) << sizeName(size);
    const QRect field(recovery->phoneNumber()->mapTo(recovery, QPoint(0, 0)), recovery->phoneNumber()->size());
    EXPECT_EQ(field.left(), 40) << sizeName(size);
    EXPECT_EQ(field.right(), w - 41) << sizeName(size);
  }
}

TEST_F(OverlayPagesFitTest, ShellPagesNothingElseOpens) {
  // Pages of nothing but their bars (the notice over the first is swept by itself).
  const Expect shell{.barsOnly = true};
  const Close close = [this](ui::ViewController *page) { closeWithNotice(page); };
  sweep("certification", pushed<CertificationViewController>(), close, shell);
  sweep("certification-notice", [this]() -> ui::ViewController * {
    ui::ViewController *page = pushed<CertificationViewController>()();
    return page ? page->presentedViewController() : nullptr;
  }, [this](ui::ViewController *) { closeWithNotice(hubNav()->topViewController()); });
  sweep("help-others", pushed<HelpOthersViewController>(), {}, shell);
  sweep("letters-received", pushed<LettersReceivedViewController>(), {}, shell);
  sweep("letters-draft", pushed<LettersDraftViewController>(), {}, shell);
}

}  // namespace overlay_pages_fit
