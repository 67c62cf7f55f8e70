/*
 * Checks for a camera, builds a picker from the caller's options and presents it, returning it
 * only when it really is on show. A log-off hold is taken before presenting and given back here on
 * failure; after success the page has to release it.
 */
#include "CameraOpener.h"

#include "AlertView.h"
#include "ImagePickerDelegate.h"
#include "LoginManager.h"
#include "ViewController.h"

CameraPicker *CameraOpener::open(ui::ViewController *page, ImagePickerDelegate *delegate, const Options &options) {
  if (!CameraPicker::isSourceTypeAvailable(CameraPicker::SourceType::Camera)) {
    auto *alert = new ui::AlertView(QStringLiteral("提示"), QStringLiteral("您的设备不支持照相功能"), nullptr,
                                    QStringLiteral("确定"));
    alert->show();
    return nullptr;
  }
  if (!page) return nullptr;
  auto *picker = new CameraPicker(options.keeper);
  picker->setDelegate(delegate);
  picker->setSourceType(CameraPicker::SourceType::Camera);
  picker->setCameraDevice(options.device);
  picker->setAllowsEditing(options.allowsEditing);
  picker->setModalTransitionStyle(options.transition);
  if (options.holdsForcedLogOff) LoginManager::sharedManager()->setCanShowLoginViewControllerView(false);
  page->presentViewController(picker, true, options.presented);
  // A presenting page is the proof that the presentation was accepted; a refusal shows only as
  // null here.
  if (picker->presentingViewController()) return picker;
  // Something else is on show: nothing opened, so nothing may stay blocked.
  delete picker;
  if (options.holdsForcedLogOff) LoginManager::sharedManager()->setCanShowLoginViewControllerView(true);
  return nullptr;
}
