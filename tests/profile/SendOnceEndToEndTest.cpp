// One request a tap against the in-process stand-in, which answers before
// the second click of a double click lands: 意见反馈's 提交 stores one entry,
// and the signature's 完成 sends one change.
#include <QJsonArray>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "BarButtonItem.h"
#include "MeRoutes.h"
#include "NavigationItem.h"
#include "SignViewController.h"
#include "StandinRequestLog.h"
#include "StandinStore.h"
#include "StandinWindowFixture.h"
#include "SubmitAdvanceViewController.h"

namespace {

class SendOnceEndToEndTest : public StandinWindowFixture {
 protected:
  void SetUp() override {
    clock = SessionTestState::begin();
    pointAtStandin();
    openWindow(5, 4);
    signIn("13800138001", "zhangwei123");
  }
  void TearDown() override { closeWindow(); }

  QJsonArray feedbackOf(const QString &member) const {
    return std::as_const(standin->store()).document(QStringLiteral("feedback")).value(member).toArray();
  }
};

TEST_F(SendOnceEndToEndTest, ADoubleClickOnFeedbackStoresOneEntry) {
  const qsizetype before = feedbackOf("100231").size();
  auto *page = new SubmitAdvanceViewController;
  nav->pushViewController(page, false);
  page->loadViewIfNeeded();
  settle();
  page->textView()->setFocus();
  QTest::keyClicks(page->textView(), "Please add a night mode");
  // The second function tells when the first click has been answered, here by a new entry in the
  // store. Only then does the second click land, which is the case a button disabled just for the
  // time of the request would not cover.
  doubleClickAnsweredBetween([&] { QTest::mouseClick(page->commitBtn(), Qt::LeftButton); },
                             [&] { return feedbackOf("100231").size() > before; });
  const QJsonArray stored = feedbackOf("100231");
  ASSERT_EQ(stored.size(), before + 1) << "one feedback entry for one double click";
  EXPECT_EQ(stored.last().toObject().value("content").toString(), "Please add a night mode");
  EXPECT_EQ(nav->viewControllers().size(), 1) << "the page closed after its send";
}

TEST_F(SendOnceEndToEndTest, ADoubleClickOnTheSignaturesDoneChangesItOnce) {
  QStringList told;
  // A QPointer, because the page may close and be deleted after the first click. It then turns
  // null and the second click finds nothing to trigger.
  QPointer<SignViewController> page = new SignViewController;
  page->setSignString(QStringLiteral("旧签名"));
  page->setUpdateSignSuccessed([&](const QString &text) { told << text; });
  nav->pushViewController(page, false);
  page->loadViewIfNeeded();
  settle();
  page->signTV()->setFocus();
  page->signTV()->selectAll();
  QTest::keyClicks(page->signTV(), "Honest trade");
  auto storedSignature = [&] {
    return MeRoutes::recordOf(std::as_const(standin->store()), "100231").value("qm").toString();
  };
  // Waits for earlier requests to finish before the log starts, so that it covers the double click
  // alone.
  ASSERT_TRUE(waitIdle());
  StandinRequestLog log;
  doubleClickAnsweredBetween(
      [&] {
        if (page) page->navigationItem()->rightBarButtonItem()->trigger();
      },
      [&] { return !told.isEmpty(); });
  EXPECT_EQ(storedSignature(), "Honest trade");
  EXPECT_EQ(log.countOnce("UpdateUser_qm"), 1) << "one change for one double click";
  EXPECT_EQ(told, QStringList{"Honest trade"}) << "the opener heard of one";
}

}  // namespace
