#pragma once
// The web engine must be prepared before the application object exists;
// including this header does it during static initialisation.
#include "WebView.h"

inline const bool kWebReady = (ui::WebView::prepareEnvironment(), true);
