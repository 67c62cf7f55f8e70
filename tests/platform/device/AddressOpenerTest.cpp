// The address opener records every address asked for; with the desktop
// switched off, or for an address no handler could take, nothing opens.
#include <gtest/gtest.h>

#include "AddressOpener.h"

namespace {

TEST(AddressOpener, RecordsEveryAddressAndOpensNothingWhenSwitchedOff) {
  AddressOpener::setOpensNothing(true);
  AddressOpener::clearRequested();
  const QList<QUrl> asked{QUrl("tel:13800138001"), QUrl("sms:+8613800138001"), QUrl("https://example.invalid/")};
  for (const QUrl &u : asked) {
    EXPECT_FALSE(AddressOpener::canOpenURL(u));
    EXPECT_FALSE(AddressOpener::openURL(u));
  }
  EXPECT_EQ(AddressOpener::requested(), asked);
  AddressOpener::clearRequested();
  EXPECT_TRUE(AddressOpener::requested().isEmpty());
  AddressOpener::setOpensNothing(false);
}

TEST(AddressOpener, AddressesWithoutAPlainSchemeNeverReachTheDesktop) {
  AddressOpener::clearRequested();
  for (const QUrl &u : {QUrl(), QUrl("no-scheme-here"), QUrl("x$y:1"), QUrl("-tel:1")}) {
    EXPECT_FALSE(AddressOpener::canOpenURL(u)) << u.toString().toStdString();
    EXPECT_FALSE(AddressOpener::openURL(u));
  }
  EXPECT_EQ(AddressOpener::requested().size(), 4);
}

}  // namespace
