#pragma once
// A phone window on screen with a plain root controller and the virtual
// clock installed, plus clicks where the member would. Header only: the
// test executables that use it link the UI layer themselves.
#include <gtest/gtest.h>
#include <QApplication>
#include <QSizeF>
#include <QTest>
#include <memory>

#include "Application.h"
#include "Clock.h"
#include "Screen.h"
#include "ViewController.h"
#include "Window.h"

class WindowFixture : public ::testing::Test {
 protected:
  explicit WindowFixture(double clockStart = 1000.0,
                         QSizeF screen = {ui::Screen::kDefaultWidth, ui::Screen::kDefaultHeight})
      : clockStart_(clockStart), screen_(screen) {}

  void SetUp() override {
    clock = std::make_shared<VirtualClock>(clockStart_);
    Clock::install(clock);
    ui::Screen::reset();
    ui::Screen::setSize(screen_);
    makeWindow();
  }
  void TearDown() override {
    window.reset();
    flushDeletes();
    ui::Application::shared().setDelegate(nullptr);
    ui::Screen::reset();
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
  static void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

  // Clicks through the window system at a window point, so the widget that
  // Qt finds there gets the click (not a widget chosen by the test).
  void clickWindowAt(QPoint pos) { QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, pos); }
  // Clicks the centre of a widget as the member would, through the window.
  void clickOn(QWidget *w) { clickWindowAt(w->mapTo(window.get(), w->rect().center())); }

  std::shared_ptr<VirtualClock> clock;
  std::unique_ptr<ui::Window> window;
  ui::ViewController *root = nullptr;

 private:
  double clockStart_;
  QSizeF screen_;
};
