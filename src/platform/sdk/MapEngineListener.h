#pragma once
// Events of the map engine. Every operation is optional.
class MapEngineListener {
 public:
  virtual ~MapEngineListener() = default;
  // 0: the engine reached its service; other codes: it did not.
  virtual void onNetworkState(int code) {}
};
