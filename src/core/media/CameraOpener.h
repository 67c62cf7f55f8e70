#pragma once
// Opening the camera for a page: the "提示" alert on a machine without one,
// otherwise a camera picker with the page's settings presented on the page.
// Every page that takes a photo opens it this way.
#include <QObject>
#include <functional>

#include "CameraPicker.h"

class ImagePickerDelegate;
namespace ui {
class ViewController;
}

class CameraOpener {
 public:
  struct Options {
    CameraPicker::CameraDevice device = CameraPicker::CameraDevice::Rear;
    bool allowsEditing = false;
    CameraPicker::TransitionStyle transition = CameraPicker::TransitionStyle::CoverVertical;
    // Keeps the picker after it closes; without one the presentation owns it.
    QObject *keeper = nullptr;
    // A forced log-off waits while the camera is open; the page lets it go
    // again when the picker reports.
    bool holdsForcedLogOff = false;
    // Runs once the picker is on show.
    std::function<void()> presented;
  };

  // The picker on show, or null when nothing opened: no camera (after the
  // alert), no page, or the page already presenting something else.
  static CameraPicker *open(ui::ViewController *page, ImagePickerDelegate *delegate, const Options &options);

 private:
  CameraOpener() = delete;
};
