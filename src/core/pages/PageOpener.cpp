#include "PageOpener.h"

#include <QtGlobal>

void pages::reportUnregistered(const char *kind) {
  qWarning("page opener: no page registered for %s", kind);
}
