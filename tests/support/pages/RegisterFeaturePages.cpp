// Linked into every program that builds feature pages (tests and benchmarks):
// features open each other's pages through the page opener, filled in here
// before main as the app fills it in at start-up.
#include "FeaturePages.h"

namespace {
const bool featurePagesRegistered = (registerFeaturePages(), true);
}
