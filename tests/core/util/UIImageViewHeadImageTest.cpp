// Avatars of member and group ids: the cached picture at once, the server's
// path when it differs, the default pictures for missing ones.
#include "NameAvatarFixture.h"
#include "ImageView.h"
#include "NSStringNow.h"
#include "UIImageViewHeadImage.h"

// The tests give the host a reply, ask for an avatar on an image view and compare what the view
// shows by colour. Both pictures have a single colour, so red and blue stand for their two paths.
class UIImageViewHeadImageTest : public NameAvatarFixture {
 protected:
  void SetUp() override {
    NameAvatarFixture::SetUp();
    host.on("/p/red.png", {.body = png(Qt::red), .contentType = "image/png"});
    host.on("/p/blue.png", {.body = png(Qt::blue), .contentType = "image/png"});
  }
  // Yellow is the colour of none of the served pictures, so a yellow view still shows what the
  // caller passed in. The fill is needed because a new QImage of a given size starts with
  // undefined pixels.
  QImage placeholder() const {
    QImage image(3, 3, QImage::Format_ARGB32);
    image.fill(Qt::yellow);
    return image;
  }
};

TEST_F(UIImageViewHeadImageTest, MemberAvatarFollowsTheServerPath) {
  struct Case {
    const char *name;
    QString cached;
    std::string reply;
    QColor first;  // the cached picture, shown before the lookup answers
    QColor last;   // after the lookup
    QString cachedAfter;
  };
  // A path that differs from the cached one changes both picture and cache; an equal path or a
  // refused lookup leaves both alone. These replies carry no "Result" when they succeed, and the
  // new path is still taken. With nothing cached, the yellow placeholder comes first.
  const Case cases[] = {
      {"new path", "p/red.png", R"({"Data":{"yl2":"p/blue.png"}})", Qt::red, Qt::blue, "p/blue.png"},
      {"same path", "p/red.png", R"({"Data":{"yl2":"p/red.png"}})", Qt::red, Qt::red, "p/red.png"},
      {"nothing cached", "", R"({"Data":{"yl2":"p/blue.png"}})", Qt::yellow, Qt::blue, "p/blue.png"},
      {"refused lookup", "p/red.png", R"({"Result":0})", Qt::red, Qt::red, "p/red.png"},
  };
  const QString id = QStringLiteral("123456789");
  // The host's request list is not cleared between cases, so the expected number of lookups grows
  // by one with each case.
  int sentLookups = 0;
  auto lookups = [&] {
    int n = 0;
    // The comparison adds 1 for a lookup and 0 for a picture request.
    for (const auto &r : host.requests()) n += r.path == QStringLiteral("/API/GetUsersInfoByCRUID");
    return n;
  };
  for (const Case &c : cases) {
    AvatarLookup::forgetAnswers();  // each case asks the host anew
    // This drops the paths left by the case before, which matters most for "nothing cached", as no
    // new path is saved there.
    Preferences::standard().removeObject(QStringLiteral("imgURLForCRUID"));
    if (!c.cached.isEmpty()) NSStringNow::saveUserImgURL(c.cached, id);
    // The lookup waits until the cached picture has shown, or it could win the race.
    host.on("/API/GetUsersInfoByCRUID", {.body = c.reply, .hold = true});
    ui::ImageView view;
    UIImageViewHeadImage::imageWithUsername(&view, id, placeholder());
    // The lookup's reply is still held at this point, so the colour can only come from the cache
    // or the placeholder.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return shows(view.image(), c.first); })) << c.name;
    ++sentLookups;
    // The reply is released only after its request has reached the host, so the order is the same
    // in every run: cached picture, lookup, answer.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return lookups() == sentLookups; })) << c.name;
    host.release();
    // When both colours are equal there is no change to wait for. A pause gives an unwanted change
    // time to appear before the checks below.
    if (c.last != c.first) ASSERT_TRUE(TestSupport::waitUntil([&] { return shows(view.image(), c.last); })) << c.name;
    else pauseThenCheckNothing();
    EXPECT_TRUE(shows(view.image(), c.last)) << c.name;
    EXPECT_EQ(NSStringNow::imgURLForCRUID(id), c.cachedAfter) << c.name;
  }
}

TEST_F(UIImageViewHeadImageTest, MemberWithoutAvatarShowsDefaultPicture) {
  const QImage moren = ui::Image::named(QStringLiteral("moren"));
  ASSERT_FALSE(moren.isNull());
  // A cached path is set on purpose: the null "yl2" must still lead to the default picture, not
  // leave the red one standing.
  NSStringNow::saveUserImgURL(QStringLiteral("p/red.png"), QStringLiteral("42"));
  host.on("/API/GetUsersInfoByCRUID", {.body = R"({"Data":{"yl2":null}})"});
  ui::ImageView view;
  // The id is passed as a number here. The cache entry above and the "cruid" field below both use
  // its text form, "42".
  UIImageViewHeadImage::imageWithUsername(&view, 42, placeholder());
  ASSERT_TRUE(TestSupport::waitUntil([&] { return same(view.image(), moren); }));
  int lookups = 0;
  for (const TestHost::Request &r : host.requests())
    if (r.path == QStringLiteral("/API/GetUsersInfoByCRUID")) {
      ++lookups;
      EXPECT_EQ(r.form(QStringLiteral("cruid")), QStringLiteral("42"));
    }
  // One call must cause exactly one lookup, even though the cached picture and the answer are
  // handled separately.
  EXPECT_EQ(lookups, 1);
}

TEST_F(UIImageViewHeadImageTest, GroupAvatarUsesGroupPictureAndLookup) {
  const QImage morenqun = ui::Image::named(QStringLiteral("morenqun"));
  ASSERT_FALSE(morenqun.isNull());
  // The signed-in user's "SUID" is stored as a number, and the lookup must send it as the text
  // "778899".
  Preferences::standard().setObject(QStringLiteral("userInfo"), QVariantMap{{QStringLiteral("SUID"), 778899}});
  const QString group = QStringLiteral("1234567890");
  struct Case {
    const char *name;
    TestHost::Reply reply;
    QColor last;  // invalid: still the group placeholder
    QString cachedAfter;
  };
  // Only the first list entry counts, so the red path in the second one is ignored. An empty list,
  // a failed request and a null "Img" all leave the group placeholder and the empty cache
  // unchanged.
  const Case cases[] = {
      {"empty list keeps", {.body = R"({"Data":[]})"}, QColor(), ""},
      {"failed lookup keeps", {.status = 500, .body = "{}"}, QColor(), ""},
      {"new picture", {.body = R"({"Data":[{"dc":{"Img":"p/blue.png"}},{"dc":{"Img":"p/red.png"}}]})"}, Qt::blue,
       "p/blue.png"},
      {"null picture", {.body = R"({"Data":[{"dc":{"Img":null}}]})"}, QColor(), ""},
  };
  for (const Case &c : cases) {
    AvatarLookup::forgetAnswers();  // each case asks the host anew
    // With the list cleared, the first request found below is the lookup of this round.
    host.clearRequests();
    host.on("/API/GetQunListByIds", c.reply);
    ui::ImageView view;
    UIImageViewHeadImage::imageWithUsername(&view, group, placeholder());
    EXPECT_TRUE(same(view.image(), morenqun)) << c.name << ": the given placeholder is not used for groups";
    ASSERT_TRUE(host.waitForRequests(1)) << c.name;
    const TestHost::Request lookup = host.requests()[0];
    EXPECT_EQ(lookup.path, QStringLiteral("/API/GetQunListByIds")) << c.name;
    EXPECT_EQ(lookup.form(QStringLiteral("qunIDs")), group) << c.name;
    EXPECT_EQ(lookup.form(QStringLiteral("suid")), QStringLiteral("778899")) << c.name;
    if (c.last.isValid()) ASSERT_TRUE(TestSupport::waitUntil([&] { return shows(view.image(), c.last); })) << c.name;
    else pauseThenCheckNothing();
    // The placeholder is compared again after the pause, because the check right after the call
    // came before any reply could act.
    if (!c.last.isValid()) EXPECT_TRUE(same(view.image(), morenqun)) << c.name;
    EXPECT_EQ(NSStringNow::groupImgURLForCRUID(group), c.cachedAfter) << c.name;
    // The next round starts from an empty cache again.
    Preferences::standard().removeObject(QStringLiteral("groupURLForCRUID"));
  }
}

TEST_F(UIImageViewHeadImageTest, ReusedViewIgnoresTheOlderIdsReply) {
  // The reply for the first id is held back so that it arrives after the view has been given to
  // the second id.
  host.on("/API/GetUsersInfoByCRUID", {.body = R"({"Data":{"yl2":"p/red.png"}})", .hold = true});
  ui::ImageView view;
  UIImageViewHeadImage::imageWithUsername(&view, QStringLiteral("111"), placeholder());
  ASSERT_TRUE(host.waitForRequests(1));
  NSStringNow::saveUserImgURL(QStringLiteral("p/blue.png"), QStringLiteral("222"));
  // This reply is not held, so the second id can finish its lookup while the first one still
  // waits.
  host.on("/API/GetUsersInfoByCRUID", {.body = R"({"Data":{"yl2":"p/blue.png"}})"});
  UIImageViewHeadImage::imageWithUsername(&view, QStringLiteral("222"), placeholder());
  ASSERT_TRUE(TestSupport::waitUntil([&] { return shows(view.image(), Qt::blue); }));
  // Now the late answer for "111" arrives with the red path, and the view must ignore it.
  host.release();
  pauseThenCheckNothing();
  // A red picture that was still loading could replace the blue one after the last check, so the
  // test first waits until no download is left.
  ASSERT_TRUE(TestSupport::waitUntil([] { return RemoteImage::pendingDownloads() == 0; }))
      << "every picture download ended";
  EXPECT_TRUE(shows(view.image(), Qt::blue));
}

TEST_F(UIImageViewHeadImageTest, FullSizeAvatarPrefersTheLargePath) {
  const QImage moren = ui::Image::named(QStringLiteral("moren"));
  struct Case {
    const char *name;
    std::string reply;
    QColor shown;  // invalid: "moren"
    QString cachedAfter;
  };
  // Only the large path "_yl2" goes into the cache for full-size pictures. When the small path has
  // to stand in, it is shown but the cache stays empty, and with neither path the default picture
  // appears.
  const Case cases[] = {
      {"large path wins", R"({"Data":{"yl2":"p/red.png","_yl2":"p/blue.png"}})", Qt::blue, "p/blue.png"},
      {"small path when no large one", R"({"Data":{"yl2":"p/red.png","_yl2":null}})", Qt::red, ""},
      {"neither", R"({"Data":{"yl2":null,"_yl2":null}})", QColor(), ""},
  };
  const QString id = QStringLiteral("100231");
  for (const Case &c : cases) {
    AvatarLookup::forgetAnswers();  // each case asks the host anew
    SCOPED_TRACE(c.name);
    // Full-size paths have a cache of their own, which must be empty so that the blue path of the
    // first case is not found by the second.
    Preferences::standard().removeObject(QStringLiteral("clearImgURLForCRUID"));
    host.on("/API/GetUsersInfoByCRUID", {.body = c.reply});
    ui::ImageView view;
    UIImageViewHeadImage::clearImageWithUsername(&view, id, placeholder());
    if (c.shown.isValid()) ASSERT_TRUE(TestSupport::waitUntil([&] { return shows(view.image(), c.shown); }));
    else ASSERT_TRUE(TestSupport::waitUntil([&] { return same(view.image(), moren); }));
    EXPECT_EQ(NSStringNow::clearImgURLForCRUID(id), c.cachedAfter);
  }
  // A group shows its header picture under the group id.
  host.on("/Upload/app_QTX/1445330000001.jpg", {.body = png(Qt::green), .contentType = "image/png"});
  // The address of a group's picture is built from its id, so no lookup reply has to be set for
  // this part. Only this picture is green, which rules out any other source.
  ui::ImageView group;
  UIImageViewHeadImage::clearImageWithUsername(&group, QStringLiteral("1445330000001"), placeholder());
  ASSERT_TRUE(TestSupport::waitUntil([&] { return shows(group.image(), Qt::green); }));
}
