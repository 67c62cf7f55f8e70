// One request a tap against the in-process stand-in, which answers before
// the second click of a double click on 发布 lands: one post is stored.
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

namespace {

class SupplySendOnceEndToEndTest : public SupplyStandinFixture {
 protected:
  SupplySendOnceEndToEndTest() : SupplyStandinFixture(true) {}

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
  QPointer<PublishSupplyAndDemandViewController> form =
      PublishSupplyAndDemandViewController::initWithData({QVariantMap{{"id", "5"}, {"name", "餐饮食品"}}});
  hubNav->pushViewController(form, false);
  form->loadViewIfNeeded();
  settle();
  const QString title = QStringLiteral("供应新米");
  QTest::mouseClick(form->supplyButton(), Qt::LeftButton);
  form->titleTaextField()->setText(title);
  form->detailtextView()->setPlainText(QStringLiteral("今年新米，产地直供。"));
  form->didSelectRow(form->picker(), 0, 0);
  form->didChooseAddress(QStringLiteral("北京市"), QStringLiteral("北京市东城区东长安街"), 39.9087, 116.3975);
  form->didFinishEditWithString(QStringLiteral("大米"));
  ASSERT_TRUE(waitIdle());
  doubleClickAnsweredBetween(
      [&] {
        if (form) QTest::mouseClick(form->submiteButton(), Qt::LeftButton);
      },
      [&] { return storedWithTitle(title) > 0; });
  EXPECT_EQ(storedWithTitle(title), 1) << "one post for one double click";
  EXPECT_NE(hubNav->topViewController(), form.data()) << "the form closed after its publish";
}

}  // namespace
