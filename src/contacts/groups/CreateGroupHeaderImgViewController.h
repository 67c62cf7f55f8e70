#pragma once
// Step 2 of making a chat group: an optional head picture, from the camera
// (the phone's default one) or the album, confirmed in the picture viewer and cut to a 100 x 100
// square. "下一步" opens the friend chooser to make the group.
#include <QImage>
#include <QPointer>
#include <QLabel>
#include <QPushButton>
#include <functional>

#include "ImageViewController.h"
#include "ShowShowShow.h"


class CreateGroupHeaderImgViewController : public ImageViewController, public ShowShowShowDelegate {
  Q_OBJECT
 public:
  explicit CreateGroupHeaderImgViewController(QObject *parent = nullptr);
  QString groupNameStr() const { return groupNameStr_; }
  void setGroupNameStr(const QString &name) { groupNameStr_ = name; }
  void setCreateQunSuccessedBlock(std::function<void(bool)> fn) { createQunSuccessedBlock_ = std::move(fn); }

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  QImage groupIconImg() const { return groupIconImg_; }
  QLabel *groupIconImgView() const { return groupIconImgView_; }
  QPushButton *selectedBtn() const { return selectedBtn_; }
  ShowShowShow *viewer() const { return viewer_; }

  // "上传头像": the camera or album sheet.
  void selectedBtnPressed();
  // "下一步".
  void nextStep();

  // The default camera, not the front one the other pages open.
  void pickImageFromCamera() override;
  void didFinishSelectedImages(const QVariantList &images) override;
  void yesButtonPressedWithImage(const QVariant &first) override;

  static constexpr int kIconSide = 100;

 private:

  QString groupNameStr_;
  std::function<void(bool)> createQunSuccessedBlock_;
  QImage groupIconImg_;
  QPointer<QLabel> imgView_, imgView1_, groupIconImgView_;
  QPointer<QPushButton> selectedBtn_;
  QPointer<ShowShowShow> viewer_;
};
