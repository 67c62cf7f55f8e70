#pragma once
// The contact bar at the bottom of a post's page: the poster's name and
// phone on blue, call / SMS / chat buttons on green, each its picture above
// its caption (致电, 短信, 在线). It refuses a call or SMS to a post without a
// phone and a chat with oneself; before the post is loaded its buttons do
// nothing.
#include <QVariantMap>
#include <QWidget>

class QLabel;
class SupplyPictureButton;

class SupplyDetailFooterViewDelegate {
 public:
  virtual ~SupplyDetailFooterViewDelegate() = default;
  virtual void makePhoneBtnPressedWithPhone(const QString &phone) {}
  virtual void makeMessageBtnPressedWithPhone(const QString &phone) {}
  virtual void chatBtnPressedWithCruid(const QString &cruid, const QString &name) {}
};

class SupplyDetailFooterView : public QWidget {
  Q_OBJECT
 public:
  static const char *const kNoPhoneHint;   // "发布者没有预留电话，请选择在线聊天"
  static const char *const kSelfChatHint;  // "亲，不要和自己聊天哦"

  // initWithFrame:
  explicit SupplyDetailFooterView(const QRect &frame, QWidget *parent = nullptr);

  QVariantMap supplyDic() const { return supplyDic_; }
  void setSupplyDic(const QVariantMap &dic);

  SupplyDetailFooterViewDelegate *delegate() const { return delegate_; }
  void setDelegate(SupplyDetailFooterViewDelegate *delegate) { delegate_ = delegate; }

  QLabel *phoneView() const { return phoneView_; }
  QLabel *nameLabel() const { return nameLabel_; }
  QLabel *phoneLabel() const { return phoneLabel_; }
  QLabel *actionView() const { return actionView_; }
  SupplyPictureButton *makePhoneBtn() const { return makePhoneBtn_; }
  SupplyPictureButton *messageBtn() const { return messageBtn_; }
  SupplyPictureButton *chatBtn() const { return chatBtn_; }
  // The caption inside each button, under its picture.
  QLabel *captionOf(const SupplyPictureButton *button) const;

  void makePhoneBtnPressed();
  void messageBtnPressed();
  void chatBtnPressed();

 protected:
  void resizeEvent(QResizeEvent *event) override;

 private:
  void layoutParts();
  bool hasRecord() const { return !supplyDic_.isEmpty(); }
  bool hasPhone() const;
  static void showHint(const char *text);

  QVariantMap supplyDic_;
  SupplyDetailFooterViewDelegate *delegate_ = nullptr;
  QLabel *phoneView_;
  QLabel *nameLabel_;
  QLabel *phoneLabel_;
  QLabel *actionView_;
  SupplyPictureButton *makePhoneBtn_;
  SupplyPictureButton *messageBtn_;
  SupplyPictureButton *chatBtn_;
  QLabel *makePhoneCaption_;
  QLabel *messageCaption_;
  QLabel *chatCaption_;
};
