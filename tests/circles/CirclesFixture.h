#pragma once
// Circle pages over the hub's tab of a real window (HubPageFixture.h).
#include "HubPageFixture.h"

namespace circlestest = hubpagetest;
using CirclesFixture = HubPageFixture;
