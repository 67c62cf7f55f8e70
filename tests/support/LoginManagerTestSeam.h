#pragma once
// Drops the one LoginManager so the next sharedManager() starts from the
// stored state again, as a new process would. Header only: the app has no
// way to drop it.
#include "LoginManager.h"

struct LoginManagerTestSeam {
  static void reset() {
    delete LoginManager::instance_;
    LoginManager::instance_ = nullptr;
  }
};
