#pragma once
// A phone window on screen with a plain page, the virtual clock installed,
// the app's pictures reachable from the source tree, and helpers to click
// where the member would and to read the hints on a window.
#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <memory>

#include "Application.h"
#include "Clock.h"
#include "ImageNamed.h"
#include "OverlayHud.h"
#include "Screen.h"
#include "ViewController.h"
#include "Window.h"

class PopupFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The pictures are looked up by name; tests see the source tree's copies.
    const QString images = QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/../../../resources/images");
    QDir::setSearchPaths(QStringLiteral("images"), {QDir::cleanPath(images)});
    ui::Image::clearCache();
    clock = std::make_shared<VirtualClock>(1000.0);
    Clock::install(clock);
    ui::Screen::reset();
    ui::Screen::setSize({320, 568});
    makeWindow();
  }
  void TearDown() override {
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ui::Application::shared().setDelegate(nullptr);
    ui::Screen::reset();
    ui::Image::clearCache();
    Clock::install(nullptr);
  }
  // A new window at the current screen size (after Screen::setSize).
  void makeWindow() {
    window.reset();
    window = std::make_unique<ui::Window>();
    root = new ui::ViewController;
    window->setRootViewController(root);
    window->makeKeyAndVisible();
  }
  void clickWindowAt(QPoint pos) { QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, pos); }
  // Clicks the centre of a widget as the member would, through the window.
  void clickOn(QWidget *w) { clickWindowAt(w->mapTo(window.get(), w->rect().center())); }
  static QStringList hintsOn(QWidget *view) {
    QStringList out;
    for (ui::OverlayHud *hud : ui::OverlayHud::hudsIn(view))
      if (hud->isShowing()) out << hud->caption();
    return out;
  }
  static QRect frameOf(QWidget *w) { return w->QWidget::geometry(); }

  std::shared_ptr<VirtualClock> clock;
  std::unique_ptr<ui::Window> window;
  ui::ViewController *root = nullptr;
};
