/*
 * Lets a completed member through and offers everyone else the way to profile completion.
 */
#include "ProfileCompletionGate.h"

#include <QPointer>

#include "LoginManager.h"
#include "PageOpener.h"
#include "Preferences.h"
#include "UIAlertControllerShow.h"
#include "Value.h"
#include "ViewController.h"

bool ProfileCompletionGate::check(ui::ViewController *presenter) {
  if (LoginManager::sharedManager()->isOver()) return true;
  // The alert can outlast the presenter; the QPointer then turns null and openProfileCompletion
  // returns without doing anything.
  QPointer<ui::ViewController> target(presenter);
  UIAlertControllerShow::showWithMessage(
      QString::fromUtf8(kMessage), presenter, [target] { openProfileCompletion(target.data()); }, [] {});
  return false;
}

void ProfileCompletionGate::openProfileCompletion(ui::ViewController *presenter) {
  if (!presenter) return;
  const QString number = Value::str(Preferences::standard().objectForKey(QStringLiteral("tempPhone")));
  // Null when no maker is registered for this page, which pages::make has already logged.
  ui::ViewController *screen = pages::make(pages::ProfileCompletion{.phone = number});
  if (!screen) return;
  presenter->presentViewController(screen, true);
  // Refused (the presenter already shows something): do not leak the screen.
  if (!screen->presentingViewController()) delete screen;
}
