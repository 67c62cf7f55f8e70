/*
 * Keeps one process-wide pointer to the registered delegate, which that delegate's destructor
 * resets to null.
 */
#include "AppDelegateAccess.h"

namespace {
AppDelegateAccess *g_current = nullptr;
}

AppDelegateAccess::~AppDelegateAccess() {
  if (g_current == this) g_current = nullptr;
}

AppDelegateAccess *AppDelegateAccess::current() { return g_current; }

void AppDelegateAccess::setCurrent(AppDelegateAccess *delegate) { g_current = delegate; }
