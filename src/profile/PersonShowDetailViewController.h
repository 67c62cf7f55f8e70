#pragma once
// The page that shows one member by id. Callers create it with
// initWithUserCRUID and push it; when its view loads it fetches the member's
// record itself and shows the avatar, the name and the signature.
#include <QLabel>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include "BaseRootViewController.h"
#include "ImageView.h"

class PersonShowDetailViewController : public BaseRootViewController {
  Q_OBJECT
 public:
  // A new page for the member with this id (the page keeps its own copy).
  static PersonShowDetailViewController *initWithUserCRUID(const QString &cruid);

  explicit PersonShowDetailViewController(QObject *parent = nullptr);
  ~PersonShowDetailViewController() override;

  void viewDidLoad() override;

  QString userCRUID() const { return cruid_; }
  // YES hides the page's chat button (the page was opened from that chat).
  bool donotShowChatButton() const { return donotShowChatButton_; }
  void setDonotShowChatButton(bool hide) { donotShowChatButton_ = hide; }
  // The member's record from the last good reply; empty until then.
  QVariantMap personalInfoDic() const { return personalInfoDic_; }
  ui::ImageView *avatarView() const { return avatar_; }
  QLabel *nameLabel() const { return name_; }
  QLabel *signatureLabel() const { return signature_; }

 private:
  void requestPersonInformation();
  void showRecord(const QVariantMap &record);

  QString cruid_;
  bool donotShowChatButton_ = false;
  QVariantMap personalInfoDic_;
  QPointer<ui::ImageView> avatar_;
  QPointer<QLabel> name_;
  QPointer<QLabel> signature_;
};
