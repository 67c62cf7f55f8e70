#pragma once
// The row of one status post, in the moments feed and at the top of the post
// detail: avatar, name, badges and time, the text with its fold button, up to
// nine pictures, the like line, the comment lines, the place, the comment
// button, the counter, the delete and the follow button. Taps go to the
// screen through cellDelegate with the row's `stamp`; the cell itself only
// copies, offers a tapped number and sends the follow request.
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QStringList>

#include "Button.h"
#include "ImageView.h"
#include "RequestGate.h"
#include "TableViewCell.h"
#include "WFTextView.h"
#include "YMButton.h"
#include "YMTextData.h"

class YMTapGestureRecongnizer;

class cellDelegate {
 public:
  virtual ~cellDelegate() = default;
  virtual void changeFoldState(const YMTextData &data, int row) {}
  virtual void showImageViewWithImageViews(const QStringList &paths, int index) {}
  virtual void clickRichText(int row, int replyIndex) {}
  virtual void longClickRichText(int row, int replyIndex) {}
  virtual void showPeopleWithName(const QString &name, int index, int row) {}
  virtual void didDeleteStateWithStamp(int row) {}
  virtual void userHeaderViewTapedWithIndex(int row) {}
  virtual bool respondsToUserHeaderViewTapedWithIndex() const { return true; }
  virtual void TextViewTapedWithIndex(int row) {}
  virtual bool respondsToTextViewTapedWithIndex() const { return true; }
  virtual void attentionButtonPressedWithIndex(int row) {}
  virtual bool respondsToAttentionButtonPressedWithIndex() const { return true; }
  // The follow or unfollow of the poster pressed in that row went through.
  virtual void attentionChangedWithIndex(int row, const QString &posterId) {}
};

class YMTableViewCell : public ui::TableViewCell, public WFCoretextDelegate {
  Q_OBJECT
 public:
  static inline const QString kReuseIdentifier = QStringLiteral("ILTableViewCell");
  static constexpr int kPictureTag = 99999;

  YMTableViewCell(CellStyle style, const QString &reuseIdentifier, const QString &outSideString,
                  QWidget *parent = nullptr);
  static YMTableViewCell *initWithStyle(CellStyle style, const QString &reuseIdentifier,
                                        const QString &outSideString);

  cellDelegate *delegate() const { return delegate_; }
  void setDelegate(cellDelegate *delegate) { delegate_ = delegate; }
  int stamp() const { return stamp_; }
  void setStamp(int stamp) { stamp_ = stamp; }
  QString outSideString() const { return outSideString_; }
  QString phoneNumber() const { return phoneNumber_; }
  QStringList showImages() const { return showImages_; }
  const YMTextData &ymData() const { return data_; }

  void setYMViewWith(const YMTextData &data);
  void setOutSideStringForLabel(const QString &text);

  ui::ImageView *userHeaderImage() const { return userHeaderImage_; }
  QLabel *userNameLbl() const { return userNameLbl_; }
  QLabel *userIntroLbl() const { return userIntroLbl_; }
  QLabel *address() const { return address_; }
  QLabel *outSideLabel() const { return outSideLabel_; }
  QLabel *friendOrNotLabel() const { return friendOrNotLabel_; }
  QLabel *isFriendOrOtherLabel() const { return isFriendOrOtherLabel_; }
  ui::Button *button(int i) const { return badges_.value(i); }  // button1 … button5 as 0 … 4
  ui::Button *attentionButton();
  ui::Button *deleteButton() const { return deleteButton_; }
  ui::Button *foldButton() const { return foldButton_; }
  YMButton *replyBtn() const { return replyBtn_; }
  ui::ImageView *favourImage() const { return favourImage_; }
  WFTextView *favourText() const { return favourText_; }
  QLabel *replyImageView() const { return replyImageView_; }
  const QList<QPointer<WFTextView>> &ymShuoshuoArray() const { return ymShuoshuoArray_; }
  const QList<QPointer<ui::ImageView>> &imageArray() const { return imageArray_; }
  // The comment line views made so far: those near what the table shows
  // (every line of a cell outside a table).
  const QList<QPointer<WFTextView>> &ymTextArray() const { return ymTextArray_; }
  // Every comment line's frame, made or not.
  QList<QRect> replyLineFrames() const;

  // What the views report.
  void clickWFCoretext(const QString &clickString, int replyIndex) override;
  void longClickWFCoretext(const QString &clickString, int replyIndex) override;
  void tapImageView(YMTapGestureRecongnizer *tap);
  void foldText();
  void attentionButtonPressed();
  // True from a tap taken by a view of the row until the event loop turns:
  // the same release must not select the row as well.
  bool tapTaken() const { return tapTaken_; }
  // What the number sheet's choices do: 0 copy, 1 call, 2 text.
  void phoneSheetChose(int index);

 protected:
  void moveEvent(QMoveEvent *event) override;

 private:
  // The width of the row the parts were last placed for.
  int rowWidth_ = 0;
  void placeRightEdge(int W);
  void clearPostViews();
  void takeTap();

  cellDelegate *delegate_ = nullptr;
  RequestGate following_{RequestGate::Kind::Toggle};
  int stamp_ = 0;
  bool tapTaken_ = false;
  QString outSideString_;
  QString phoneNumber_;
  QStringList showImages_;
  YMTextData data_;
  ui::ImageView *userHeaderImage_;
  QLabel *userNameLbl_;
  QLabel *userIntroLbl_;
  QList<ui::Button *> badges_;
  QPointer<ui::Button> attentionButton_;
  QLabel *friendOrNotLabel_;
  ui::Button *deleteButton_;
  QLabel *isFriendOrOtherLabel_;
  QLabel *address_;
  ui::Button *foldButton_;
  QLabel *replyImageView_;
  YMButton *replyBtn_;
  ui::ImageView *favourImage_;
  WFTextView *favourText_ = nullptr;
  QLabel *outSideLabel_;
  QList<QPointer<WFTextView>> ymShuoshuoArray_;
  QList<QPointer<ui::ImageView>> imageArray_;
  QList<QPointer<WFTextView>> ymFavourArray_;
  QList<QPointer<WFTextView>> ymTextArray_;
  // Every comment line's frame and text; its view once it has been near the screen.
  struct ReplyLine {
    QRect frame;
    QString old;
    QPointer<WFTextView> view;
  };
  QList<ReplyLine> replyLines_;
  void makeVisibleReplyLines();
};
