// The one file of the test support that names this clone's source folder: the
// others compile the same in every clone and come from the compiler cache.
#include "TestSupport.h"

QString TestSupport::sourceRoot() { return QString::fromUtf8(APP_SOURCE_ROOT); }
