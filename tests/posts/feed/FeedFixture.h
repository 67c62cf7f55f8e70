#pragma once
// Feed screens over the hub's tab of a real window (HubPageFixture.h).
#include "HubPageFixture.h"

namespace feedtest = hubpagetest;
using FeedFixture = HubPageFixture;
