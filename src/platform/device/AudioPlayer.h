#pragma once
// Plays a PCM WAV file through the speaker. Reports the end of playback or a
// file it cannot decode on the main thread.
#include <QString>
#include <functional>
#include <memory>

class AudioPlayer {
 public:
  // nullptr, with *error set, when there is no speaker or the file is no WAV.
  static std::unique_ptr<AudioPlayer> create(const QString &path, QString *error = nullptr);
  ~AudioPlayer();

  bool prepareToPlay();
  bool play();
  void stop();
  bool isPlaying() const { return playing_; }
  QString url() const { return path_; }
  void setFinishHandler(std::function<void(bool successfully)> handler) { finished_ = std::move(handler); }
  void setDecodeErrorHandler(std::function<void(const QString &error)> handler) { decodeError_ = std::move(handler); }

 private:
  AudioPlayer() = default;
  struct Impl;
  std::unique_ptr<Impl> d;
  QString path_;
  bool playing_ = false;
  std::function<void(bool)> finished_;
  std::function<void(const QString &)> decodeError_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
