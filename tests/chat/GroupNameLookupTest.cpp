// A group's name in a label comes from the messaging service once the app's
// client is signed in, and lands in the name cache under the group id.
#include <QLabel>

#include "ChatMessagingFixture.h"
#include "ImClient.h"
#include "NSStringNow.h"
#include "Preferences.h"
#include "UILabelPrase.h"

class GroupNameLookupTest : public ChatMessagingSuite {};

TEST_F(GroupNameLookupTest, TitleFromMessagingAndCached) {
  ImClient &app = ImClient::shared();
  app.setHostAddress(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(standin->wsPort())));
  app.startWithKey(QString::fromUtf8(BuildConfig::kImAppKey), "pro");
  app.chatService().setSessionToken(imseed::apiToken(standin->httpPort(), imseed::kWang));
  signIn(app, imseed::kWang.cruID);
  Preferences::standard().removeObject(QStringLiteral("userNameForCRUID"));

  QLabel label;
  UILabelPrase::setTextWithUsername(&label, QStringLiteral("1445330000003"));
  ASSERT_TRUE(waitFor([&] { return label.text() == QStringLiteral("诚信圈·北京"); }));
  EXPECT_EQ(NSStringNow::userNameForCRUID(QStringLiteral("1445330000003")), QStringLiteral("诚信圈·北京"));

  // A private group of others is no group to this member: the label blanks.
  QLabel other(QStringLiteral("旧名"));
  UILabelPrase::setChatTextWithUsername(&other, QStringLiteral("1445330000002"));
  ASSERT_TRUE(waitFor([&] { return other.text().isEmpty(); }));
  app.chatService().signOut(false);
}
