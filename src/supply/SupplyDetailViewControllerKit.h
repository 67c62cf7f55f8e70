#pragma once
// What the supply detail page's files share: each lays its parts out from the
// page's own size (ui::Screen::scaledFor of its width).

#include "Screen.h"
#include "SupplyViewKit.h"
