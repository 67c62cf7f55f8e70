#pragma once
// Plain console lines without levels. Never pass secrets here.
#include <QString>
namespace Log {
void line(const QString &text);
}
