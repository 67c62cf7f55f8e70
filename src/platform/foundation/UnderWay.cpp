#include "UnderWay.h"

#include <QStringList>
#include <atomic>

namespace UnderWay {
namespace {

std::atomic<int> counts[kKinds];
// All kinds in one: a thread that begins one kind and then ends another is
// never seen between the two.
std::atomic<int> all{0};

const char *nameOf(int kind) {
  static const char *const names[kKinds] = {"Http", "Messaging", "Picture", "Web", "Work"};
  return names[kind];
}

}  // namespace

void begin(Kind kind, int n) {
  all.fetch_add(n, std::memory_order_relaxed);
  counts[int(kind)].fetch_add(n, std::memory_order_relaxed);
}

void end(Kind kind, int n) {
  counts[int(kind)].fetch_sub(n, std::memory_order_release);
  all.fetch_sub(n, std::memory_order_release);
}

int count(Kind kind) { return counts[int(kind)].load(std::memory_order_acquire); }

int total() { return all.load(std::memory_order_acquire); }

QString describe() {
  QStringList parts;
  for (int k = 0; k < kKinds; ++k)
    if (const int n = counts[k].load(std::memory_order_acquire)) parts << QStringLiteral("%1 %2").arg(QLatin1String(nameOf(k))).arg(n);
  return parts.join(QStringLiteral(", "));
}

}  // namespace UnderWay
