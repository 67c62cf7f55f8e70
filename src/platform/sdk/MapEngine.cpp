#include "MapEngine.h"
#include "Dispatch.h"
#include "MapEngineListener.h"

MapEngine::MapEngine(QObject *parent) : QObject(parent) {}

bool MapEngine::startWithKey(const QString &key, MapEngineListener *listener) {
  if (key.trimmed().isEmpty()) return false;
  key_ = key;
  started_ = true;
  if (listener) {
    // Map data comes from the app's own hosts, so the engine is online once started.
    Dispatch::mainAsync(this, [listener]() { listener->onNetworkState(0); });
  }
  return true;
}
