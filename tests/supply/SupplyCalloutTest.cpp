// The post callout and the map pin on real widgets offscreen: heights for
// own posts and pictures, the picture strip read from the picture field,
// the phone and own-post rules, the profile gate on taps, the pin's label,
// picture and size, and its callout by profile state.
#include <QLabel>
#include <QScrollArea>
#include <QTest>

#include "MYPointAnnotation.h"
#include "MapCalloutView.h"
#include "NSStringNow.h"
#include "RemoteImage.h"
#include "Screen.h"
#include "Screenshots.h"
#include "SupplyAndNeedPaoPaoView.h"
#include "SupplyFixture.h"
#include "SupplyPictureButton.h"
#include "SupplyPinView.h"
#include "SupplyViewKit.h"
#include "Util.h"
#include "Value.h"

// A namespace of its own: the test programs are built in unity batches.
namespace supply_callout_test {

// Keeps the calls in order, with the posts they carried and the last list of picture addresses. A
// picture tap adds to calls but not to posts, so the indexes of the two lists need not match.
struct CalloutSpy : SupplyAndNeedPaoPaoViewDelegate {
  void imgButtonPressedWithData(const QVariantMap &p) override { note(QStringLiteral("avatar"), p); }
  void JBButtonPressed(const QVariantMap &p) override { note(QStringLiteral("report"), p); }
  void AddressButtonPressed(const QVariantMap &p) override { note(QStringLiteral("place"), p); }
  void showDetailWithData(const QVariantMap &p) override { note(QStringLiteral("detail"), p); }
  void showImgWithURLArray(const QList<QUrl> &u, int index) override {
    // The index becomes part of the recorded text, so "pictures:2" tells that the third picture
    // was tapped.
    calls << QStringLiteral("pictures:%1").arg(index);
    urls = u;
  }
  void connectWithSomeBodyData(const QVariantMap &p) override { note(QStringLiteral("chat"), p); }
  void didClickCallButtonWithData(const QVariantMap &p) override { note(QStringLiteral("call"), p); }
  void note(const QString &what, const QVariantMap &post) {
    calls << what;
    posts << post;
  }
  QStringList calls;
  QList<QVariantMap> posts;
  QList<QUrl> urls;
};

// A post by another member, 1002500, with the given changes laid over it. A valid value adds or
// replaces a field, an invalid one takes the key out. That lets a case tell a missing field,
// QVariant(), from a null one, Value::null().
QVariantMap calloutPost(const QVariantMap &changes = {}) {
  QVariantMap post{{QStringLiteral("ID"), 501},
                   {QStringLiteral("CRUID"), 1002500},
                   {QStringLiteral("yl1"), 1},
                   {QStringLiteral("yl2"), QStringLiteral("13800138000")},
                   {QStringLiteral("yl3"), QStringLiteral("张伟")},
                   {QStringLiteral("Sex"), 0},
                   {QStringLiteral("Content"), QStringLiteral("新鲜苹果，产地直供，量大从优")},
                   {QStringLiteral("HeadImg"), QStringLiteral("upload/head/2500.jpg")},
                   {QStringLiteral("keyword"), QStringLiteral("苹果,水果")},
                   {QStringLiteral("Img"), Value::null()}};
  for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
    if (it.value().isValid())
      post.insert(it.key(), it.value());
    else
      post.remove(it.key());
  }
  return post;
}

// Makes n entries of a path and two size fields, joined by commas. For n = 2 the text is
// sd/c0.jpg#640#480,sd/c1.jpg#640#480.
QString calloutPictures(int n) {
  QStringList entries;
  for (int i = 0; i < n; ++i) entries << QStringLiteral("sd/c%1.jpg#640#480").arg(i);
  return entries.join(u',');
}

class SupplyCalloutTest : public SupplyFixture {
 protected:
  // The view is really shown, because the tests click its buttons and ask whether they are
  // visible, and a child of a hidden widget never counts as visible.
  SupplyAndNeedPaoPaoView *show(const QVariantMap &post) {
    auto *view = new SupplyAndNeedPaoPaoView(post, page());
    view->setDelegate(&spy);
    view->move(20, 80);
    view->show();
    return view;
  }
  // The views keep this object's address as their delegate. As a fixture member it lives through
  // the whole test, and each test gets a new one with empty lists.
  CalloutSpy spy;
};

TEST_F(SupplyCalloutTest, HeightFollowsOwnPostAndPictures) {
  // The cases are measured against a plain post by someone else, so they hold whatever the font's
  // metrics are. The absolute height is checked once, at the end of the test.
  const int base = SupplyAndNeedPaoPaoView(calloutPost()).height();
  struct Case {
    const char *name;
    QVariantMap changes;
    // An own post is 30 lower and a picture strip adds 60, so both together give 60 - 30 = 30.
    int delta;
  };
  // 1002417 is the signed-in member. The id comes once as text and once as a number, and both must
  // count as his own.
  const Case cases[] = {
      {"other's post, no pictures", {}, 0},
      {"own post", {{QStringLiteral("CRUID"), QStringLiteral("1002417")}}, -30},
      {"pictures", {{QStringLiteral("Img"), calloutPictures(2)}}, 60},
      {"own post with pictures", {{QStringLiteral("CRUID"), 1002417}, {QStringLiteral("Img"), calloutPictures(6)}}, 30},
      {"no Img key", {{QStringLiteral("Img"), QVariant()}}, 0},
      // Nothing remains of these fields, so no strip and no room for one.
      {"empty Img", {{QStringLiteral("Img"), QString()}}, 0},
      {"only separators", {{QStringLiteral("Img"), QStringLiteral(", ,,")}}, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SupplyAndNeedPaoPaoView view(calloutPost(c.changes));
    EXPECT_EQ(view.width(), 250);
    EXPECT_EQ(view.height(), base + c.delta);
    // A strip belongs to just the two deltas that contain the 60. A new case with pictures and
    // another delta has to be added to this condition.
    EXPECT_EQ(view.pictureStrip() != nullptr, c.delta == 60 || c.delta == 30);
  }
  // The base height: the text's measured height - 25 + 180.
  const QString text = QStringLiteral("供应内容:\n新鲜苹果，产地直供，量大从优");
  // The heading and its line break are measured along with the content, in a width of 230 against
  // the callout's 250. A text 50 high would give 50 - 25 + 180 = 205.
  EXPECT_EQ(base, qRound(NSStringNow::getLengthFromString(text, SupplyViewKit::font(15), 230).height() - 25 + 180));
}

TEST_F(SupplyCalloutTest, SixPicturesShowFourButtonsOnAStripSizedForAll) {
  auto *view = show(calloutPost({{QStringLiteral("Img"), calloutPictures(6)}}));
  ASSERT_NE(view->pictureStrip(), nullptr);
  // The content is 55 wide for each entry in Img, 6 * 55 = 330, although only four buttons are
  // made.
  EXPECT_EQ(view->pictureStrip()->widget()->width(), 330);
  EXPECT_EQ(view->pictureStrip()->geometry().size(), QSize(240, 55));
  ASSERT_EQ(view->pictureButtons().size(), 4);
  // The address list stops at four as well, so an index passed on by a tap always points into it.
  QList<QUrl> expected;
  for (int i = 0; i < 4; ++i) {
    SupplyPictureButton *b = view->pictureButtons().at(i);
    // The buttons are 55 wide and start 60 apart, at 0, 60, 120 and 180. The fourth ends at 235,
    // inside the strip's 240.
    EXPECT_EQ(b->geometry(), QRect(60 * i, 0, 55, 55));
    EXPECT_EQ(b->tag(), i);
    // The path of each entry, without its size fields.
    const QString address = imageHostPath(QStringLiteral("sd/c%1.jpg").arg(i));
    EXPECT_EQ(RemoteImage::currentURL(b), address);
    expected << QUrl(address);
  }
  EXPECT_EQ(view->urls(), expected);
  // The tap hands over the button's tag together with the whole list, not only the address of the
  // picture tapped.
  clickOn(view->pictureButtons().at(2));
  EXPECT_EQ(spy.calls, QStringList{QStringLiteral("pictures:2")});
  EXPECT_EQ(spy.urls, expected);
}

TEST_F(SupplyCalloutTest, EmptyEntriesAreNotPictures) {
  // Split at the commas this gives five pieces, three of them empty. The two that remain make two
  // buttons and a content width of 2 * 55 = 110.
  auto *view = show(calloutPost({{QStringLiteral("Img"), QStringLiteral(",sd/a.jpg#1#1,,sd/b.jpg#1#1,")}}));
  ASSERT_NE(view->pictureStrip(), nullptr);
  EXPECT_EQ(view->pictureButtons().size(), 2);
  EXPECT_EQ(view->pictureStrip()->widget()->width(), 110);
  EXPECT_EQ(view->urls(), (QList<QUrl>{QUrl(imageHostPath(QStringLiteral("sd/a.jpg"))),
                                       QUrl(imageHostPath(QStringLiteral("sd/b.jpg")))}));
}

TEST_F(SupplyCalloutTest, KindPhoneAndOwnPostRules) {
  struct Case {
    const char *name;
    QVariantMap changes;
    QString header;
    bool report, contact, call;
  };
  // A yl1 of 1 gives the supply header, while 2 and null both give the demand header. An own post
  // loses the report, contact and call buttons. A null phone costs only the call button.
  const Case cases[] = {
      {"supply with a phone", {}, QStringLiteral("供应详情"), true, true, true},
      {"demand", {{QStringLiteral("yl1"), 2}}, QStringLiteral("需求详情"), true, true, true},
      {"no kind", {{QStringLiteral("yl1"), Value::null()}}, QStringLiteral("需求详情"), true, true, true},
      {"null phone", {{QStringLiteral("yl2"), Value::null()}}, QStringLiteral("供应详情"), true, true, false},
      // An empty phone is still a phone; only null means none.
      {"empty phone", {{QStringLiteral("yl2"), QString()}}, QStringLiteral("供应详情"), true, true, true},
      {"own post", {{QStringLiteral("CRUID"), 1002417}}, QStringLiteral("供应详情"), false, false, false},
      {"own id as text",
       {{QStringLiteral("CRUID"), QStringLiteral("1002417")}},
       QStringLiteral("供应详情"),
       false,
       false,
       false},
      // Ids are compared as texts: a leading zero is another member.
      {"zero-led id",
       {{QStringLiteral("CRUID"), QStringLiteral("01002417")}},
       QStringLiteral("供应详情"),
       true,
       true,
       true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    auto *view = show(calloutPost(c.changes));
    EXPECT_EQ(view->headerLabel()->text(), c.header);
    EXPECT_EQ(view->reportButton() != nullptr, c.report);
    EXPECT_EQ(view->connectButton() != nullptr, c.contact);
    // The call button may exist and be hidden, so both are asked. The other two are judged by
    // whether they exist.
    EXPECT_EQ(view->callButton() != nullptr && view->callButton()->isVisible(), c.call);
    if (view->connectButton()) {
      // The contact button takes the colour of the post's kind, so the expected colour follows
      // from the expected header.
      const QColor kind = c.header == QStringLiteral("供应详情") ? QColor(12, 176, 50) : QColor(255, 0, 0);
      EXPECT_EQ(view->connectButton()->backgroundColor(), kind);
      EXPECT_EQ(view->connectButton()->text(), QStringLiteral("在线联系"));
      EXPECT_EQ(view->connectButton()->geometry().topLeft().x(), 160);
    }
    // Deleting the view at the end of the round keeps the callouts of earlier cases from piling up
    // at the same spot of the page.
    delete view;
  }
}

TEST_F(SupplyCalloutTest, PosterNameBadgesAndAvatar) {
  auto *view = show(calloutPost({{QStringLiteral("yl3"), Value::null()}, {QStringLiteral("Sex"), 0}}));
  // A null name has to show as empty text, not as the word null.
  EXPECT_EQ(view->nameLabel()->text(), QString());
  // The first badge follows Sex: 0 gives nan here, and 1 gives nv for the second post below.
  const QStringList badges{QStringLiteral("nan"), QStringLiteral("xinliang"), QStringLiteral("shen"),
                           QStringLiteral("yinpai")};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(view->badgeButtons().at(i)->backgroundName(), badges[i]);
    // The badges start at 60, 85, 110 and 135. At 18 wide that leaves a gap of 7 between them.
    EXPECT_EQ(view->badgeButtons().at(i)->geometry(), QRect(60 + 25 * i, 75, 18, 18));
  }
  // The fifth badge button exists but stays hidden, so its place in the list can still be asked
  // for.
  EXPECT_FALSE(view->badgeButtons().at(4)->isVisible());
  EXPECT_EQ(RemoteImage::currentURL(view->avatarButton()),
            HostConfig::apiHost() + QStringLiteral("upload/head/2500.jpg"));
  // The avatar path joins the cache for the poster.
  EXPECT_EQ(NSStringNow::imgURLForCRUID(QStringLiteral("1002500")), QStringLiteral("upload/head/2500.jpg"));

  // Another CRUID is needed here because the cache already holds a path for 1002500. A null
  // HeadImg must give neither an address nor a cache entry.
  auto *woman = show(calloutPost(
      {{QStringLiteral("Sex"), 1}, {QStringLiteral("HeadImg"), Value::null()}, {QStringLiteral("CRUID"), 1002600}}));
  EXPECT_EQ(woman->badgeButtons().at(0)->backgroundName(), QStringLiteral("nv"));
  EXPECT_EQ(RemoteImage::currentURL(woman->avatarButton()), QString());
  EXPECT_EQ(NSStringNow::imgURLForCRUID(QStringLiteral("1002600")), QString());
}

TEST_F(SupplyCalloutTest, TapsNeedACompleteProfileExceptReportAndPictures) {
  const QVariantMap post = calloutPost({{QStringLiteral("Img"), calloutPictures(1)}});
  // Taps seven controls in a fixed order, which the expected lists below repeat. The post must be
  // another member's, with a phone and at least one picture, or some of these buttons would not be
  // there to tap.
  auto tapAll = [this](SupplyAndNeedPaoPaoView *v) {
    for (QWidget *b : QList<QWidget *>{v->avatarButton(), v->reportButton(), v->addressButton(), v->detailButton(),
                                       v->pictureButtons().at(0), v->connectButton(), v->callButton()})
      clickOn(b);
  };
  LoginManager::sharedManager()->setIsOver(false);
  tapAll(show(post));
  // Of the seven taps five go nowhere. The two that get through keep their order.
  EXPECT_EQ(spy.calls, (QStringList{QStringLiteral("report"), QStringLiteral("pictures:0")}));

  // The first round left the report's post behind, and both lists must start empty for the second.
  spy.calls.clear();
  spy.posts.clear();
  LoginManager::sharedManager()->setIsOver(true);
  tapAll(show(post));
  EXPECT_EQ(spy.calls, (QStringList{QStringLiteral("avatar"), QStringLiteral("report"), QStringLiteral("place"),
                                    QStringLiteral("detail"), QStringLiteral("pictures:0"), QStringLiteral("chat"),
                                    QStringLiteral("call")}));
  // Six posts are expected here, one for each call but the picture tap. Each must be the whole
  // post, unchanged.
  for (const QVariantMap &p : spy.posts) EXPECT_EQ(p, post);
  Screenshots::keep(window->grab().toImage(), QStringLiteral("supply-callout-cell.png"));
}

TEST_F(SupplyCalloutTest, PinLabelPictureAndSize) {
  struct Case {
    const char *name;
    QVariantMap changes;
    QString label, picture;
  };
  // The label is the first of the comma-separated keywords. A missing or null field gives 未设置关键字,
  // but an empty text stays an empty label. The picture is gong for a yl1 of 1, as number or text,
  // and xu for 2.
  const Case cases[] = {
      {"two keywords", {}, QStringLiteral("苹果"), QStringLiteral("gong")},
      {"no keyword",
       {{QStringLiteral("keyword"), QVariant()}, {QStringLiteral("yl1"), 2}},
       QStringLiteral("未设置关键字"),
       QStringLiteral("xu")},
      {"null keyword",
       {{QStringLiteral("keyword"), Value::null()}},
       QStringLiteral("未设置关键字"),
       QStringLiteral("gong")},
      {"empty keyword",
       {{QStringLiteral("keyword"), QString()}, {QStringLiteral("yl1"), QStringLiteral("1")}},
       QString(),
       QStringLiteral("gong")},
      {"one long keyword",
       {{QStringLiteral("keyword"), QStringLiteral("进口车厘子批发")}},
       QStringLiteral("进口车厘子批发"),
       QStringLiteral("gong")},
  };
  // The pin scales with the width passed in, here 375 against 320. That makes u 1.171875 and the
  // label's font size 11.71875.
  const double u = 375.0 / 320;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const QVariantMap post = calloutPost(c.changes);
    // Declared before the view, so it is destroyed after it. The view is made from the marker's
    // address.
    MYPointAnnotation marker;
    marker.setInfo(post);
    std::unique_ptr<MapMarkerView> view(SupplyPinView::viewForMarker(&marker, &spy, 375));
    ASSERT_NE(view, nullptr);
    // The cast is unchecked and relies on a marker that carries a post getting a SupplyPinView.
    auto *pin = static_cast<SupplyPinView *>(view.get());
    EXPECT_EQ(pin->reuseIdentifier(), QStringLiteral("myAnnotation"));
    EXPECT_EQ(pin->text(), c.label);
    EXPECT_EQ(pin->pictureName(), c.picture);
    // The width limit is so large that a long keyword stays on one line. A text of 40.2 by 13.5
    // rounds up to 41 by 14, which makes the pin 51 by 29 and the label 46 by 19.
    const QSizeF text = Util::sizeWithString(c.label, QSizeF(1e9, 10 * u), SupplyViewKit::font(10 * u));
    const int w = qCeil(text.width()), h = qCeil(text.height());
    EXPECT_EQ(pin->size(), QSize(w + 10, h + 15));
    EXPECT_EQ(pin->labelFrame(), QRectF(2.5, 2.5, w + 5, h + 5));
    // Centred on the coordinate, not lifted like the default pin.
    EXPECT_EQ(pin->centerOffset(), QPointF());
  }
  // The member's own position keeps the map's own view.
  MapPointMarker plain;
  EXPECT_EQ(SupplyPinView::viewForMarker(&plain, &spy, 375), nullptr);
}

TEST_F(SupplyCalloutTest, PinStretchesItsPictureFromTheCaps) {
  struct Case {
    int yl1;
    QColor colour;
  };
  for (const Case &c : {Case{1, QColor(12, 176, 50)}, Case{2, QColor(229, 57, 53)}}) {
    MYPointAnnotation marker;
    // Ten characters make the pin much wider than its picture, so the points read below lie in the
    // stretched part.
    marker.setInfo(calloutPost(
        {{QStringLiteral("yl1"), c.yl1}, {QStringLiteral("keyword"), QStringLiteral("一二三四五六七八九十")}}));
    std::unique_ptr<MapMarkerView> view(SupplyPinView::viewForMarker(&marker, &spy, 375));
    const QImage img = static_cast<SupplyPinView *>(view.get())->stretchedImage();
    const double dpr = img.devicePixelRatio();
    // Turns points of the pin into pixels of the image. At a ratio of 2 the point (10, 8) reads
    // the pixel (20, 16).
    auto at = [&](double x, double y) { return img.pixelColor(int(x * dpr), int(y * dpr)); };
    // The body fills far beyond the picture's own 12 points; the bottom edge
    // is clear except for the tail at the right.
    const double w = view->width(), h = view->height();
    EXPECT_EQ(at(w / 8, h / 2).rgb(), c.colour.rgb());
    EXPECT_EQ(at(w / 4, h - 8).rgb(), c.colour.rgb());
    EXPECT_EQ(at(w / 4, h - 1).alpha(), 0);
    EXPECT_EQ(at(w - 5, h - 2).rgb(), c.colour.rgb());
    // The label's white text is painted over the middle.
    int white = 0;
    // Counts the light pixels on the row a third of the way down. The two body colours have a
    // lightness of about 94 and 141, well under 200, so the fill itself adds nothing to the count.
    for (int x = 0; x < img.width(); ++x) white += img.pixelColor(x, img.height() / 3).lightness() > 200;
    EXPECT_GT(white, 10);
  }
}

TEST_F(SupplyCalloutTest, PinCalloutFollowsTheProfile) {
  MYPointAnnotation marker;
  marker.setInfo(calloutPost());
  LoginManager::sharedManager()->setIsOver(false);
  std::unique_ptr<MapMarkerView> gated(SupplyPinView::viewForMarker(&marker, &spy, 375));
  // The state when the pin was made counts, though the callout is made later.
  LoginManager::sharedManager()->setIsOver(true);
  ASSERT_NE(gated->calloutView(), nullptr);
  // A pin made while the profile was incomplete still answers with a callout, but one of 1 by 1
  // and without the post view.
  EXPECT_EQ(gated->calloutView()->size(), QSize(1, 1));
  EXPECT_EQ(qobject_cast<SupplyAndNeedPaoPaoView *>(gated->calloutView()->contentView()), nullptr);

  std::unique_ptr<MapMarkerView> open(SupplyPinView::viewForMarker(&marker, &spy, 375));
  auto *callout = qobject_cast<SupplyAndNeedPaoPaoView *>(open->calloutView()->contentView());
  ASSERT_NE(callout, nullptr);
  EXPECT_EQ(callout->delegate(), &spy);
  EXPECT_EQ(callout->data(), calloutPost());
  // The callout box takes its size from the post view inside it, so the heights checked earlier in
  // this file carry over to the map.
  EXPECT_EQ(open->calloutView()->size(), callout->size());
  EXPECT_EQ(open->calloutView()->contentView(), callout);  // made once
}

}  // namespace supply_callout_test
