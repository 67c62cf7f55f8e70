#pragma once
// A stand-in that starts with this test's own members instead of the seed
// file: they go to members.json in a fixtures folder the stand-in reads at
// start. Header only: the executables that use it link the stand-in.
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <memory>

#include "Standin.h"

namespace StandinSeed {

// A stand-in on dataDir seeded with members, running; null (with the test
// failed) when the file cannot be written or the stand-in cannot start.
inline std::unique_ptr<Standin> start(const QTemporaryDir &fixtures, const QString &dataDir,
                                      const QJsonArray &members) {
  QFile f(QDir(fixtures.path()).filePath(QStringLiteral("members.json")));
  if (!f.open(QIODevice::WriteOnly)) {
    ADD_FAILURE() << "cannot write " << f.fileName().toStdString();
    return nullptr;
  }
  f.write(QJsonDocument(members).toJson());
  f.close();
  // Only this start reads the folder; later stand-ins get the seed file again.
  const QByteArray saved = qgetenv("STANDIN_FIXTURES");
  qputenv("STANDIN_FIXTURES", QFile::encodeName(fixtures.path()));
  auto standin = std::make_unique<Standin>(dataDir);
  const bool started = standin->start();
  if (saved.isEmpty()) qunsetenv("STANDIN_FIXTURES");
  else qputenv("STANDIN_FIXTURES", saved);
  if (!started) {
    ADD_FAILURE() << "the stand-in did not start";
    return nullptr;
  }
  return standin;
}

}  // namespace StandinSeed
