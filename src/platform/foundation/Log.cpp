/*
 * Writes text as UTF-8 to standard error, adding the newline itself.
 */
#include "Log.h"
#include <cstdio>
namespace Log {
void line(const QString &text) {
  const QByteArray b = text.toUtf8();
  std::fprintf(stderr, "%s\n", b.constData());
}
}  // namespace Log
