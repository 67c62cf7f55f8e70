#include "AudioSession.h"
#include "AudioSessionHolder.h"

// Nothing else holds the audio here; see AudioSessionHolder.h.
__attribute__((weak)) bool audioSessionHeldElsewhere() { return false; }

AudioSession &AudioSession::sharedInstance() {
  static AudioSession session;
  return session;
}

bool AudioSession::setCategory(Category category, QString *error) {
  category_ = category;
  if (error) error->clear();
  return true;
}

bool AudioSession::setActive(bool active, bool notifyOthersOnDeactivation, QString *error) {
  (void)notifyOthersOnDeactivation;  // no other app's audio to resume on this system
  if (active && audioSessionHeldElsewhere()) {
    if (error) *error = QStringLiteral("audio session busy");
    return false;
  }
  active_ = active;
  if (error) error->clear();
  return true;
}
