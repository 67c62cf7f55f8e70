#pragma once
// One playback at a time, of a WAV file.
#include <QString>
#include <functional>
#include <memory>

#include "EMVoiceError.h"

class AudioPlayer;

class EMAudioPlayerUtil {
 public:
  static EMAudioPlayerUtil &sharedInstance();

  bool isPlaying() const;
  // The file's path while it plays, "" otherwise.
  QString playingFilePath() const;
  // completion gets no error at the end of playback.
  void asyncPlayingWithPath(const QString &path, std::function<void(EMVoiceResult)> completion);
  // Stops without calling the completion.
  void stopCurrentPlaying();
  bool hasPlayer() const { return player_ != nullptr; }

 private:
  EMAudioPlayerUtil() = default;
  void dropPlayer();
  std::shared_ptr<AudioPlayer> player_;
  std::function<void(EMVoiceResult)> completion_;
};
