#pragma once
// "添加好友": finds one member by phone number ("phone") or ID-card number
// ("code"), registers his messaging account when he has none yet, and sends
// him a friend request with a greeting of up to 20 characters. "匹配通讯录"
// opens the address-book matching page.
#include <QPointer>
#include <QVariantMap>

#include "BaseRootViewController.h"
#include "ImFormOps.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ImageView.h"

class AddPersonViewController : public BaseRootViewController {
  Q_OBJECT
 public:
  explicit AddPersonViewController(QObject *parent = nullptr);

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;

  QLineEdit *numberText() const { return numberText_; }
  QPushButton *sureButton() const { return sureButton_; }
  QLabel *resultButton() const { return resultButton_; }
  ui::ImageView *userHeader() const { return userHeader_; }
  QLabel *userName() const { return userName_; }
  QLineEdit *saySomething() const { return saySomething_; }
  QPushButton *addButton() const { return addButton_; }
  QString cruID() const { return cruID_; }
  QVariantMap userInfo() const { return userInfo_; }
  // True while a member is shown.
  bool isShowingResult() const;

  void rightItemPressed();
  void sureButtonPressed();
  void addButtonPressed();
  void checkThisPerson(const QVariantMap &record);
  void showWithDic(const QVariantMap &record);
  void hide();

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void handleSearchReply(const QVariantMap &reply, bool phoneSearch);
  void openMemberPage();

  QPointer<QLineEdit> numberText_;
  QPointer<QPushButton> sureButton_;
  QPointer<QLabel> resultButton_;
  QPointer<ui::ImageView> userHeader_;
  QPointer<QLabel> userName_;
  QPointer<QLineEdit> saySomething_;
  QPointer<QPushButton> addButton_;
  QString cruID_;
  QVariantMap userInfo_;
  // Only the newest search's reply and registration are taken.
  quint64 searchSerial_ = 0;
  ImFormOps ops_;  // a request tapped again after a failure is the same one
};
