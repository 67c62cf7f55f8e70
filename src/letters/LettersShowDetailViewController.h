#pragma once
// The letter reader ("信件详情"): the letter set in a brush font on the paper
// of its type, broken into screen-wide pages turned sideways, each picture
// on a page of its own after the text. Mode 0 shows a letter of the sent
// record or the drafts (or the editor's preview of a reopened draft), 1 the
// editor's preview of a new letter or a reply, 2 a letter of the inbox. A
// draft or an unsent letter is sent from here on a chosen date; an inbox
// letter is answered ("回信").
#include <QDateTime>
#include <QFont>
#include <QList>
#include <QPointer>
#include <QVariantMap>
#include <functional>
#include <memory>

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

#include "AlertView.h"
#include "BaseRootViewController.h"
#include "ImageView.h"
#include "LetterDatePickerView.h"
#include "YMTapGestureRecongnizer.h"

namespace ui {
class TextPageLayout;
}  // namespace ui
namespace LetterPaper {
struct TextFrame;
}  // namespace LetterPaper

class LettersShowDetailViewController : public BaseRootViewController,
                                        public LetterDatePickerViewDelegate,
                                        public ui::AlertViewDelegate {
  Q_OBJECT
 public:
  static constexpr double kFontSize = 21;
  static constexpr double kSlideSeconds = 0.3;
  static constexpr double kFullScreenSeconds = 0.8;
  static constexpr double kCloseDelaySeconds = 0.5;
  static constexpr qint64 kDaySeconds = 86400;
  // The brush font asked for first, and the one that stands in for it here.
  static inline const QString kBrushFont = QStringLiteral("STXingkai");
  static inline const QString kStandInFont = QStringLiteral("AR PL UKai CN");

  explicit LettersShowDetailViewController(QObject *parent = nullptr);
  ~LettersShowDetailViewController() override;

  // The letter's font at `size` points: the brush font when installed, else
  // its stand-in. letterFontFamily() is the family actually found ("" when
  // neither is there).
  static QFont letterFont(double size = kFontSize);
  static QString letterFontFamily();
  // The letter's text from its pieces, over the widths of a space (s), the
  // signature (a) and the date (d) on a screen W wide.
  static QString letterText(const QString &salutation, const QString &greeting, const QString &body,
                            const QString &wishes, const QString &signature, const QString &date, double W,
                            double s, double a, double d);

  // 0 a letter of the sent list or the drafts, 1 the editor's preview of a
  // new letter, 2 a letter of the inbox.
  int type() const { return type_; }
  void setType(int type) { type_ = type; }
  QVariantMap data() const { return data_; }
  void setData(const QVariantMap &data) { data_ = data; }
  QVariantMap para() const { return para_; }
  void setPara(const QVariantMap &para) { para_ = para; }
  QDateTime writeDate() const { return writeDate_; }
  void setWriteDate(const QDateTime &date) { writeDate_ = date; }
  QString letterId() const { return letterId_; }
  void setLetterId(const QString &id) { letterId_ = id; }
  QString receverName() const { return receverName_; }
  void setReceverName(const QString &name) { receverName_ = name; }
  QString receverTel() const { return receverTel_; }
  void setReceverTel(const QString &tel) { receverTel_ = tel; }
  bool edited() const { return edited_; }
  void setEdited(bool edited) { edited_ = edited; }
  std::function<void(bool)> isNeedReloadDataBlock() const { return isNeedReloadDataBlock_; }
  void setIsNeedReloadDataBlock(std::function<void(bool)> block) { isNeedReloadDataBlock_ = std::move(block); }
  bool isFullScreen() const { return isFullScreen_; }
  void setIsFullScreen(bool fullScreen);
  QStringList imgUrls() const { return imgUrls_; }

  QScrollArea *scrollView() const { return scrollView_; }
  // A drag's fling that would end more than one page from where the drag
  // began ends on the next page that way instead.
  void keepFlingToOnePage(int state);
  ui::ImageView *backgroundImg() const { return backgroundImg_; }
  QLabel *pageNumberLabel() const { return pageNumberLabel_; }
  LetterDatePickerView *datePickerView() const { return datePickerView_; }
  ui::ImageView *envelopeImg() const { return envelopeImg_; }
  QPushButton *envelopeButton() const { return envelopeButton_; }
  // The name of the paper shown ("beijin", "通用" …).
  QString backgroundName() const { return backgroundName_; }
  // The shared layout of the text pages (null before they are built).
  const ui::TextPageLayout *textLayout() const { return layout_.get(); }
  int textPageCount() const { return textPages_; }
  QList<ui::ImageView *> pictureViews() const;
  QList<YMTapGestureRecongnizer *> pictureTaps() const;
  ui::AlertView *shownAlert() const { return shownAlert_; }
  bool isDatePickerUp() const { return datePickerUp_; }

  void viewDidLoad() override;
  void viewWillDisappear(bool animated) override;
  void viewDidLayoutSubviews() override;
  void dealData();
  void initDetailUI();
  QString getTextString();
  void nana();
  void scrollViewDidScroll();
  void fullScrennTap();
  void tapGesture(YMTapGestureRecongnizer *tap);
  void request_();
  void rightItemPressed();
  void cancelButtonPressed() override;
  void okButtonPressedWithDateString(const QString &dateString, const QDateTime &date) override;
  void clickedButtonAtIndex(ui::AlertView *alert, int index) override;
  void requestLetterActionWithPara(const QVariantMap &para, const QString &loadingString);
  static QVariantMap codingWithPara(const QVariantMap &para);
  static QString ret32bitString();
  void backBarButtonItemPressed();
  void initBaseUI();

 private:
  void slideDatePicker(bool up);
  // The date panel's frame up or at rest, from the page's size.
  QRect datePickerFrame(bool up);
  // Breaks the letter into pages for the page's size now.
  void buildPages();
  // Where the text lies on the paper as it is drawn now.
  LetterPaper::TextFrame currentTextFrame();
  // The page number for the offset; false before there are pages.
  bool scrollViewPageNumber();
  void sendFinished(bool ok);
  void popToLettersHome();

  int type_ = 0;
  QVariantMap data_, para_;
  QDateTime writeDate_;
  QString letterId_, receverName_, receverTel_;
  bool edited_ = false;
  std::function<void(bool)> isNeedReloadDataBlock_;
  bool isFullScreen_ = false;
  QStringList imgUrls_;
  int pictures_ = 0;
  int textPages_ = 0;
  QString backgroundName_;
  std::shared_ptr<ui::TextPageLayout> layout_;
  QSize builtSize_;  // the page size the pages were broken for

  QPointer<QScrollArea> scrollView_;
  int dragStartPage_ = 0;
  bool flingGuarded_ = false;  // the page a drag began on: one drag turns one page
  QPointer<QWidget> pages_;
  QPointer<ui::ImageView> backgroundImg_;
  QPointer<QLabel> pageNumberLabel_;
  QPointer<LetterDatePickerView> datePickerView_;
  QPointer<ui::ImageView> envelopeImg_;
  QPointer<QPushButton> envelopeButton_;
  QPointer<ui::AlertView> shownAlert_;
  QList<QPointer<ui::ImageView>> pictureViews_;
  QList<QPointer<YMTapGestureRecongnizer>> pictureTaps_;
  bool datePickerUp_ = false;
  quint64 pickerAnimation_ = 0;
  quint64 labelAnimation_ = 0;
};
