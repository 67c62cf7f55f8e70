#pragma once
// "完善资料": the member's own dating information. An encouragement line, a
// strip of pictures picked from the camera or the album, a self-description
// box and the two profile cards with editing on. None of it leaves the phone
// yet: "保存" sends an empty request, and the page has no record of the
// member's own profile to give the cards, so they stay blank.
#include <QList>
#include <QPointer>

#include "DatingDetailCardCells.h"
#include "ImageViewController.h"
#include "SendShuoShuoScrollCell.h"
#include "ShowShowShow.h"
#include "TableView.h"

class MyDatingInformationViewController : public ImageViewController,
                                          public ui::TableViewDataSource,
                                          public ui::TableViewDelegate,
                                          public SendShuoShuoScrollCellDeleagte,
                                          public ShowShowShowDelegate,
                                          public DatingDetailThirdTableViewCellDelegate,
                                          public DatingDetailLastTableViewCellDelegate {
  Q_OBJECT
 public:
  static constexpr int kMaxPictures = 9;
  static const QString kTooManyHint;  // "最多只能选9张"

  explicit MyDatingInformationViewController(QObject *parent = nullptr);

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;

  ui::TableView *myInformationTable();
  QList<QImage> imagesArr() const { return imagesArr_; }
  bool shouldAddToImgsArr() const { return shouldAddToImgsArr_; }
  // The picture viewer on show, if any.
  ShowShowShow *pictureViewer() const { return viewer_; }

  void rightItemPressed();
  void requestSaveMyDescription();

  // Pictures.
  void addImgButtonPressed() override;
  void imgButtonPressedWithTag(long index) override;
  void pickImageFromCamera() override;
  void pickImageFromAlbum();
  void didFinishSelectedImages(const QVariantList &images) override;
  void didCancelSelect() override;
  void yesButtonPressedWithImages(const QVariantList &images) override;
  void noButtonPressed() override;
  void deleteImgWithIndex(long index) override;

  // Cards.
  void datingDetailThirdTableViewCellEditAction() override;
  void datingDetailLastTableViewCellEditAction() override;

  // Table.
  int numberOfRowsInSection(ui::TableView *tableView, int section) override;
  ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  double heightForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  void scrollViewDidScroll(ui::TableView *tableView) override;

 private:
  void endEditing();
  void openViewer(const QVariantList &pictures, bool deletable);
  void showBars();
  void openEditor(int type);

  QPointer<ui::TableView> myInformationTable_;
  QList<QImage> imagesArr_;
  bool shouldAddToImgsArr_ = true;
  QPointer<ShowShowShow> viewer_;
};
