#pragma once
// Voice and video calls of the messaging SDK; declared so listeners can attach.
// Placing and answering calls come later.
#include <QObject>
#include <algorithm>
#include <vector>

class ImCallListener;

class ImCallService : public QObject {
 public:
  using QObject::QObject;
  void attachListener(ImCallListener *l) {
    if (l && std::find(listeners_.begin(), listeners_.end(), l) == listeners_.end()) listeners_.push_back(l);
  }
  void detachListener(ImCallListener *l) { std::erase(listeners_, l); }

 private:
  std::vector<ImCallListener *> listeners_;
};
