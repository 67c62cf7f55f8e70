// Writes the pinyin initial tables' source: hanzi_table_gen OUT.cpp
// (src/contacts/model/HanziInitialTable.cpp).
#include "HanziTableGen.h"
#include <cstdio>
#include <exception>

// Builds the whole text in memory before opening the output, so an exception from source() leaves
// an existing file untouched. The close is checked too, because buffered data may fail to reach
// the disk only then.
int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUT.cpp\n", argv[0]);
    return 2;
  }
  try {
    const std::string text = HanziTableGen::source();
    FILE *f = std::fopen(argv[1], "wb");
    if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fclose(f) != 0) {
      std::fprintf(stderr, "cannot write %s\n", argv[1]);
      return 1;
    }
  } catch (const std::exception &e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
