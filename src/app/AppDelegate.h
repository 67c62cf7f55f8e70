#pragma once
// The application delegate: starts the SDKs, builds the five-tab frame,
// routes the push that launched the app, answers the tab rules and forwards
// the life-cycle events and the push token.
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QVariantMap>
#include <functional>

#include "AppDelegateAccess.h"
#include "Application.h"
#include "ImChatListener.h"
#include "MapEngineListener.h"
#include "NavigationController.h"
#include "TabBarController.h"
#include "TabBarItem.h"
#include "Window.h"

class ApiRequestHandle;
class MapEngine;

class AppDelegate : public QObject,
                    public ui::ApplicationDelegate,
                    public ui::TabBarControllerDelegate,
                    public ImChatListener,
                    public MapEngineListener,
                    public AppDelegateAccess {
  Q_OBJECT
 public:
  using FetchCompletion = std::function<void(int result)>;
  static constexpr double kLaunchHoldSeconds = 1.0;
  // Push types badge, sound and alert.
  static constexpr int kPushTypes = 7;
  // The smallest window: the size the pages are laid out for.
  static constexpr QSize kMinimumWindowSize{320, 480};

  explicit AppDelegate(QObject *parent = nullptr);
  ~AppDelegate() override;

  // What holds the launch screen; by default it blocks the main thread for
  // one second. Tests and benchmarks replace it.
  void setLaunchHold(std::function<void()> hold) { launchHold_ = std::move(hold); }

  // The launch steps; answers true.
  bool applicationDidFinishLaunchingWithOptions(const QVariantMap &launchOptions);
  void registerRemoteNotification();
  // Tells the member once about the stores set aside as damaged.
  void showDamagedStores();
  // Routes a launch payload: "m" opens a chat, anything else the hub.
  void getNOtificationWithInfo(const QVariantMap &payload);

  // The app's state (its window shown or not, ui::Application) carried into
  // the phone's life-cycle calls: a step down resigns active, then enters the
  // background; a step up enters the foreground, then becomes active.
  void applicationStateDidChange(ui::Application::State was, ui::Application::State now) override;
  void applicationWillResignActive();
  void applicationDidEnterBackground();
  void applicationWillEnterForeground();
  void applicationDidBecomeActive();
  void applicationWillTerminate();
  void applicationDidRegisterForRemoteNotificationsWithDeviceToken(const QByteArray &token);
  void applicationDidFailToRegisterForRemoteNotificationsWithError(const QString &errorDescription);
  // A push while running is only reported; completion gets 0 (new data).
  void applicationDidReceiveRemoteNotification(const QVariantMap &payload, const FetchCompletion &completion);

  // Backend set-up (step 8 of the launch).
  void backendApplication(const QVariantMap &launchOptions);
  // The member profiles of the signed-in messaging account (nothing calls these yet).
  void initBackendProfiles();
  void clearBackendProfiles();

  // ui::TabBarControllerDelegate: the tab rules.
  bool shouldSelectViewController(ui::TabBarController *tab, ui::ViewController *vc) override;
  // ImChatListener
  void onReconnecting() override {}
  void onReconnected() override;
  // MapEngineListener
  void onNetworkState(int code) override;

  // ui::ApplicationDelegate and AppDelegateAccess
  ui::Window *window() const override { return window_; }
  void setWindow(ui::Window *w) { window_ = w; }
  ui::TabBarController *tabBarVC() const override { return tabBarVC_; }
  void setTabBarVC(ui::TabBarController *t) { tabBarVC_ = t; }
  ui::TabBarItem *newsItem() const override { return newsItem_; }
  void setNewsItem(ui::TabBarItem *item) { newsItem_ = item; }
  ui::TabBarItem *personItem() const override { return personItem_; }
  void setPersonItem(ui::TabBarItem *item) { personItem_ = item; }

  ui::NavigationController *news() const { return news_; }
  ui::NavigationController *person() const { return person_; }
  ui::NavigationController *find() const { return find_; }
  ui::NavigationController *supply() const { return supply_; }
  ui::NavigationController *my() const { return my_; }
  MapEngine *mapEngine() const { return mapEngine_; }
  // The delegate's request handle, created on first read.
  ApiRequestHandle *HTTPRequest();

  // Tab indexes of the frame.
  enum Tab { NewsTab = 0, PersonTab = 1, FindTab = 2, SupplyTab = 3, MyTab = 4 };

  // Texts usable as a conversation id from a push payload; empty otherwise.
  static QString chatterIdFromPayload(const QVariantMap &payload);

 private:
  ui::Window *makeWindow();
  // Shows the launch picture in the app's window and waits for it to be drawn.
  void showLaunchScreen();
  void buildTabFrame();

  std::function<void()> launchHold_;
  MapEngine *mapEngine_ = nullptr;
  ApiRequestHandle *httpRequest_ = nullptr;
  QPointer<ui::Window> window_;
  QPointer<QWidget> launchScreen_;
  QPointer<ui::TabBarController> tabBarVC_;
  QPointer<ui::NavigationController> news_, person_, find_, supply_, my_;
  QPointer<ui::TabBarItem> newsItem_, personItem_;
};
