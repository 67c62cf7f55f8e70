#pragma once
// The screen measures the supply detail page's parts share.

#include "Screen.h"
#include "SupplyViewKit.h"

namespace supplydetail {
inline double W() { return ui::Screen::width(); }
inline double H() { return ui::Screen::height(); }
inline double u() { return SupplyViewKit::u(); }
}  // namespace supplydetail
