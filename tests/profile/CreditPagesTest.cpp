// The credit pages the discover hub opens, in their first form: each has its
// title, and the business card keeps the member it was opened for.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "BusinessCardViewController.h"
#include "ManageMyCreditViewController.h"
#include "MyCreditLifeViewController.h"

namespace {

TEST(CreditPagesTest, EachPageHasItsTitleOnceLoaded) {
  struct Case {
    const char *name;
    std::function<ui::ViewController *()> make;
    QString title;
  };
  const Case cases[] = {
      {"business card", [] { return new BusinessCardViewController; }, QStringLiteral("商务名片")},
      {"business card by id", [] { return BusinessCardViewController::initWithCruID("100232"); },
       QStringLiteral("商务名片")},
      {"credit management", [] { return new ManageMyCreditViewController; }, QStringLiteral("信用管理")},
      {"credit life", [] { return new MyCreditLifeViewController; }, QStringLiteral("信用生活")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<ui::ViewController> page(c.make());
    page->loadViewIfNeeded();
    EXPECT_EQ(page->title(), c.title);
  }
}

TEST(CreditPagesTest, BusinessCardKeepsTheMemberItWasOpenedFor) {
  struct Case {
    const char *name;
    std::function<BusinessCardViewController *()> make;
    QString cruID;
  };
  const Case cases[] = {
      {"plain creation is the own card", [] { return new BusinessCardViewController; }, QStringLiteral("")},
      {"another member", [] { return BusinessCardViewController::initWithCruID("100232"); }, "100232"},
      // Kept as given: leading zeros are part of the id.
      {"leading zeros", [] { return BusinessCardViewController::initWithCruID("0100231"); }, "0100231"},
      {"empty id", [] { return BusinessCardViewController::initWithCruID(""); }, QStringLiteral("")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<BusinessCardViewController> card(c.make());
    EXPECT_EQ(card->cruID(), c.cruID);
    EXPECT_FALSE(card->cruID().isNull());
  }
  // The page keeps its own copy.
  QString id = QStringLiteral("100232");
  std::unique_ptr<BusinessCardViewController> card(BusinessCardViewController::initWithCruID(id));
  id[0] = QLatin1Char('9');
  EXPECT_EQ(card->cruID(), QStringLiteral("100232"));
}

}  // namespace
