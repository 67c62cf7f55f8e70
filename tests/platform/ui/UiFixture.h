#pragma once
// A phone window on screen with a plain root controller, the virtual clock
// installed, and helpers to click where the member would.
#include <gtest/gtest.h>
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "Application.h"
#include "Clock.h"
#include "Screen.h"
#include "ViewController.h"
#include "Window.h"

class UiFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    clock = std::make_shared<VirtualClock>(1000.0);
    Clock::install(clock);
    ui::Screen::reset();
    window = std::make_unique<ui::Window>();
    root = new ui::ViewController;
    window->setRootViewController(root);
    window->makeKeyAndVisible();
  }
  void TearDown() override {
    window.reset();
    flushDeletes();
    ui::Application::shared().setDelegate(nullptr);
    ui::Screen::reset();
    Clock::install(nullptr);
  }
  static void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

  // Clicks through the window system at a window point, so the widget that
  // Qt finds there gets the click (not a widget chosen by the test).
  void clickWindowAt(QPoint pos) {
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, pos);
  }

  std::shared_ptr<VirtualClock> clock;
  std::unique_ptr<ui::Window> window;
  ui::ViewController *root = nullptr;
};
