// Avatars as button backgrounds: like the image view, but a member reply
// counts only with "Result" 1.
#include <QPushButton>

#include "NameAvatarFixture.h"
#include "NSStringNow.h"
#include "UIButtonBackGroundImage.h"

// Each test sets a reply on the test host, starts a lookup through a button and then waits until
// the button's picture has the expected colour. The two served pictures are plain red and plain
// blue, so the colour alone tells which path was loaded.
class UIButtonBackGroundImageTest : public NameAvatarFixture {
 protected:
  void SetUp() override {
    // The base set-up runs first, before the replies for the pictures are added to the host it
    // provides.
    NameAvatarFixture::SetUp();
    host.on("/p/red.png", {.body = png(Qt::red), .contentType = "image/png"});
    host.on("/p/blue.png", {.body = png(Qt::blue), .contentType = "image/png"});
  }
};

TEST_F(UIButtonBackGroundImageTest, OnlyAnAcceptedReplyChangesTheMember) {
  const QImage moren = ui::Image::named(QStringLiteral("moren"));
  struct Case {
    const char *name;
    std::string reply;
    QColor shown;  // invalid: "moren"
    QString cachedAfter;
  };
  // Red is the cached picture and blue the one the server offers, so blue may appear only after
  // "Result" 1. An accepted reply with a null path shows the default picture, yet the cached path
  // stays as it was.
  const Case cases[] = {
      {"accepted new path", R"({"Result":1,"Data":{"yl2":"p/blue.png"}})", Qt::blue, "p/blue.png"},
      {"no Result", R"({"Data":{"yl2":"p/blue.png"}})", Qt::red, "p/red.png"},
      {"refused", R"({"Result":0,"Data":{"yl2":"p/blue.png"}})", Qt::red, "p/red.png"},
      {"accepted without avatar", R"({"Result":1,"Data":{"yl2":null}})", QColor(), "p/red.png"},
  };
  const QString id = QStringLiteral("100231");
  for (const Case &c : cases) {
    AvatarLookup::forgetAnswers();  // each case asks the host anew
    SCOPED_TRACE(c.name);
    // The first case leaves "p/blue.png" in the cache, so every case writes the red path again
    // before it starts.
    NSStringNow::saveUserImgURL(QStringLiteral("p/red.png"), id);
    host.on("/API/GetUsersInfoByCRUID", {.body = c.reply});
    host.clearRequests();
    QPushButton button;
    UIButtonBackGroundImage::setBackgroundImageWithCRUID(&button, id, UIButtonBackGroundImage::Normal);
    // The host also serves the pictures, so the wait searches for the lookup by its path instead
    // of counting requests.
    ASSERT_TRUE(TestSupport::waitUntil([&] {
      for (const TestHost::Request &r : host.requests())
        if (r.path == QStringLiteral("/API/GetUsersInfoByCRUID")) return true;
      return false;
    }));
    if (c.shown.isValid() && c.shown != Qt::red)
      ASSERT_TRUE(TestSupport::waitUntil([&] { return shows(RemoteImage::shownImage(&button), c.shown); }));
    else if (!c.shown.isValid())
      ASSERT_TRUE(TestSupport::waitUntil([&] { return same(RemoteImage::shownImage(&button), moren); }));
    else {
      ASSERT_TRUE(TestSupport::waitUntil([&] { return shows(RemoteImage::shownImage(&button), Qt::red); }));
      // Red is on show before and after a reply that is not accepted, so seeing it once proves
      // little. The check is repeated after a pause, when a wrongly accepted reply would have
      // turned the button blue.
      pauseThenCheckNothing();
      EXPECT_TRUE(shows(RemoteImage::shownImage(&button), Qt::red));
    }
    EXPECT_EQ(NSStringNow::imgURLForCRUID(id), c.cachedAfter);
  }
}

TEST_F(UIButtonBackGroundImageTest, GroupPictureFromTheGroupLookup) {
  host.on("/API/GetQunListByIds", {.body = R"({"Result":1,"Data":[{"dc":{"Img":"p/blue.png"},"ac":null}]})"});
  QPushButton button;
  // This long id leads to the group lookup instead of the member one. The path comes from "Img"
  // inside "dc" of the first list entry and is stored in the separate group cache.
  UIButtonBackGroundImage::setBackgroundImageWithCRUID(&button, QStringLiteral("1445330000001"),
                                                       UIButtonBackGroundImage::Normal);
  ASSERT_TRUE(TestSupport::waitUntil([&] { return shows(RemoteImage::shownImage(&button), Qt::blue); }));
  EXPECT_EQ(NSStringNow::groupImgURLForCRUID(QStringLiteral("1445330000001")), QStringLiteral("p/blue.png"));

  // An empty list keeps the picture.
  host.on("/API/GetQunListByIds", {.body = R"({"Result":1,"Data":[]})"});
  // The same button is used again, so the blue picture from the first call is what must survive.
  UIButtonBackGroundImage::setBackgroundImageWithCRUID(&button, QStringLiteral("1445330000001"),
                                                       UIButtonBackGroundImage::Normal);
  pauseThenCheckNothing();
  EXPECT_TRUE(shows(RemoteImage::shownImage(&button), Qt::blue));
  EXPECT_EQ(NSStringNow::groupImgURLForCRUID(QStringLiteral("1445330000001")), QStringLiteral("p/blue.png"));
}
