#pragma once
// The letter editor ("写信"): recipient, type, subject, salutation, greeting,
// body, up to nine pictures, wishes, signature and date. "保存" checks the
// form, uploads the added pictures, stores the letter as a draft (its body
// coded) and then offers a preview or a send on a chosen delivery date.
// type 1 writes a new letter, type 0 edits a draft reopened from the box.
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QVariantList>

#include "ActionWindow.h"
#include "AlertView.h"
#include "ImageViewController.h"
#include "IndexPath.h"
#include "LetterCommitCell.h"
#include "LetterCommonCell.h"
#include "LetterDatePickerView.h"
#include "LetterMainMessageCell.h"
#include "SendShuoShuoScrollCell.h"
#include "ShowShowShow.h"
#include "TableView.h"

class EditLetterViewController : public ImageViewController,
                                 public ui::TableViewDataSource,
                                 public ui::TableViewDelegate,
                                 public LetterCommonCellDelegate,
                                 public LetterMainMessageCellDelegate,
                                 public LetterCommitCellDelegate,
                                 public LetterDatePickerViewDelegate,
                                 public ActionWindowDelegate,
                                 public SendShuoShuoScrollCellDeleagte,
                                 public ShowShowShowDelegate,
                                 public ui::AlertViewDelegate {
  Q_OBJECT
 public:
  static constexpr int kMaxPictures = 9;
  // The longest body in characters (UTF-16 units); the letters host refuses
  // a longer one with the same words.
  static constexpr int kMaxBodyChars = 10000;
  static constexpr int kSavedAlertTag = 1000;
  static constexpr int kSendAlertTag = 1001;
  static constexpr qint64 kDaySeconds = 86400;
  static constexpr double kSlideSeconds = 0.3;
  static constexpr double kPopDelaySeconds = 0.5;

  explicit EditLetterViewController(QObject *parent = nullptr);
  ~EditLetterViewController() override;

  // What the opener sets before pushing.
  int type() const { return type_; }
  void setType(int type) { type_ = type; }
  QString receverName() const { return receverName_; }
  void setReceverName(const QString &name) { receverName_ = name; }
  QString receverTel() const { return receverTel_; }
  void setReceverTel(const QString &tel) { receverTel_ = tel; }
  QString Cruid() const { return Cruid_; }
  void setCruid(const QString &cruid) { Cruid_ = cruid; }
  QString ID() const { return ID_; }
  void setID(const QString &id) { ID_ = id; }
  // Four groups: recipient (name, number), heading (type name, subject,
  // salutation, greeting), body (text, picture list text), closing (wishes,
  // signature, date). A draft's entries may be JSON null.
  QVariantList inputMessageArr() const { return inputMessageArr_; }
  void setInputMessageArr(const QVariantList &values);

  // State.
  QString letterId() const { return letterId_; }
  int selectedRow() const { return selectedRow_; }
  QStringList urlImagesArr() const { return urlImagesArr_; }
  QList<QImage> imagesArr() const { return imagesArr_; }
  QVariantMap para() const { return para_; }
  QDateTime writeDate() const { return writeDate_; }
  QString sendTimeString() const { return sendTimeString_; }
  double keyboardHeight() const { return keyboardHeight_; }
  bool flag() const { return flag_; }
  QStringList titleArray() const { return titleArray_; }
  QStringList letterTypeArray() const { return letterTypeArray_; }
  // The form value at a row ("" for none).
  QString valueAt(int group, int entry) const;

  ui::TableView *tableView() const { return tableView_; }
  LetterDatePickerView *datePickerView() const { return datePickerView_; }
  ActionWindow *typeWindow() const { return typeWindow_; }
  // The viewer over the pictures while it is up.
  ShowShowShow *pictureViewer() const { return viewer_; }
  // The two alerts of a save and a send while they are up.
  ui::AlertView *shownAlert() const { return shownAlert_; }
  // How many added pictures have their upload text ready.
  int preparedUploadCount() const;
  // Whether the date picker rests on screen (or slides there).
  bool isDatePickerUp() const { return datePickerUp_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;
  void viewDidAppear(bool animated) override;

  // Steps.
  void initData();
  void handlePara();
  void requestPostImgsUrl();
  void requestLetterActionWithPara(const QVariantMap &para, const QString &loadingString);
  void pickImageFromCamera() override;
  void pickImageFromAlbum();
  void keyboardWasShown(const QVariantMap &info);
  void keyboardWillBeHidden(const QVariantMap &info);
  // The first check of the save table that fails, or "" when all pass.
  QString firstRefusal() const;
  // The recipient's number as the send confirmation shows it.
  QString shownPhone() const;

  // Table.
  int numberOfSectionsInTableView(ui::TableView *) override { return 5; }
  int numberOfRowsInSection(ui::TableView *, int section) override;
  ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  double heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath) override;
  double heightForHeaderInSection(ui::TableView *, int) override { return 15; }
  QWidget *viewForHeaderInSection(ui::TableView *, int section) override;
  void didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  // Cells.
  void inputMessageShouldEditingWithIndex(const ui::IndexPath &index) override;
  void textFieldDidBeginEditing() override;
  void textViewDidBeginEditing() override;
  void inputMessageDidEditEndWithString(const QString &text, const ui::IndexPath &index) override;
  void textviewDidEndEditingWithString(const QString &text, const ui::IndexPath &index) override;
  void commitButtonPressed() override;
  // Pickers.
  void selectedRow(int row) override;
  void okButtonPressedWithDateString(const QString &dateString, const QDateTime &date) override;
  void cancelButtonPressed() override;
  // Picture strip and viewer.
  void addImgButtonPressed() override;
  void imgButtonPressedWithTag(long index) override;
  void yesButtonPressedWithImages(const QVariantList &images) override;
  void noButtonPressed() override;
  void deleteImgWithIndex(long index) override;
  void didFinishSelectedImages(const QVariantList &images) override;
  void didCancelSelect() override;
  // Alerts.
  void clickedButtonAtIndex(ui::AlertView *alert, int index) override;

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  // The form's frame with no keyboard up, and the date panel's up or at
  // rest, from the page's size.
  QRect tableRestFrame();
  QRect datePickerFrame(bool up);
  void endEditing();
  void setValueAt(int group, int entry, const QVariant &value);
  void setTouchesEnabled(bool enabled);
  void slideDatePicker(bool up, double seconds);
  void openPictureViewer(const QVariantList &pictures, bool onWindow, bool deletable);
  void restoreBars();
  void prepareUpload(int index);
  void uploadPrepared(qint64 key, const QImage &scaled, const QString &text);
  void uploadEncoded(int sequence, int index, const QString &imgs);
  void uploadFinished(int sequence, int index, const QVariant &reply, bool success);
  void saveFinished(const QVariant &reply, bool success);
  void sendFinished(const QVariant &reply, bool success);
  void showSendConfirmation(const QString &dateString);
  void previewLetter();
  int storedPictureCount() const;

  int type_ = 1;
  QString receverName_, receverTel_, Cruid_, ID_;
  QString letterId_;
  QVariantList inputMessageArr_;
  QStringList titleArray_;
  QVariantList placeholderArr_;
  QStringList letterTypeArray_;
  int selectedRow_ = 0;
  QStringList urlImagesArr_;
  QList<QImage> imagesArr_;
  // Beside each added picture: its upload text (null while it is being
  // made, empty when the picture could not be encoded) and its key.
  QStringList imageTexts_;
  QList<qint64> imageKeys_;
  qint64 nextImageKey_ = 0;
  QVariantMap para_;
  QDateTime writeDate_;
  QString sendTimeString_;
  ui::IndexPath index_;
  double keyboardHeight_ = 0;
  bool shouldAddToImgsArr_ = false;
  bool flag_ = false;
  bool appeared_ = false;
  bool datePickerUp_ = false;

  // One upload round at a time: its number, each picture's path at its
  // place, and how many replies are still out.
  int uploadSequence_ = 0;
  QStringList uploadPaths_;
  int uploadsOut_ = 0;
  // Added pictures of the round whose text was not ready when it started.
  QList<qint64> uploadWaiting_;
  bool uploadFailed_ = false;

  QPointer<ui::TableView> tableView_;
  QPointer<QWidget> tableViewport_;
  QPointer<LetterDatePickerView> datePickerView_;
  QPointer<ActionWindow> typeWindow_;
  QPointer<ShowShowShow> viewer_;
  QPointer<ui::AlertView> shownAlert_;
  quint64 pickerAnimation_ = 0;
  quint64 tableAnimation_ = 0;
};
