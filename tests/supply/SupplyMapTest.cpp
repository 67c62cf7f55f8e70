// The home's map against a scripted host: the zoom each reply's "Tag" picks
// (and the replies that keep it), one labelled pin per post with a position,
// a pin's callout with the home as its delegate, selection and deselection
// by tap, and the profile gate on a pin; then the post window's forwards.
#include "SupplyHomeFixture.h"

#include <QScrollArea>

#include "AlertController.h"
#include "ChatViewController.h"
#include "GeoMapView.h"
#include "MYPointAnnotation.h"
#include "MapCalloutView.h"
#include "MapMarkerView.h"
#include "Screenshots.h"
#include "ShowPushWindow.h"
#include "SupplyAndNeedPaoPaoView.h"
#include "SupplyDetailViewController.h"
#include "SupplyPictureButton.h"
#include "SupplyPinView.h"
#include "SupplyViewKit.h"
#include "Util.h"
#include "Value.h"

namespace {
using supplytest::kListPath;

// An Undefined tag leaves the "Tag" key out of the body altogether. A Null tag would still send
// the key, as "Tag": null.
std::string replyWith(const QJsonArray &posts, const QJsonValue &tag) {
  QJsonObject body{{"Result", 1}, {"Message", ""}, {"Data", posts}};
  if (!tag.isUndefined()) body.insert("Tag", tag);
  return QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString();
}

// openMapWith comes first in each test: until it has run, map is null, and pinOf and tapPin go
// through it.
class SupplyMapTest : public SupplyHomeFixture {
 protected:
  // The reply is scripted before the home opens, because opening sends the list request whose
  // reply is counted as number 1. Tests that reload later therefore wait for reply 2 and up.
  void openMapWith(const QJsonArray &posts, const QJsonValue &tag = 2400) {
    host.on(kListPath, {.body = replyWith(posts, tag)});
    openHome();
    ASSERT_TRUE(waitForListReply(1));
    map = home->mapView();
    ASSERT_NE(map, nullptr);
  }
  // The index counts the home's annotations, not the posts of the reply. A post without a position
  // has no annotation, so the posts after it move up. The cast gives null when the marker's view
  // is of another class.
  SupplyPinView *pinOf(int i) const {
    return qobject_cast<SupplyPinView *>(map->viewForMarker(home->mapAnnotations().at(i).get()));
  }
  // Taps the map where pin i shows, as the member does.
  void tapPin(int i) {
    SupplyPinView *pin = pinOf(i);
    ASSERT_NE(pin, nullptr);
    ASSERT_TRUE(pin->isVisible());
    // The click goes straight to the map widget, at the pin's centre in the map's coordinates, so
    // it is the map that has to find the marker under the point. The geometry is read at the
    // moment of the tap, since an earlier tap may have moved the map.
    QTest::mouseClick(map, Qt::LeftButton, {}, pin->geometry().center());
    settle();
  }
  ui::ViewController *top() const { return hubNav->topViewController(); }
  static QStringList alertMessages() {
    QStringList out;
    for (ui::AlertController *a : ui::AlertController::visibleAlertControllers()) out << a->message();
    return out;
  }
  // Borrowed from the home, and set by openMapWith.
  GeoMapView *map = nullptr;
};

TEST_F(SupplyMapTest, ZoomFollowsTheTagOfMapReloadsOnly) {
  openMapWith(QJsonArray{supplytest::post(1)}, QJsonValue::Undefined);
  EXPECT_DOUBLE_EQ(map->zoom(), 12);  // no "Tag": the map's own level
  struct Case {
    const char *name;
    QJsonValue tag;  // Undefined: the key is left out
    bool loadMore;
    double zoom;  // 5: left as it was
  };
  // The first four rows each pick a zoom of their own. The text "2004" must act as the number 2004
  // does and give 15, while 0 counts as no tag. The load-more row carries the same 2004 and must
  // still leave the zoom at 5, so the kind of request decides there, not the tag.
  const Case cases[] = {
      {"Tag 3", 3, false, 17},         {"Tag 2000", 2000, false, 16},   {"Tag 2004", 2004, false, 15},
      {"Tag 20004", 20004, false, 12}, {"no Tag", QJsonValue::Undefined, false, 5},
      {"Tag 0", 0, false, 5},          {"Tag as text", "2004", false, 15},
      {"load-more", 2004, true, 5},
  };
  // Starts at 1 for the reply openMapWith has already waited for. The eight rows then wait for
  // replies 2 to 9, and the list mode step for reply 10.
  int sent = 1;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Zoom and centre are reset for each row, so nothing carries over from the row before: "no
    // Tag" would otherwise start from the 12 that "Tag 20004" left. No tag in the table picks 5,
    // so a 5 afterwards means the zoom was not touched.
    map->setZoom(5);
    map->centerOn({0, 0});
    host.on(kListPath, {.body = replyWith(QJsonArray{supplytest::post(2)}, c.tag)});
    if (c.loadMore)
      home->loadMoreData();
    else
      home->refreshData();
    ASSERT_TRUE(waitForListReply(++sent));
    EXPECT_DOUBLE_EQ(map->zoom(), c.zoom);
    // A zoom also centres on the member's fix.
    if (c.zoom != 5) EXPECT_NEAR(map->center().latitude, supplytest::kLat, 1e-9);
  }
  // In list mode the reply keeps the zoom.
  host.on(kListPath, {.body = replyWith(QJsonArray{supplytest::post(2)}, 2000)});
  // Choosing the list sends a list request by itself, so the zoom is set before it. The scripted
  // tag 2000 would give 16 in map mode.
  map->setZoom(5);
  chooseOption(3, 1);
  ASSERT_TRUE(waitForListReply(++sent));
  EXPECT_EQ(home->showMapOrTable(), 1);
  EXPECT_DOUBLE_EQ(map->zoom(), 5);
}

// Six posts go in and four pins come out: posts 2 and 4 each lack one half of the position, and
// one missing half is enough to drop the pin.
TEST_F(SupplyMapTest, OnePinPerPostWithAPositionLabelledByItsFirstKeyword) {
  QJsonObject noLat = supplytest::post(2);
  noLat["lat"] = QJsonValue::Null;
  QJsonObject noLng = supplytest::post(4);
  noLng["lng"] = QJsonValue::Null;
  // Three ways to have no keyword: the key missing (3), an empty text (5) and a JSON null (6).
  // Missing and null get the placeholder label, while the empty text is shown as it is, as an
  // empty label.
  QJsonObject noKeyword = supplytest::post(3);
  noKeyword.remove("keyword");
  QJsonObject emptyKeyword = supplytest::post(5);
  emptyKeyword["keyword"] = "";
  QJsonObject nullKeyword = supplytest::post(6);
  nullKeyword["keyword"] = QJsonValue::Null;
  openMapWith(QJsonArray{supplytest::post(1), noLat, noKeyword, noLng, emptyKeyword, nullKeyword});

  ASSERT_EQ(home->mapAnnotations().size(), 4);
  ASSERT_EQ(map->markers().size(), 4);
  struct Expect {
    int id;
    QString label, picture;
  };
  // The pins keep the order of the posts, so indexes 0 to 3 stand for IDs 1, 3, 5 and 6. The ID
  // also fixes the latitude: post 3 lies at kLat + 0.0003.
  const Expect expected[] = {{1, "茶叶", "gong"}, {3, "未设置关键字", "gong"}, {5, "", "gong"}, {6, "未设置关键字", "xu"}};
  // The scale against a 320 wide screen: at 640 it is 2, and the label's font is asked for at 20.
  const double u = ui::Screen::width() / 320;
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(expected[i].id);
    const auto &a = home->mapAnnotations().at(i);
    EXPECT_EQ(a->info().value("ID"), expected[i].id);
    EXPECT_DOUBLE_EQ(a->coordinate().latitude, supplytest::kLat + expected[i].id * 0.0001);
    EXPECT_DOUBLE_EQ(a->coordinate().longitude, supplytest::kLng);
    SupplyPinView *pin = pinOf(i);
    ASSERT_NE(pin, nullptr);
    EXPECT_EQ(pin->reuseIdentifier(), "myAnnotation");
    EXPECT_EQ(pin->text(), expected[i].label);
    EXPECT_EQ(pin->pictureName(), expected[i].picture);
    // The width limit of 1e9 keeps the label on one line. The pin adds 10 to the rounded-up text
    // width and 15 to the height, so a text of 40.2 x 14 makes a pin of 51 x 29.
    const QSizeF text = Util::sizeWithString(expected[i].label, QSizeF(1e9, 10 * u), SupplyViewKit::font(10 * u));
    EXPECT_EQ(pin->size(), QSize(qCeil(text.width()) + 10, qCeil(text.height()) + 15));
    // The pin sits centred on its coordinate.
    EXPECT_LE((QRectF(pin->geometry()).center() - map->convertCoordinate(a->coordinate())).manhattanLength(), 1.0);
  }

  // The next reply replaces every pin; an empty one leaves none.
  host.on(kListPath, {.body = replyWith(QJsonArray{supplytest::post(7)}, 2400)});
  home->refreshData();
  ASSERT_TRUE(waitForListReply(2));
  ASSERT_EQ(map->markers().size(), 1);
  EXPECT_EQ(home->mapAnnotations().first()->info().value("ID"), 7);
  host.on(kListPath, {.body = replyWith(QJsonArray{}, 2400)});
  home->refreshData();
  ASSERT_TRUE(waitForListReply(3));
  EXPECT_TRUE(map->markers().isEmpty());
  // The views are looked for as well as the markers: findChildren also finds hidden widgets, so a
  // pin that was merely hidden would fail here.
  EXPECT_TRUE(map->findChildren<SupplyPinView *>().isEmpty());
}

TEST_F(SupplyMapTest, APinTapOpensItsCalloutAndABlankTapClosesIt) {
  // Post 1 belongs to somebody else and post 2 to the signed-in member, so the two callouts can be
  // compared for the buttons they offer.
  QJsonObject own = supplytest::post(2, "100231");
  openMapWith(QJsonArray{supplytest::post(1), own}, 3);
  map->centerOn(home->mapAnnotations().at(0)->coordinate());
  map->setZoom(19);  // the two pins apart
  settle();
  // The posts lie at kLat + 0.0001 and kLat + 0.0002. This centre is south of both, so the check
  // after the tap holds only if the tap itself moved the map onto the pin.
  map->centerOn({supplytest::kLat + 0.00005, supplytest::kLng});
  settle();

  tapPin(0);
  EXPECT_EQ(map->selectedMarker(), home->mapAnnotations().at(0));
  // The map centres on the pin.
  EXPECT_NEAR(map->center().latitude, supplytest::kLat + 0.0001, 1e-9);
  auto *callout = qobject_cast<MapCalloutView *>(home->popView2());
  ASSERT_NE(callout, nullptr);
  EXPECT_TRUE(callout->isVisible());
  auto *paoPao = qobject_cast<SupplyAndNeedPaoPaoView *>(callout->contentView());
  ASSERT_NE(paoPao, nullptr);
  EXPECT_EQ(paoPao->delegate(), static_cast<SupplyAndNeedPaoPaoViewDelegate *>(home));
  EXPECT_EQ(paoPao->data().value("ID"), 1);
  EXPECT_EQ(callout->size(), paoPao->size());
  EXPECT_NE(paoPao->reportButton(), nullptr);
  Screenshots::keep(window->grab().toImage(), "supply-map-callout-test.png");

  // Another pin: its own callout; one's own post has no report or contact.
  tapPin(1);
  // The first callout is still alive at this point and is read again below: choosing another pin
  // hides it and puts a new one in popView2.
  auto *ownCallout = qobject_cast<MapCalloutView *>(home->popView2());
  ASSERT_NE(ownCallout, nullptr);
  auto *ownView = qobject_cast<SupplyAndNeedPaoPaoView *>(ownCallout->contentView());
  ASSERT_NE(ownView, nullptr);
  EXPECT_TRUE(ownView->isOwnPost());
  EXPECT_EQ(ownView->reportButton(), nullptr);
  EXPECT_EQ(ownView->connectButton(), nullptr);
  EXPECT_FALSE(callout->isVisible());

  // A blank tap: deselected, the option list closed, no callout kept.
  QTest::mouseClick(home->sectionView()->button(1), Qt::LeftButton);
  ASSERT_TRUE(home->checkWayTable()->isVisible());
  home->viewTapped();  // the option list's own tap first
  // The option list is opened a second time so that the blank tap on the map has a list to close.
  // The tap lands near the lower left corner, away from the pins in the middle.
  QTest::mouseClick(home->sectionView()->button(1), Qt::LeftButton);
  QTest::mouseClick(map, Qt::LeftButton, {}, QPoint(5, map->height() - 5));
  settle();
  EXPECT_EQ(map->selectedMarker(), nullptr);
  EXPECT_EQ(home->popView2(), nullptr);
  EXPECT_FALSE(home->checkWayTable()->isVisible());
  EXPECT_FALSE(ownCallout->isVisible());

  // The callout acts through the home: "更多>>" opens the detail.
  tapPin(0);
  // popView2 was null after the blank tap, so this callout can only come from the new tap on the
  // pin.
  auto *again = qobject_cast<SupplyAndNeedPaoPaoView *>(qobject_cast<MapCalloutView *>(home->popView2())->contentView());
  ASSERT_NE(again, nullptr);
  QTest::mouseClick(again->detailButton(), Qt::LeftButton);
  settle();
  auto *detail = qobject_cast<SupplyDetailViewController *>(top());
  ASSERT_NE(detail, nullptr);
  EXPECT_EQ(detail->supplyDic().value("ID"), 1);
}

TEST_F(SupplyMapTest, WithAnIncompleteProfileAPinShowsTheGateNotACallout) {
  LoginManager::sharedManager()->setIsOver(false);
  openMapWith(QJsonArray{supplytest::post(1)}, 3);
  // Kept to show that a gated tap does not centre the map on the pin, as a permitted tap does. The
  // comparison below is exact because the centre must not be set again at all.
  const GeoCoordinate before = map->center();
  tapPin(0);
  // The callout is asked of the pin, since the home keeps none in popView2 when the gate is shown.
  // The pin still has one, but only 1 x 1 in size and without a post view inside.
  MapCalloutView *callout = pinOf(0)->calloutView();
  ASSERT_NE(callout, nullptr);
  EXPECT_EQ(callout->size(), QSize(1, 1));
  EXPECT_EQ(qobject_cast<SupplyAndNeedPaoPaoView *>(callout->contentView()), nullptr);
  EXPECT_EQ(alertMessages(), QStringList{"您没有完善资料，没有权限使用该功能，请前往完善资料"});
  // The gate shows on the home itself: the stack and the map stay.
  EXPECT_EQ(top(), home);
  EXPECT_EQ(hubNav->viewControllers().size(), 2);
  EXPECT_EQ(map->center().latitude, before.latitude);
  EXPECT_EQ(home->popView2(), nullptr);
  // A second tap meets the gate again.
  for (ui::AlertController *a : ui::AlertController::visibleAlertControllers()) a->dismissViewController(false);
  settle();
  tapPin(0);
  // The first alert was dismissed above, so the single one counted here is the answer to the
  // second tap. Left up, it could be mistaken for the new one.
  EXPECT_EQ(alertMessages().size(), 1);
  EXPECT_EQ(top(), home);
}

// ---- the post window ----

struct WindowSpy : ShowPushWindowDelegate {
  void showDetailWithData(const QVariantMap &) override { calls << "showDetailWithData"; }
  void connectWithSomeBodyData(const QVariantMap &) override { calls << "connectWithSomeBodyData"; }
  // The index goes into the recorded name, so the forwards table can check it as part of the text:
  // the second picture gives "showImgWithURLArray:1".
  void showImgWithURLArray(const QList<QUrl> &u, int i) override {
    calls << QStringLiteral("showImgWithURLArray:%1").arg(i);
    urls = u;
  }
  void didClickCallButtonWithData1(const QVariantMap &) override { calls << "didClickCallButtonWithData1"; }
  void imgButtonPressedWithData1(const QVariantMap &) override { calls << "imgButtonPressedWithData1"; }
  void JBButtonPressed1(const QVariantMap &) override { calls << "JBButtonPressed1"; }
  void AddressButtonPressed1(const QVariantMap &) override { calls << "AddressButtonPressed1"; }
  // Grows with each forwarded call, so a test that checks one tap clears it first. urls holds only
  // the last picture call's list.
  QStringList calls;
  QList<QUrl> urls;
};

class SupplyPostWindowTest : public SupplyHomeFixture {
 protected:
  void SetUp() override {
    SupplyHomeFixture::SetUp();
    w.reset(ShowPushWindow::initWithFrame(ui::Screen::bounds().toRect()));
  }
  // The window goes first, while the fixture and the spy still stand. Members are destroyed in
  // reverse order, spy before w, so without this reset the window would outlive its delegate.
  void TearDown() override {
    w.reset();
    SupplyHomeFixture::TearDown();
  }
  // A post by another member with two pictures. Only the part before the first "#" ends up in the
  // URL: "sd/a.jpg#1#1" becomes the image host followed by "sd/a.jpg".
  QVariantMap post() const {
    QVariantMap p = supplytest::post(1).toVariantMap();
    p["Img"] = "sd/a.jpg#1#1,sd/b.jpg#1#1";
    return p;
  }
  std::unique_ptr<ShowPushWindow> w;
  WindowSpy spy;
};

TEST_F(SupplyPostWindowTest, EachCalloutButtonIsForwardedAsTheTableSays) {
  w->setDelegate(&spy);
  // open tells whether the window and its callout are still there after the tap, key whether the
  // window is still the key window. Only the call button leaves both as they were; the other
  // buttons close the window as they forward.
  struct Forward {
    const char *name;
    std::function<QWidget *(SupplyAndNeedPaoPaoView *)> button;
    QString call;
    bool open, key;
  };
  const Forward forwards[] = {
      {"call", [](auto *v) { return v->callButton(); }, "didClickCallButtonWithData1", true, true},
      {"avatar", [](auto *v) { return v->avatarButton(); }, "imgButtonPressedWithData1", false, false},
      // Hidden for the report, it gives the key back: what goes on the key
      // window (the report's busy sign, its answer) shows on the app window.
      {"report", [](auto *v) { return v->reportButton(); }, "JBButtonPressed1", false, false},
      {"place", [](auto *v) { return v->addressButton(); }, "AddressButtonPressed1", false, false},
      {"chat", [](auto *v) { return v->connectButton(); }, "connectWithSomeBodyData", false, false},
      {"more", [](auto *v) { return v->detailButton(); }, "showDetailWithData", false, false},
      {"picture", [](auto *v) { return v->pictureButtons().at(1); }, "showImgWithURLArray:1", false, false},
  };
  for (const Forward &f : forwards) {
    SCOPED_TRACE(f.name);
    spy.calls.clear();
    // Shown anew for every row, since most buttons close the window and a closed window has no
    // callout.
    w->showWithData(post());
    settle();
    SupplyAndNeedPaoPaoView *callout = w->popView1();
    ASSERT_NE(callout, nullptr);
    EXPECT_EQ(callout->delegate(), static_cast<SupplyAndNeedPaoPaoViewDelegate *>(w.get()));
    // Both centres may fall on half pixels, so the callout may be off by a pixel in all.
    EXPECT_LE((QRectF(callout->geometry()).center() - QRectF(w->rect()).center()).manhattanLength(), 1.0);
    EXPECT_TRUE(w->isKeyWindow());
    QTest::mouseClick(f.button(callout), Qt::LeftButton);
    settle();
    EXPECT_EQ(spy.calls, QStringList{f.call});
    EXPECT_EQ(w->isVisible(), f.open);
    EXPECT_EQ(w->popView1() != nullptr, f.open);
    EXPECT_EQ(w->isKeyWindow(), f.key);
    // Needed after "call", which leaves the window open. After the other rows it is called on a
    // window that is already closed, and must bear that.
    w->closePopup();
  }
  // Filled by the "picture" row: the whole list is handed over with the index of the tapped
  // picture, not just that picture's URL.
  EXPECT_EQ(spy.urls, (QList<QUrl>{QUrl(HostConfig::imageHost() + "sd/a.jpg"), QUrl(HostConfig::imageHost() + "sd/b.jpg")}));

  // Each showing makes a new callout.
  w->showWithData(post());
  // A QPointer turns null once its object is destroyed, so this proves that the second showing
  // deletes the old callout and does not just hide it. The events are settled first to let a
  // deferred deletion run.
  QPointer<SupplyAndNeedPaoPaoView> first = w->popView1();
  w->showWithData(post());
  settle();
  EXPECT_TRUE(first.isNull());
  EXPECT_NE(w->popView1(), nullptr);
  // A touch on the window beside the callout closes it.
  QTest::mouseClick(w.get(), Qt::LeftButton, {}, QPoint(3, 3));
  settle();
  EXPECT_FALSE(w->isVisible());
  EXPECT_EQ(w->popView1(), nullptr);
}

TEST_F(SupplyPostWindowTest, WithoutADelegateTheWindowStaysOpen) {
  w->showWithData(post());
  settle();
  SupplyAndNeedPaoPaoView *callout = w->popView1();
  // With a delegate set, each of these buttons closes the window. Without one the same callout has
  // to stay, which the pointer comparison checks after every tap.
  for (QWidget *b : QList<QWidget *>{callout->detailButton(), callout->connectButton(), callout->reportButton(),
                                     callout->addressButton(), callout->pictureButtons().first()}) {
    QTest::mouseClick(b, Qt::LeftButton);
    settle();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->popView1(), callout);
  }
}

TEST_F(SupplyPostWindowTest, WithAnIncompleteProfileTheCalloutTakesNoTouch) {
  LoginManager::sharedManager()->setIsOver(false);
  w->setDelegate(&spy);
  w->showWithData(post());
  settle();
  // The report button needs no profile, but the callout takes no touch:
  // what lies under a touch there is the window, which closes.
  QWidget *report = w->popView1()->reportButton();
  const QPoint at = report->mapTo(w.get(), report->rect().center());
  // childAt passes over widgets that are transparent for mouse events, so null means a touch here
  // reaches the window itself. This check matters because the click below is sent directly to the
  // window and would not notice a callout in its way.
  EXPECT_EQ(w->childAt(at), nullptr);
  QTest::mouseClick(w.get(), Qt::LeftButton, {}, at);
  settle();
  EXPECT_TRUE(spy.calls.isEmpty());
  EXPECT_FALSE(w->isVisible());
}


// 在线联系 opens the chat with the post's poster through the home's own
// opener, from a pin's callout as from the list's post window; each tap goes
// through the app window, as the member's does.
TEST_F(SupplyMapTest, OnlineContactOpensThePostersChatFromThePinAndFromTheList) {
  openMapWith(QJsonArray{supplytest::post(1, "10025839")}, 1);
  // The click is given to the native window, and Qt then looks for the widget under the point. A
  // button covered by something else would not get it, whereas a click sent to the widget directly
  // would always arrive.
  auto clickThroughWindow = [&](QWidget *w) {
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->isVisible());
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, w->mapTo(window.get(), w->rect().center()));
    settle();
  };
  // Ends by popping the chat, so the second route starts from the home again. from names the route
  // in a failure message.
  auto expectChat = [&](const char *from) {
    auto *chat = qobject_cast<ChatViewController *>(top());
    ASSERT_NE(chat, nullptr) << from;
    EXPECT_EQ(chat->chatter(), "10025839") << from;
    EXPECT_EQ(chat->title(), "李娜") << from;
    EXPECT_TRUE(hints().isEmpty()) << from;
    hubNav->popViewController(false);
    settle();
  };

  tapPin(0);
  auto *pinCallout = qobject_cast<MapCalloutView *>(home->popView2());
  ASSERT_NE(pinCallout, nullptr);
  auto *pinView = qobject_cast<SupplyAndNeedPaoPaoView *>(pinCallout->contentView());
  ASSERT_NE(pinView, nullptr);
  clickThroughWindow(pinView->connectButton());
  expectChat("the pin's callout");

  chooseOption(3, 1);  // 列表
  ASSERT_TRUE(waitForListReply(2));
  ASSERT_EQ(home->showMapOrTable(), 1);
  SupplyAndDemandTable *list = home->supplyAndDemandTable();
  ASSERT_TRUE(list->isVisible());
  // The row's rectangle is in the coordinates of the scrolled content. Taking off the content
  // offset gives the place in the viewport, which is then mapped to the app window.
  const QRect row = list->rectForRowAtIndexPath(ui::IndexPath{0, 0});
  QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                    list->viewport()->mapTo(window.get(), row.center() - list->contentOffset()));
  settle();
  ShowPushWindow *postWindow = home->showPushWindow();
  ASSERT_TRUE(postWindow->isVisible());
  clickThroughWindow(postWindow->buttonTitled(QStringLiteral("在线联系")));
  // The post window has to be gone by the time the chat shows, or it would lie over the page.
  EXPECT_FALSE(postWindow->isVisible());
  expectChat("the list's post window");
}

}  // namespace
