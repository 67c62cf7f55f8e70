#pragma once
// Splits one fuzz input into the pieces a target needs: the first bytes pick
// numbers, the rest is cut at a separator byte into texts.
#include <QByteArray>
#include <QList>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

class FuzzInput {
 public:
  FuzzInput(const uint8_t *data, size_t size) : bytes_(reinterpret_cast<const char *>(data), qsizetype(size)) {}

  // The next byte (0 when used up).
  uint8_t byte() { return at_ < bytes_.size() ? uint8_t(bytes_.at(at_++)) : 0; }
  // What is left, cut into at most `parts` pieces at each 0x00 byte; the last
  // piece keeps any further separators.
  QList<QByteArray> pieces(int parts) {
    QList<QByteArray> out;
    QByteArray rest = bytes_.mid(at_);
    at_ = bytes_.size();
    while (out.size() + 1 < parts) {
      const qsizetype cut = rest.indexOf('\0');
      if (cut < 0) break;
      out.append(rest.left(cut));
      rest = rest.mid(cut + 1);
    }
    out.append(rest);
    while (out.size() < parts) out.append(QByteArray());
    return out;
  }

 private:
  QByteArray bytes_;
  qsizetype at_ = 0;
};

// A finding: aborts, so libFuzzer keeps the input and the replay test fails.
#define FUZZ_CHECK(condition)                                                      \
  do {                                                                             \
    if (!(condition)) {                                                            \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      abort();                                                                     \
    }                                                                              \
  } while (0)
