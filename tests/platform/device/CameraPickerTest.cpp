// The camera: "not available" on a machine without one; a still reaches the
// delegate as one media-info dictionary; "取消" as a cancel.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCameraDevice>
#include <QMediaDevices>
#include <QTest>

#include "CameraPicker.h"
#include "MediaInfo.h"

namespace {
// Drives the camera picker without needing a camera and notes what its delegate hears. A still is
// handed in through finishWithImage(), a cancel comes from a click on the button, and availability
// is either asked of the machine or forced by an override. That override is static, so the test
// that uses it holds a guard that clears it.
struct Delegate : ImagePickerDelegate {
  QList<QVariant> results;
  int cancels = 0;
  QObject *lastPicker = nullptr;
  void imagePickerController(QObject *picker, const QVariant &info) override {
    lastPicker = picker;
    results << info;
  }
  void imagePickerControllerDidCancel(QObject *picker) override {
    lastPicker = picker;
    ++cancels;
  }
};

// Clears the override in its destructor, so it goes even when a failed ASSERT leaves the test
// early and later tests see the real machine again.
struct OverrideReset {
  ~OverrideReset() { CameraPicker::setCameraAvailableOverride(std::nullopt); }
};
}  // namespace

TEST(CameraPickerTest, AvailabilityFollowsThisMachinesCameras) {
  OverrideReset reset;
  // The expected value is taken from Qt at run time, so this holds with or without a camera. It
  // has to come before the first override.
  EXPECT_EQ(CameraPicker::isSourceTypeAvailable(CameraPicker::SourceType::Camera),
            !QMediaDevices::videoInputs().isEmpty());
  // The album sources never depend on a camera.
  CameraPicker::setCameraAvailableOverride(false);
  EXPECT_FALSE(CameraPicker::isSourceTypeAvailable(CameraPicker::SourceType::Camera));
  EXPECT_TRUE(CameraPicker::isSourceTypeAvailable(CameraPicker::SourceType::PhotoLibrary));
  EXPECT_TRUE(CameraPicker::isSourceTypeAvailable(CameraPicker::SourceType::SavedPhotosAlbum));
  // The override works in both directions, also on a machine that has no camera.
  CameraPicker::setCameraAvailableOverride(true);
  EXPECT_TRUE(CameraPicker::isSourceTypeAvailable(CameraPicker::SourceType::Camera));
}

TEST(CameraPickerTest, StillReachesDelegateAsOneDictionary) {
  Delegate d;
  CameraPicker picker;
  picker.setDelegate(&d);
  QImage still(640, 480, QImage::Format_RGB32);
  still.fill(Qt::darkCyan);
  picker.finishWithImage(QImage());  // an empty capture is not a result
  picker.finishWithImage(still);
  // One result from two calls: the null image was dropped, not passed on as an empty dictionary.
  ASSERT_EQ(d.results.size(), 1);
  EXPECT_EQ(d.lastPicker, &picker);
  const QVariantMap info = d.results.first().toMap();
  // QImage compares size and pixels, so the still arrives at its full 640 x 480.
  EXPECT_EQ(MediaInfo::originalImage(info), still);
  EXPECT_EQ(info.value(MediaInfo::kMediaType).toString(), QStringLiteral("public.image"));
}

TEST(CameraPickerTest, CancelButtonReportsCancel) {
  Delegate d;
  CameraPicker picker;
  picker.setDelegate(&d);
  picker.setSourceType(CameraPicker::SourceType::Camera);
  // Asking for the view and sizing it comes before the button is looked up and clicked.
  picker.view()->resize(375, 667);
  ASSERT_NE(picker.cancelButton(), nullptr);
  EXPECT_EQ(picker.cancelButton()->text(), QStringLiteral("取消"));
  QTest::mouseClick(picker.cancelButton(), Qt::LeftButton);
  EXPECT_EQ(d.cancels, 1);
  EXPECT_TRUE(d.results.isEmpty());
  // Without a running camera the shutter does nothing.
  picker.takePicture();
  EXPECT_TRUE(d.results.isEmpty());
}
