#pragma once
// Settings of one run, read from the environment at start, that stand in
// for devices this machine lacks:
//   APP_CAMERA_PICTURE  a picture file the camera shows and "takes";
//   APP_FIXED_POSITION  "latitude,longitude" the location manager and the map
//                       SDK's locator report.
// Without them the app behaves as a phone without a camera or a position.
#include <QProcessEnvironment>
#include <QStringList>

class RunSettings {
 public:
  static constexpr const char *kCameraPicture = "APP_CAMERA_PICTURE";
  static constexpr const char *kFixedPosition = "APP_FIXED_POSITION";

  // Applies the settings found; answers one line for each that could not be
  // used (the setting is then left off).
  static QStringList apply(const QProcessEnvironment &environment);

 private:
  RunSettings() = delete;
};
