#pragma once
// The app's one audio session: what the app does with sound (its category),
// whether it holds the audio hardware, and the loudspeaker override.
#include <QString>

class AudioSession {
 public:
  enum class Category { Ambient, Playback, Record, PlayAndRecord };

  static AudioSession &sharedInstance();

  bool setCategory(Category category, QString *error = nullptr);
  Category category() const { return category_; }
  // Deactivating with notifyOthers lets other audio resume.
  bool setActive(bool active, bool notifyOthersOnDeactivation, QString *error = nullptr);
  bool isActive() const { return active_; }
  void overrideOutputToSpeaker(bool speaker) { speaker_ = speaker; }
  bool isOutputOverriddenToSpeaker() const { return speaker_; }

 private:
  Category category_ = Category::Ambient;
  bool active_ = false;
  bool speaker_ = false;
};
