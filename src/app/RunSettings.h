#pragma once
// Settings of one run, read from the environment at start, that stand in
// for devices this machine lacks:
//   APP_CAMERA_PICTURE  a picture file the camera shows and "takes";
//   APP_CAMERA_MOVIE    a video file the camera "records" in its video mode;
//   APP_FIXED_POSITION  "latitude,longitude" the location manager and the map
//                       SDK's locator report;
//   APP_MICROPHONE_PCM  a file of 8 kHz mono 16-bit little-endian samples the
//                       microphone hears, over and over (a WAV file of that
//                       format serves too).
// Without them the app behaves as a phone without a camera, a position or a
// microphone.
#include <QProcessEnvironment>
#include <QStringList>
#include <QVector>

class RunSettings {
 public:
  static constexpr const char *kCameraPicture = "APP_CAMERA_PICTURE";
  static constexpr const char *kCameraMovie = "APP_CAMERA_MOVIE";
  static constexpr const char *kFixedPosition = "APP_FIXED_POSITION";
  static constexpr const char *kMicrophonePcm = "APP_MICROPHONE_PCM";

  // Applies the settings found; answers one line for each that could not be
  // used (the setting is then left off).
  static QStringList apply(const QProcessEnvironment &environment);
  // The samples of a microphone file: raw, or the "data" chunk of a WAV file
  // of 8 kHz mono 16-bit. Empty when unreadable or of another format.
  static QVector<qint16> microphoneSamples(const QByteArray &file);
  // Whether the file is a video with a picture stream that libav can read.
  static bool isReadableMovie(const QString &path);

 private:
  RunSettings() = delete;
};
