// The one file that names this clone's fixture folder: the other files of the
// stand-in compile the same in every clone and come from the compiler cache.
#include "SeedData.h"

QString SeedData::sourceFixtureDir() { return QString::fromUtf8(STANDIN_FIXTURE_DIR); }
