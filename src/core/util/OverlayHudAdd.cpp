/*
 * Both kinds of HUD start the same way: choose the target widget, ask OverlayHud::showOn for a HUD
 * on it, and return null if none came back. From there showMessag sets no timer, so its HUD stays
 * until someone hides it, while show swaps in an icon and arms its own timer. showError and
 * showSuccess go through show and differ in the icon name alone.
 */
#include "OverlayHudAdd.h"

#include <QLabel>

#include "OverlayHud.h"
#include "Window.h"

namespace {
QWidget *orKeyWindow(QWidget *view) { return view ? view : ui::Window::keyWindow(); }
}  // namespace

ui::OverlayHud *OverlayHudAdd::showMessag(const QString &text, QWidget *view) {
  ui::OverlayHud *hud = ui::OverlayHud::showOn(orKeyWindow(view), true);
  if (!hud) return nullptr;
  hud->setCaption(text);
  hud->setRemoveOnHide(true);
  hud->setDimmed(true);
  return hud;
}

// The HUD pointer is dropped here, so a caller that must hide the HUD itself should use
// showMessag.
void OverlayHudAdd::showWithMessage(const QString &text) { showMessag(text, nullptr); }

void OverlayHudAdd::showWithMessage(const QString &text, QWidget *view) { showMessag(text, view); }

ui::OverlayHud *OverlayHudAdd::show(const QString &text, const QString &icon, QWidget *view) {
  ui::OverlayHud *hud = ui::OverlayHud::showOn(orKeyWindow(view), true);
  if (!hud) return nullptr;
  hud->setCaption(text);
  auto *image = new QLabel;
  image->setPixmap(ui::OverlayHud::bundleImage(icon));
  hud->setIconView(image);
  hud->setMode(ui::OverlayHud::Mode::CustomView);
  hud->setRemoveOnHide(true);
  hud->hideAfter(0.7, true);
  return hud;
}

ui::OverlayHud *OverlayHudAdd::showError(const QString &text, QWidget *view) {
  return show(text, QStringLiteral("error.png"), view);
}

ui::OverlayHud *OverlayHudAdd::showSuccess(const QString &text, QWidget *view) {
  return show(text, QStringLiteral("success.png"), view);
}
