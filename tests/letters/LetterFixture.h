/*
 * Gives letter tests a window with the letters home on top and a host whose answers each test
 * scripts. Setup fixes the virtual clock and the member, points both hosts at the test host, then
 * loads the home and discards its first request. Tests open an editor, fill it through the calls
 * its rows make, and read back requests, hints and alerts. Two kinds of time meet here: the
 * virtual clock moves only when told and drives hints and delays, while waits for the network run
 * in real time. Screens belong to the navigation stack, so the fixture holds the editor weakly.
 */
#pragma once
// The letter editor on the discover tab of a real window, offscreen, above
// the letters home (the second screen, where a send returns), with a
// signed-in member and a scripted API and image host.
#include <gtest/gtest.h>
#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QNetworkReply>
#include <QTest>
#include <memory>

#include "AlertController.h"
#include "AlertView.h"
#include "ApiHttpClient.h"
#include "EditLetterViewController.h"
#include "HostConfig.h"
#include "LettersViewController.h"
#include "LoginManager.h"
#include "MediaInfo.h"
#include "NavigationController.h"
#include "OperationQueue.h"
#include "OverlayHud.h"
#include "Preferences.h"
#include "SessionStore.h"
#include "SessionTestState.h"
#include "ShownAlerts.h"
#include "StatusHud.h"
#include "TabBarController.h"
#include "TestHost.h"
#include "TestSupport.h"
#include "Value.h"
#include "WebRequest.h"
#include "Window.h"

namespace lettertest {
// 2025-12-14 08:00 UTC.
constexpr double kStart = 1765699200.0;
inline const QString kActionPath = QStringLiteral("/api/ViewData/c_CorrespondenceAction");
// The double slash comes from joining an image host that ends in "img/" with a path that begins
// with a slash. requestsTo compares paths exactly, so it has to stay.
inline const QString kUploadPath = QStringLiteral("/img//home/Upload");

inline std::string json(const QJsonObject &o) { return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString(); }

// Types text as key presses carrying it (QTest's key clicks take ASCII only).
inline void typeText(QWidget *input, const QString &text) {
  for (int i = 0; i < text.size(); ++i) {
    // A character outside the basic plane is two UTF-16 units and goes in one key press: for 😀 n
    // is 2 and the loop skips its second half. A high surrogate at the very end is sent alone.
    const int n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    const QString piece = text.mid(i, n);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, piece);
    QApplication::sendEvent(input, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, piece);
    QApplication::sendEvent(input, &release);
    i += n - 1;
  }
}

inline QImage picture(int hue, int w = 40, int h = 30) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(QColor::fromHsv(hue, 200, 200));
  return img;
}
}  // namespace lettertest

class LetterFixture : public ::testing::Test {
 public:
  void SetUp() override {
    clock = SessionTestState::begin(lettertest::kStart);
    SessionStore::setUserInfoRecord({{"cruID", "100231"}, {"sName", "张伟"}});
    LoginManager::sharedManager()->setIsOver(true);
    // Both hosts are set before the home is pushed, as loading it already sends a request.
    HostConfig::setApiHost(host.baseUrl());
    HostConfig::setImageHost(host.url("img/"));
    window = std::make_unique<ui::Window>();
    tabs = new ui::TabBarController;
    nav = new ui::NavigationController(new ui::ViewController);
    tabs->setViewControllers({new ui::ViewController, nav});
    tabs->setSelectedIndex(1);
    window->setRootViewController(tabs);
    window->makeKeyAndVisible();
    window->activateWindow();
    QApplication::setActiveWindow(window.get());
    home = new LettersViewController;
    nav->pushViewController(home, false);
    // The home asks once for unread letters; tests count their own requests.
    home->loadViewIfNeeded();
    // The count is checked along with idleness, because the network is also idle before the first
    // request has left.
    ASSERT_TRUE(TestSupport::waitUntil([&] {
      pump();
      return host.requestCount() > 0 && networkIdle();
    })) << "the home's ask for unread letters answered";
    pump();
    // From here on waitFor and requestsTo count only what the test itself causes.
    host.clearRequests();
  }

  void TearDown() override {
    // Alerts and hints are closed while their window still exists. Then the window goes, and
    // deferred deletions run so that no screen outlives the test. Preferences and the session are
    // cleared last, when nothing is left to write to them.
    for (ui::AlertController *a : ui::AlertController::visibleAlertControllers()) a->dismissViewController(false);
    closeAlerts();
    ui::StatusHud::hideStatus();
    ui::OverlayHud::dismiss();
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Preferences::standard().clear();
    SessionTestState::end();
  }

  // A new letter to 李娜, pushed and shown.
  EditLetterViewController *openNewLetter(const QString &cruid = QStringLiteral("1002417"),
                                          const QString &tel = QStringLiteral("13912345672")) {
    editor = new EditLetterViewController;
    editor->setType(1);
    editor->setReceverName(QStringLiteral("李娜"));
    editor->setReceverTel(tel);
    editor->setCruid(cruid);
    nav->pushViewController(editor, false);
    editor->loadViewIfNeeded();
    settle();
    return editor;
  }

  // A draft reopened from the box with its stored picture paths.
  EditLetterViewController *openDraft(const QStringList &paths) {
    editor = new EditLetterViewController;
    // Type 0 with an id marks a stored draft, where openNewLetter uses type 1 and no id.
    editor->setType(0);
    editor->setReceverName(QStringLiteral("李娜"));
    editor->setReceverTel(QStringLiteral("13912345672"));
    editor->setCruid(QStringLiteral("1002417"));
    editor->setID(QStringLiteral("77"));
    // One inner list for each section of the form: addressee; kind, title, address and greeting;
    // body and comma-joined picture paths; blessing, signature and date. The null blessing is how
    // an unset field arrives.
    editor->setInputMessageArr({QVariantList{"李娜", "13912345672"},
                                QVariantList{"友情", "旧事", "老同学", "你好！"},
                                QVariantList{"草稿正文", paths.join(',')},
                                QVariantList{Value::null(), "小张", "2025-12-01"}});
    nav->pushViewController(editor, false);
    editor->loadViewIfNeeded();
    settle();
    return editor;
  }

  // Fills every field as the rows report them when editing ends.
  void fillValid() {
    // Reports straight to the controller without cells or key presses, so no row has to be on
    // screen. The body has a call of its own, as its row is a text view. The blessing at {3, 0} is
    // not touched.
    editor->inputMessageDidEditEndWithString(QStringLiteral("问候"), {1, 1});
    editor->inputMessageDidEditEndWithString(QStringLiteral("尊敬的李老师"), {1, 2});
    editor->inputMessageDidEditEndWithString(QStringLiteral("您好！"), {1, 3});
    editor->textviewDidEndEditingWithString(QStringLiteral("见字如面。"), {2, 0});
    editor->inputMessageDidEditEndWithString(QStringLiteral("学生"), {3, 1});
  }

  // Needs an open editor. The settling second lets the viewer close before the test goes on.
  void addPictures(const QList<QImage> &pictures) {
    QVariantList infos;
    for (const QImage &p : pictures) infos << MediaInfo::infoForCameraImage(p);
    editor->didFinishSelectedImages(infos);
    ASSERT_NE(editor->pictureViewer(), nullptr);
    editor->pictureViewer()->yesButtonPressed();
    settle();
  }

  QList<TestHost::Request> requestsTo(const QString &path) const {
    QList<TestHost::Request> out;
    for (const TestHost::Request &r : host.requests())
      if (r.path == path) out << r;
    return out;
  }

  QStringList hints() const {
    QStringList out;
    // A hint that is fading or hidden can still be in the window, so only visible ones count.
    for (ui::OverlayHud *h : ui::OverlayHud::hudsIn(window.get()))
      if (h->isVisible()) out << h->caption();
    return out;
  }

  static QStringList alertButtons() {
    QStringList out;
    for (ui::AlertView *a : ui::AlertView::visibleAlerts())
      for (int i = 0; i < a->numberOfButtons(); ++i) out << a->buttonTitleAtIndex(i);
    return out;
  }

  // Closes the alerts showing without choosing any of their buttons.
  static void closeAlerts() {
    for (ui::AlertView *a : ui::AlertView::visibleAlerts()) a->dismissWithClickedButtonIndex(-1, false);
  }

  // Taps the first alert that has such a button; false means none had it, which callers assert on.
  static bool tapAlert(const QString &title) {
    for (ui::AlertView *a : ui::AlertView::visibleAlerts())
      if (a->tapButton(title)) return true;
    return false;
  }

  // Lets queued work run without moving the clock (hints last 2 seconds of it).
  static void pump() {
    QCoreApplication::processEvents();
    // processEvents does not deliver deleteLater requests made at this loop level, so they are
    // sent explicitly; otherwise popped screens would linger.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  void settle() {
    // One virtual second outlasts the screen transitions yet is short of the 2 seconds a hint
    // stays.
    clock->advance(1);
    pump();
  }
  static bool networkIdle() {
    // Requests travel by two ways, the API client's queue and the web request manager's replies,
    // and both have to be done.
    if (ApiHttpClient::sharedClient()->operationQueue()->operationCount() > 0) return false;
    for (QNetworkReply *r : WebRequest::sharedManager()->findChildren<QNetworkReply *>())
      if (!r->isFinished()) return false;
    return true;
  }
  // Waits (bounded, real time) until n requests reached `path` and every reply was handled.
  [[nodiscard]] bool waitFor(const QString &path, int n) {
    // n counts all requests to the path since the last clearRequests, not new ones. To wait for a
    // second request, ask for 2.
    if (!TestSupport::waitUntil([&] {
          pump();
          return requestsTo(path).size() >= n;
        }, 10000))
      return false;
    // A request that reached the host is not yet answered, so a second wait covers the reply, and
    // the last pump runs what its handler queued.
    const bool idle = TestSupport::waitUntil([] {
      pump();
      return networkIdle();
    });
    pump();
    return idle;
  }

  std::shared_ptr<VirtualClock> clock;
  TestHost host;
  std::unique_ptr<ui::Window> window;
  ui::TabBarController *tabs = nullptr;
  ui::NavigationController *nav = nullptr;
  LettersViewController *home = nullptr;
  // Null once the editor is popped and deleted.
  QPointer<EditLetterViewController> editor;
};
