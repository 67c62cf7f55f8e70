#pragma once
// The discover hub, root of tab 2. It starts the session the first time it
// is shown (silent sign-in from a saved login) and moves the app between the
// logged-in and logged-out states; it also offers the two letter entries of
// push routing.
#include "BaseRootViewController.h"

class FindAndNewViewController : public BaseRootViewController {
  Q_OBJECT
 public:
  explicit FindAndNewViewController(QObject *parent = nullptr);

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  // The session start; runs once per instance.
  void lllllll();
  void userDidLoginSeccessed();
  void failLogin();
  void userDidLogOff();

  // Letter box with the new-letter mark, then the pen-pal page at once.
  void goTOLetters_F();
  // Letter box with the new-letter mark.
  void goToLetters();

  int times() const { return times_; }
  // A saved login: "lastCount" username of 8+ characters and an 11-character "tempPhone".
  static bool hasSavedLogin();

 private:
  void openLetters(bool thenPenPals);
  void backToHub();
  void presentLoginScreen();
  int times_ = 0;
};
