#pragma once
// The UI tests' phone window: the shared window fixture under the name these
// tests use.
#include <QPushButton>

#include "WindowFixture.h"

using UiFixture = WindowFixture;
