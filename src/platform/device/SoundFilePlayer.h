#pragma once
// Plays an MP3 sound (a file or a resource) with a volume and a loop count
// through the speaker of AudioDevices. The sound is decoded to 8 kHz mono
// once, when prepared; loops -1 repeats until stop(). The call ring uses it.
#include <QObject>
#include <QString>
#include <QVector>
#include <memory>

class AudioOutputDevice;

class SoundFilePlayer : public QObject {
 public:
  explicit SoundFilePlayer(const QString &path, QObject *parent = nullptr);
  ~SoundFilePlayer() override;

  void setVolume(double volume) { volume_ = volume; }
  double volume() const { return volume_; }
  void setNumberOfLoops(int loops) { loops_ = loops; }
  int numberOfLoops() const { return loops_; }

  // False without a speaker, or for a file that is no MP3.
  bool prepareToPlay();
  bool play();
  void stop();
  bool isPlaying() const { return playing_; }
  // Complete passes played so far.
  int passesPlayed() const { return passes_; }

  // 8 kHz mono samples of MP3 bytes; empty when they hold no MP3 audio.
  static QVector<qint16> decodeMp3(const QByteArray &bytes);

 private:
  void startPass();

  QString path_;
  double volume_ = 1.0;
  int loops_ = 0;
  bool playing_ = false;
  int passes_ = 0;
  QVector<qint16> samples_;
  std::unique_ptr<AudioOutputDevice> speaker_;
};
