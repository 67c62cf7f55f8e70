// One request a tap against the in-process stand-in: a double click on 发布
// stores one post, whether the host answers before the second click lands
// or holds its answer until after it.
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "PublishSupplyAndDemandViewController.h"
#include "StandinStore.h"
#include "SupplyKit.h"
#include "SupplyStandinFixture.h"
#include "TcpRelay.h"
#include "WebRequest.h"

namespace {

class SupplySendOnceEndToEndTest : public SupplyStandinFixture {
 protected:
  SupplySendOnceEndToEndTest() : SupplyStandinFixture(true) {}

  // The publish form opened over the hub with every field filled.
  QPointer<PublishSupplyAndDemandViewController> openFilledForm(const QString &title) {
    QPointer<PublishSupplyAndDemandViewController> form =
        PublishSupplyAndDemandViewController::initWithData({QVariantMap{{"id", "5"}, {"name", "餐饮食品"}}});
    hubNav->pushViewController(form, false);
    form->loadViewIfNeeded();
    settle();
    QTest::mouseClick(form->supplyButton(), Qt::LeftButton);
    form->titleTaextField()->setText(title);
    form->detailtextView()->setPlainText(QStringLiteral("今年新米，产地直供。"));
    form->didSelectRow(form->picker(), 0, 0);
    form->didChooseAddress(QStringLiteral("北京市"), QStringLiteral("北京市东城区东长安街"), 39.9087, 116.3975);
    form->didFinishEditWithString(QStringLiteral("大米"));
    return form;
  }

  int storedWithTitle(const QString &title) const {
    int n = 0;
    const QJsonArray posts =
        std::as_const(standin->store()).document(supplykit::kSupplyDocument).value("posts").toArray();
    for (const QJsonValue &p : posts) n += p.toObject().value("Title").toString() == title ? 1 : 0;
    return n;
  }
};

TEST_F(SupplySendOnceEndToEndTest, ADoubleClickOnPublishStoresOnePost) {
  signIn("13800138001", "zhangwei123");
  const QString title = QStringLiteral("供应新米");
  QPointer<PublishSupplyAndDemandViewController> form = openFilledForm(title);
  ASSERT_TRUE(waitIdle());
  doubleClickAnsweredBetween(
      [&] {
        if (form) QTest::mouseClick(form->submiteButton(), Qt::LeftButton);
      },
      [&] { return storedWithTitle(title) > 0; });
  EXPECT_EQ(storedWithTitle(title), 1) << "one post for one double click";
  EXPECT_NE(hubNav->topViewController(), form.data()) << "the form closed after its publish";
}

// The host has taken the first publish but its answer is held on the way
// back: the second click of the double click lands on a form still waiting,
// and sends nothing.
TEST_F(SupplySendOnceEndToEndTest, ASecondClickWhileTheFirstIsUnansweredSendsNothing) {
  signIn("13800138001", "zhangwei123");
  const QString title = QStringLiteral("供应新面");
  QPointer<PublishSupplyAndDemandViewController> form = openFilledForm(title);
  ASSERT_TRUE(waitIdle());
  TcpRelay relay(standin->httpPort());
  ASSERT_TRUE(relay.open());
  HostConfig::setApiHost(QStringLiteral("http://127.0.0.1:%1").arg(relay.port()) +
                         QString::fromStdString(Standin::apiPrefix()));
  relay.setStall(TcpRelay::Stall::ToClient);
  // Replies through the relay not yet handled.
  const auto unanswered = [&] {
    int n = 0;
    for (QNetworkReply *r : WebRequest::sharedManager()->findChildren<QNetworkReply *>())
      n += !r->isFinished() && r->url().port() == relay.port() ? 1 : 0;
    return n;
  };
  QTest::mouseClick(form->submiteButton(), Qt::LeftButton);
  ASSERT_TRUE(TestSupport::waitUntil([&] { return storedWithTitle(title) > 0 && relay.heldTowardsClient() > 0; }))
      << "the first click's publish did not reach the host";
  ASSERT_EQ(hubNav->topViewController(), form.data());
  clock->advance(0.12);
  QTest::mouseClick(form->submiteButton(), Qt::LeftButton);
  // A send the click posts for later starts within the settle.
  settle();
  EXPECT_EQ(unanswered(), 1) << "the second click sent the form again";
  relay.setStall(TcpRelay::Stall::None);
  ASSERT_TRUE(TestSupport::waitUntil([&] { return unanswered() == 0; })) << "the answers did not come";
  settle();
  EXPECT_EQ(storedWithTitle(title), 1) << "one post for one double click";
  EXPECT_NE(hubNav->topViewController(), form.data()) << "the form closed after its publish";
}

}  // namespace
