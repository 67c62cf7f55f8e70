#pragma once
// The form on which a member publishes one supply or demand post: kind,
// title, content, phone, category (picker in the keyboard's place), address
// from the map, keywords from the tag editor and up to nine pictures. Submit
// checks the fields in a fixed order, uploads the pictures one request each,
// then publishes, reports the position and closes.
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QPointer>
#include <QStringList>
#include <QVariantList>

#include "ImageViewController.h"
#include "PageDelegates.h"
#include "PickerView.h"
#include "ShowShowShow.h"
#include "ViewAnimator.h"
#include "WebError.h"
#include "RequestGate.h"

class WebRequest;

class PublishSupplyAndDemandViewController : public ImageViewController,
                                             public ui::PickerViewDataSource,
                                             public ui::PickerViewDelegate,
                                             public AddCircleItemViewControllerDelegate,
                                             public ShowShowShowDelegate {
  Q_OBJECT
 public:
  static constexpr int kMaxPictures = 9;
  static constexpr int kStripStep = 55;
  static constexpr int kThumbSide = 50;
  static constexpr double kUploadTimeoutSeconds = 999;
  // The view's shifts while the category picker or the content is edited.
  static constexpr int kCategoryLift = 30;
  static constexpr double kCategoryLiftSeconds = 0.8;
  static constexpr int kContentLift = 150;
  static constexpr double kContentLiftSeconds = 0.6;
  // Side of the rules box drawn before "我已阅读并同意".
  static constexpr int kRuleBoxSide = 16;

  explicit PublishSupplyAndDemandViewController(QObject *parent = nullptr);
  ~PublishSupplyAndDemandViewController() override;
  // Made with the category list of "API/GetSupplyDemandDataType".
  static PublishSupplyAndDemandViewController *initWithData(const QVariantList &categories);
  QVariantList data() const { return pickerDataSource_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;

  // Controls.
  QPushButton *supplyButton() const { return supplyButton_; }
  QPushButton *needButton() const { return needButton_; }
  QLineEdit *titleTaextField() const { return titleTaextField_; }
  QLineEdit *tagtextField() const { return tagtextField_; }
  QLineEdit *phoneTextField() const { return phoneTextField_; }
  QLineEdit *addressTextField() const { return addressTextField_; }
  QLineEdit *typeTextField() const { return typeTextField_; }
  QPlainTextEdit *detailtextView() const { return detailtextView_; }
  QPushButton *selectRuleButton() const { return selectRuleButton_; }
  QPushButton *ruleButton() const { return ruleButton_; }
  QPushButton *submiteButton() const { return submiteButton_; }
  QScrollArea *imgScrollView() const { return imgScrollView_; }
  QPushButton *addImgButton() const { return addImgButton_; }
  QWidget *typeInputView() const { return typeInputView_; }
  ui::PickerView *picker() const { return picker_; }
  QPushButton *confirmTypeButton() const { return confirmTypeButton_; }

  // State.
  QStringList items() const { return items_; }
  QStringList imgPaths() const { return imgPaths_; }
  QList<QPushButton *> imgButtons() const;
  QList<QLabel *> itemLabels() const;
  QString LLstr() const { return LLstr_; }
  QString cityName() const { return cityName_; }
  QString lng() const { return lng_; }
  QString lat() const { return lat_; }
  // The pictures of the thumbnails, in strip order.
  QList<QImage> thumbnailImages() const;
  // The strip's content width.
  int stripContentWidth() const;
  // The most the album lets the member pick now.
  long albumLimit() const;

  // Actions.
  void supplyOrNeedButtonPressed(QPushButton *sender);
  void ruleButtonPressed();
  void showrule();
  void showActionSheet();
  void submiteButtonPressed();
  void showShowShowShow();
  void hideKeyBoard();
  // The "确定" above the category picker: the row shown becomes the category.
  void confirmType();
  // Opens the address picker / the tag editor (what focusing the fields does).
  void openAddressPicker();
  void openTagEditor();
  // What the address picker hands back.
  void didChooseAddress(const QString &city, const QString &address, double latitude, double longitude);

  // Sending.
  void uploadMessages();
  void uploadImgsWithArray(const QList<QImage> &images);
  QString getIDFromTypeString(const QString &name) const;
  QLabel *getALabel(const QString &text);

  // ImageViewController
  void didFinishSelectedImages(const QVariantList &images) override;
  void didCancelSelect() override;
  // PickerView
  int numberOfComponentsInPickerView(ui::PickerView *) override { return 1; }
  int numberOfRowsInComponent(ui::PickerView *picker, int component) override;
  QString titleForRow(ui::PickerView *picker, int row, int component) override;
  void didSelectRow(ui::PickerView *picker, int row, int component) override;
  // Tag editor
  void didFinishEditWithString(const QString &string) override;
  // Viewer
  void yesButtonPressedWithImages(const QVariantList &images) override;
  void noButtonPressed() override;

  bool isOverlayUp() const { return overlayUp_; }
  // Upload requests sent in the running sequence.
  int uploadsSent() const { return uploadsSent_; }
  // The check table of submit: the refusal text, or "" when all pass.
  QString firstRefusal() const;

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void buildForm();
  // Places the form's parts across `width`; answers the form's height.
  int layoutForm(int width);
  void placeChips();
  void setImages(const QList<QImage> &images);
  void addThumbnail(const QImage &picture);
  void sendPublishRequest();
  void finishPublish(const QVariant &reply);
  void encodeThumbnail(QPushButton *button);
  void thumbnailEncoded(QPushButton *button, const QString &text);
  void sendUpload(int sequence, int index, const QString &imgs);
  void uploadFinished(int sequence, int index, const QVariant &reply, const WebError &error);
  // Ends a sequence whose picture could not be stored: overlay down, hint.
  void failUpload();
  void dropStoredPaths();
  void hideOverlay();
  void moveView(int dy, double seconds);

  QPointer<QPushButton> supplyButton_, needButton_;
  QPointer<QLineEdit> titleTaextField_, tagtextField_, phoneTextField_, addressTextField_, typeTextField_;
  QPointer<QPlainTextEdit> detailtextView_;
  QPointer<QPushButton> selectRuleButton_, ruleButton_, submiteButton_, addImgButton_, confirmTypeButton_;
  QPointer<QScrollArea> imgScrollView_;
  // The scrolling body of the page and the form on it.
  QPointer<QScrollArea> formScroller_;
  QPointer<QWidget> formContent_;
  QPointer<QWidget> stripContent_;
  QStringList items_;
  QStringList imgPaths_;
  QList<QPointer<QPushButton>> imgButtons_;
  QList<QPointer<QLabel>> itemLabels_;
  QString LLstr_, cityName_, lng_, lat_;
  QPointer<QWidget> typeInputView_;
  QPointer<ui::PickerView> picker_;
  QVariantList pickerDataSource_;
  // One upload sequence at a time: its number, the path of each picture at
  // its index, and its requests (only these are cancelled on a failure).
  int uploadSequence_ = 0;
  bool overlayUp_ = false;
  // From 发布 until the publish is answered or its uploads failed.
  RequestGate publishing_;
  QStringList pendingPaths_;
  int pendingCount_ = 0;
  int uploadsSent_ = 0;
  // The thumbnails of the running sequence whose text is still being made.
  QList<QPointer<QPushButton>> uploadButtons_;
  // Where the view rests and how far the running shifts take it from there.
  ui::ViewLift viewLift_;
  QList<QPointer<WebRequest>> uploads_;
};
