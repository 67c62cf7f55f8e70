#pragma once
// The map SDK's engine: started once with the access key before any map view,
// geocoder or place search is used.
#include <QObject>
#include <QString>

class MapEngineListener;

class MapEngine : public QObject {
 public:
  explicit MapEngine(QObject *parent = nullptr);

  // Answers false for an empty key. The listener is not owned and hears the
  // network state on the main queue.
  bool startWithKey(const QString &key, MapEngineListener *listener = nullptr);
  bool isStarted() const { return started_; }
  QString key() const { return key_; }

 private:
  bool started_ = false;
  QString key_;
};
