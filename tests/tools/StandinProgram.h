#pragma once
// The stand-in program in a process of its own, on free ports and a data
// folder of the test's, for what only another process shows: a descriptor
// limit of its own, a host stopped with SIGSTOP or killed. Header only.
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <chrono>
#include <functional>
#include <thread>

#include "BuiltProgram.h"

class StandinProgram {
 public:
  ~StandinProgram() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.kill();  // also when stopped
    process_.waitForFinished(30000);
  }

  // Starts it on dataDir, its output going to logFile; `limit` runs in the
  // child before the program (a descriptor limit). False when it did not
  // say its ports within a minute.
  bool start(const QString &dataDir, const QString &logFile, std::function<void()> limit = {}) {
    process_.setStandardOutputFile(logFile);
    process_.setStandardErrorFile(logFile);
    if (limit) process_.setChildProcessModifier(limit);
    process_.start(builtProgram(STANDIN_PATH), {"--data", dataDir, "--http-port", "0", "--ws-port", "0"});
    if (!process_.waitForStarted(30000)) return false;
    static const QRegularExpression started(
        QStringLiteral("http://127\\.0\\.0\\.1:(\\d+)/\\s+ws://127\\.0\\.0\\.1:(\\d+)/"));
    QRegularExpressionMatch ports;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!ports.hasMatch() && std::chrono::steady_clock::now() < until && process_.state() == QProcess::Running) {
      QFile f(logFile);
      if (f.open(QIODevice::ReadOnly)) ports = started.match(QString::fromUtf8(f.readAll()));
      if (!ports.hasMatch()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!ports.hasMatch()) return false;
    httpPort_ = quint16(ports.captured(1).toUInt());
    wsPort_ = quint16(ports.captured(2).toUInt());
    return true;
  }
  // Ends it as a person's Ctrl-C does; true once it has ended.
  [[nodiscard]] bool stop() {
    process_.terminate();
    return process_.waitForFinished(30000);
  }

  // Ends it at once, as a crash or the system would (SIGKILL); true once it
  // has ended. It may be started again on its folder.
  [[nodiscard]] bool kill() {
    process_.kill();
    return process_.waitForFinished(30000);
  }

  qint64 pid() const { return process_.processId(); }
  quint16 httpPort() const { return httpPort_; }
  quint16 wsPort() const { return wsPort_; }

 private:
  QProcess process_;
  quint16 httpPort_ = 0, wsPort_ = 0;
};
