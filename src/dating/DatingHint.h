#pragma once
// A hint on the application window's root controller, for dating views that
// are no controller themselves.
#include "Application.h"
#include "ViewController.h"
#include "Window.h"

inline void datingShowHint(const QString &text) {
  ui::Window *window = ui::Application::shared().appWindow();
  if (window && window->rootViewController()) window->rootViewController()->showHint(text);
}
