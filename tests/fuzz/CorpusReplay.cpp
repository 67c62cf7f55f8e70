// Without libFuzzer each target is a plain test: it replays every input of
// its seed corpus (the starting points and the inputs that once found a
// fault), so a fault that comes back fails the suite in seconds.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdint>

#include "TestSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

TEST(FuzzCorpus, EveryCorpusInputRunsCleanly) {
  const QDir corpus(TestSupport::sourceRoot() + QStringLiteral("/" FUZZ_CORPUS_DIR));
  const QFileInfoList files = corpus.entryInfoList(QDir::Files, QDir::Name);
  ASSERT_FALSE(files.isEmpty()) << "no corpus in " << corpus.path().toStdString();
  for (const QFileInfo &file : files) {
    SCOPED_TRACE(file.fileName().toStdString());
    QFile f(file.filePath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size())), 0);
  }
  // The empty input too.
  EXPECT_EQ(LLVMFuzzerTestOneInput(nullptr, 0), 0);
}
