#pragma once
// The paths of the HTTP requests the suite's stand-in answered while the log
// lives, for a case that counts what a page sent. Made and dropped while no
// request is on its way (the host calls it from its workers). Header only:
// the executables that use it link the stand-in.
#include <QString>
#include <QStringList>
#include <httplib.h>
#include <mutex>

#include "Standin.h"

class StandinRequestLog {
 public:
  explicit StandinRequestLog(Standin &standin) : standin_(standin) {
    standin_.http().set_logger([this](const httplib::Request &req, const httplib::Response &) {
      std::lock_guard<std::mutex> lock(mutex_);
      paths_ << QString::fromStdString(req.path);
    });
  }
  ~StandinRequestLog() { standin_.http().set_logger({}); }
  StandinRequestLog(const StandinRequestLog &) = delete;
  StandinRequestLog &operator=(const StandinRequestLog &) = delete;

  // How many answered requests had a path ending in `ending`.
  int count(const QString &ending) const {
    std::lock_guard<std::mutex> lock(mutex_);
    int n = 0;
    for (const QString &p : paths_) n += p.endsWith(ending) ? 1 : 0;
    return n;
  }

 private:
  Standin &standin_;
  mutable std::mutex mutex_;
  QStringList paths_;
};
