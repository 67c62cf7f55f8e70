#pragma once
// A circle notice's row: title, publisher and time, a rule, the first
// picture and the text, closed by a grey band. Kind 0 (the list) shows three
// lines of text; kind 1 (the detail page) shows all of it. The row height
// rule is shared with the pinned row.
#include <QLabel>
#include <QSizeF>
#include <QUrl>
#include <QVariant>

#include "ImageView.h"
#include "TableViewCell.h"

class NoticePublishCell : public ui::TableViewCell {
  Q_OBJECT
 public:
  explicit NoticePublishCell(const QString &reuseIdentifier, QWidget *parent = nullptr);

  int cellKind() const { return cellKind_; }
  void setCellKind(int kind) { cellKind_ = kind; }
  QVariantMap noticeDic() const { return noticeDic_; }
  void setNoticeDic(const QVariantMap &notice);

  QLabel *titleLabel() const { return titleLabel_; }
  QLabel *publisherLabel() const { return publisherLabel_; }
  QLabel *publishTimeLabel() const { return publishTimeLabel_; }
  ui::ImageView *noticeImgView() const { return noticeImgView_; }
  QLabel *noticeContentLabel() const { return noticeContentLabel_; }
  QWidget *cellFooterView() const { return cellFooterView_; }
  QUrl imgURL() const { return imgURL_; }
  QSizeF noticeImgSize() const { return noticeImgSize_; }
  double noticeContentHeight() const { return noticeContentHeight_; }

  // The text's height: in the list (kind 0) cut to 36s + 10.
  static double contentHeight(const QVariantMap &notice, int kind, double width);
  // 24s + g + h + 65 with a picture, 24s + g + 55 without.
  static double heightForNotice(const QVariantMap &notice, int kind, double width);
  void layoutSubviews() override;

 private:
  void setViewsFrame();

  int cellKind_ = 0;
  QVariantMap noticeDic_;
  QLabel *titleLabel_, *publisherLabel_, *publishTimeLabel_, *lineLabel_;
  ui::ImageView *noticeImgView_;
  QLabel *noticeContentLabel_;
  QWidget *cellFooterView_;
  QList<QUrl> imageUrls_;
  QUrl imgURL_;
  QSizeF noticeImgSize_;
  double publisherNameWidth_ = 0;
  double noticeContentHeight_ = 0;
};

// A pinned notice's compact row: "[置顶]", the title, publisher and time.
class TopNoticePublishCell : public ui::TableViewCell {
  Q_OBJECT
 public:
  explicit TopNoticePublishCell(const QString &reuseIdentifier, QWidget *parent = nullptr);

  QVariantMap topNoticeDic() const { return topNoticeDic_; }
  void setTopNoticeDic(const QVariantMap &notice);
  QLabel *statusLabel() const { return statusLabel_; }
  QLabel *noticeTitleLabel() const { return noticeTitleLabel_; }
  QLabel *publisherLabel() const { return publisherLabel_; }
  QLabel *publishTimeLabel() const { return publishTimeLabel_; }
  void layoutSubviews() override;

 private:
  void setViewsFrame();

  QVariantMap topNoticeDic_;
  QLabel *statusLabel_, *noticeTitleLabel_, *publisherLabel_, *publishTimeLabel_;
  QWidget *cellFooterView_;
};
