#pragma once
// The callout of one post: its kind in the header, the poster with badges,
// report and place buttons, "更多>>", the text, up to four pictures and the
// contact buttons. Its height follows the post, so hosts read the frame
// after making it. Taps go to the delegate; most of them need a complete
// profile and do nothing without one.
#include <QList>
#include <QUrl>
#include <QVariantMap>
#include <QWidget>

#include "SupplyAndNeedPaoPaoViewDelegate.h"

class QLabel;
class QScrollArea;
class SupplyPictureButton;

class SupplyAndNeedPaoPaoView : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWidth = 250;
  static constexpr int kMaxPictures = 4;

  // initWithData:
  explicit SupplyAndNeedPaoPaoView(const QVariantMap &post, QWidget *parent = nullptr);

  QVariantMap data() const { return data_; }
  QList<QUrl> urls() const { return urls_; }
  SupplyAndNeedPaoPaoViewDelegate *delegate() const { return delegate_; }
  void setDelegate(SupplyAndNeedPaoPaoViewDelegate *delegate) { delegate_ = delegate; }

  // The post is the signed-in member's own (ids compared as texts).
  bool isOwnPost() const { return own_; }

  QLabel *headerLabel() const { return headerLabel_; }
  SupplyPictureButton *avatarButton() const { return avatarButton_; }
  QLabel *nameLabel() const { return nameLabel_; }
  // Null on an own post.
  SupplyPictureButton *reportButton() const { return reportButton_; }
  SupplyPictureButton *addressButton() const { return addressButton_; }
  QList<SupplyPictureButton *> badgeButtons() const { return badges_; }
  SupplyPictureButton *detailButton() const { return detailButton_; }
  QLabel *contentLabel() const { return contentLabel_; }
  // Null without pictures.
  QScrollArea *pictureStrip() const { return strip_; }
  QList<SupplyPictureButton *> pictureButtons() const { return pictures_; }
  // Null on an own post.
  SupplyPictureButton *connectButton() const { return connectButton_; }
  SupplyPictureButton *callButton() const { return callButton_; }

  void imgPressed();
  void JBButtonPressed();
  void AddressButtonPressed();
  void detailButtonPressed();
  void imgButtonPressed(int index);
  void connectButtonPressed();
  void buttonPressed();

 protected:
  void paintEvent(QPaintEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

 private:
  void build();

  QVariantMap data_;
  QList<QUrl> urls_;
  SupplyAndNeedPaoPaoViewDelegate *delegate_ = nullptr;
  bool own_ = false;
  QLabel *headerLabel_ = nullptr;
  SupplyPictureButton *avatarButton_ = nullptr;
  QLabel *nameLabel_ = nullptr;
  SupplyPictureButton *reportButton_ = nullptr;
  SupplyPictureButton *addressButton_ = nullptr;
  QList<SupplyPictureButton *> badges_;
  SupplyPictureButton *detailButton_ = nullptr;
  QLabel *contentLabel_ = nullptr;
  QScrollArea *strip_ = nullptr;
  QList<SupplyPictureButton *> pictures_;
  SupplyPictureButton *connectButton_ = nullptr;
  SupplyPictureButton *callButton_ = nullptr;
};
