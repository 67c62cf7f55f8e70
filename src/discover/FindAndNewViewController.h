#pragma once
// The discover hub, root of tab 2. It starts the session the first time it
// is shown (silent sign-in from a saved login) and moves the app between the
// logged-in and logged-out states, the forced log-off included; its page is
// the rotating menu to other subsystems' screens. It also carries the
// member's position report.
#include <QString>
#include <memory>

#include "BaseRootViewController.h"
#include "CircleVobViewDelegate.h"
#include "ImChatListener.h"

class CircleVobView;
class LocationReporter;
class QLabel;

class FindAndNewViewController : public BaseRootViewController,
                                 public ImChatListener,
                                 public CircleVobViewDelegate {
  Q_OBJECT
 public:
  // Immediate sign-out retries of one forced log-off; after them the app
  // goes to the logged-off state anyway (the messaging side is down already).
  static constexpr int kMaxSignOutRetries = 3;
  static constexpr double kForcedLogOffPollSeconds = 0.5;
  static constexpr int kHubTab = 2;
  // Tags that ButtonPressed understands.
  enum ButtonTag : long long {
    kRealNamePostsTag = 10086,
    kMyCirclesTag = 10087,
    kBusinessCardTag = 10088,
    kManageCreditTag = 10089,
    kPeopleNearbyTag = 10090,
    kFaceSearchTag = 10091,
    kCreditQueryTag = 10092,
    kCreditLifeTag = 10093,
    kHelpOthersTag = 10094,
  };

  explicit FindAndNewViewController(QObject *parent = nullptr);
  ~FindAndNewViewController() override;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  // The session start; runs once per instance.
  void lllllll();
  void userDidLoginSeccessed();
  void failLogin();
  void userDidLogOff();

  // The account signed in on another device.
  void onLoggedInElsewhere() override;
  // The host ended the member's session (LoginManager's "sessionEnded"):
  // logged off as on another device's sign-in, in the words for it.
  void onSessionEnded();

  void otherButtonPressedWithTitle(const QString &title) override;
  void centerButtonPressed(QAbstractButton *button) override;
  void zoneButtonPressed();
  void setUserEnable(bool enable);

  // The logged-in state without the tab bar, the listener, the hint or the
  // login-screen flag; nothing calls it.
  void userDidLogin();
  // Nothing calls it; it does nothing.
  void barButtonItemPressed();
  // Opens a screen by the sender's "tag"; no view is wired to it.
  void ButtonPressed(QAbstractButton *sender);

  // Letter box with the new-letter mark, then the pen-pal page at once.
  void goTOLetters_F();
  // Letter box with the new-letter mark.
  void goToLetters();

  // The position report of this instance.
  void updateLocationWithType(const QString &type);
  int updateLocationTimes() const;

  int times() const { return times_; }
  CircleVobView *circle() const { return circle_; }
  QLabel *i() const { return i_; }
  QLabel *i1() const { return i1_; }
  QLabel *i2() const { return i2_; }
  // A saved login: "lastCount" username of 8+ characters and an 11-character "tempPhone".
  static bool hasSavedLogin();

 private:
  void enterLoggedInState();
  void useLightStatusBar();
  void reportLoginPosition();
  void bindPushAlias();
  // Off to the login screen, which comes up filled in under the alert `words`.
  void forcedLogOff(const QString &words, int signOutRetries);
  void finishForcedLogOff(const QString &words);
  void loadProvinces();
  void buildPage();
  void viewDidLayoutSubviews() override;
  void placeBanners(double slide, double shown);
  double ratio();
  QRect designFrame(double x, double y, double w, double h);
  void openLetters(bool thenPenPals);
  void pushScreen(ui::ViewController *vc, bool animated = true);
  void backToHub();
  void gateOnHubTab(bool leaveCurrentPage);
  void openPeopleNearby();
  ui::ViewController *hubTabController() const;
  void presentLoginScreen(std::function<void()> completion = {});

  int times_ = 0;
  std::shared_ptr<LocationReporter> reporter_;
  CircleVobView *circle_ = nullptr;
  QLabel *i_ = nullptr;
  QLabel *i1_ = nullptr;
  QLabel *i2_ = nullptr;
  QLabel *background_ = nullptr;
  bool bannersSliding_ = false;
  bool bannersShown_ = false;
  bool forcedLogOffPending_ = false;
};
