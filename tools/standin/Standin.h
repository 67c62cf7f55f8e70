#pragma once
// The local stand-in hosts in one object: the API, image, dating and download
// hosts over HTTP and the messaging host over WebSocket, all on 127.0.0.1.
// Routes are added per feature file (Routes.h); state lives in the data folder.
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "StandinHttp.h"

class StandinStore;
class ImAccountBook;
class ImHub;

class Standin : public QObject {
 public:
  explicit Standin(const QString &dataDir, QObject *parent = nullptr);
  ~Standin() override;

  // Port 0 picks a free port. False when either port cannot be bound.
  bool start(quint16 httpPort = 0, quint16 wsPort = 0);
  void stop();
  bool isRunning() const { return running_; }
  quint16 httpPort() const { return httpPort_; }
  quint16 wsPort() const;

  // Deadlines and bounds of the hosts' connections, taken at start().
  StandinLimits &connectionLimits() { return limits_; }

  StandinHttp &http() { return *http_; }
  StandinStore &store() { return *store_; }
  ImAccountBook &accounts() { return *accounts_; }
  ImHub &hub() { return *hub_; }

  // Runs fn on the Qt thread; HTTP handlers run on worker threads.
  void postToMain(std::function<void()> fn);

  // Path prefixes of the hosts, taken from the build settings.
  static std::string apiPrefix();
  static std::string imagePrefix();
  static std::string datingPrefix();
  static std::string downloadPrefix();
  static quint16 defaultHttpPort();
  static quint16 defaultWsPort();

 private:
  std::unique_ptr<StandinStore> store_;
  std::unique_ptr<ImAccountBook> accounts_;
  ImHub *hub_;
  StandinLimits limits_;
  std::unique_ptr<StandinHttp> http_;
  bool running_ = false;
  quint16 httpPort_ = 0;
};
