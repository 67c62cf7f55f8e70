#pragma once
// "通讯录": the address book's contacts matched with members. Mode 0 asks a
// member to be a friend or invites a non-member by SMS; mode 1 picks a
// contact for a letter and hands back name, phone and member id ("" for a
// non-member). Sections by initial with the index down the right edge.
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QVariantList>
#include <functional>

#include "BaseRootViewController.h"
#include "ContactCell.h"
#include "ImFormOps.h"
#include "SmsComposer.h"
#include "TableView.h"
#include "TableViewSectionIndex.h"

class MyContactListViewController : public BaseRootViewController,
                                    public ui::TableViewDataSource,
                                    public ui::TableViewDelegate,
                                    public ContactCellDelegate,
                                    public SmsComposerDelegate {
  Q_OBJECT
 public:
  using ChooseBlock = std::function<void(const QString &name, const QString &phone, const QString &cruid)>;
  struct PhoneContact {
    QString name;
    QString phone;
  };

  explicit MyContactListViewController(QObject *parent = nullptr);
  ~MyContactListViewController() override;

  int type() const { return type_; }
  void setType(int type) { type_ = type; }
  void setChooseFriendToLetterBlock(ChooseBlock block) { chooseFriendToLetterBlock_ = std::move(block); }

  // The number as the match request sends it, or "" when the person is
  // dropped: "+86" numbers lose their prefix, "-" go, and what is left must
  // have 11 or 13 characters, no "#" and a leading value of 13000000000 or more.
  static QString cleanedPhone(const QString &number);
  // The invitation the SMS carries, ending with the download host's address.
  static QString invitationText();

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;

  // What the page holds (tests, the benchmark).
  QList<PhoneContact> contactArr() const { return contactArr_; }
  QString phonesStr() const { return phonesStr_; }
  QStringList sectionHeadsKeys() const { return sectionHeadsKeys_; }
  QList<QVariantList> contactDataSourceArr() const { return contactDataSourceArr_; }
  ui::TableView *contactTable() const { return contactTable_; }
  ui::TableViewSectionIndex *sectionIndex() const { return sectionIndex_; }
  SmsComposer *composer() const { return composer_; }
  // Turns the match reply's entries into sections (names of "游客" or empty
  // taken from the address book, at the same index).
  void handleWithData(const QVariantList &data);

  // ContactCellDelegate
  void addToMyFriendWithCruid(const QString &cruid, qint64 row, qint64 section) override;
  void inviteToUserWithPhone(const QString &phone, qint64 row, qint64 section) override;
  void chooseFriendToLetterWithName(const QString &name, const QString &phone, const QString &cruid) override;
  // SmsComposerDelegate
  void messageComposeViewControllerDidFinishWithResult(SmsComposer *composer, SmsComposer::Result result) override;

  // Table
  int numberOfSectionsInTableView(ui::TableView *tableView) override;
  int numberOfRowsInSection(ui::TableView *tableView, int section) override;
  ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  QString titleForHeaderInSection(ui::TableView *tableView, int section) override;
  double heightForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  double heightForHeaderInSection(ui::TableView *tableView, int section) override;

 private:
  void loadPerson();
  void copyAddressBook();
  void requestFriendsList();
  void requestFitContacts();
  void setEntryFlag(qint64 row, qint64 section, const QString &key);

  int type_ = 0;
  ChooseBlock chooseFriendToLetterBlock_;
  QPointer<ui::TableView> contactTable_;
  QPointer<ui::TableViewSectionIndex> sectionIndex_;
  QList<PhoneContact> contactArr_;
  QList<QVariantList> contactDataSourceArr_;
  QStringList sectionHeadsKeys_;
  QString phonesStr_;
  QString friendsIdStr_;
  bool bookRead_ = false;
  bool friendsBuilt_ = false;
  bool requestSent_ = false;
  qint64 invitedRow_ = -1;
  qint64 invitedSection_ = -1;
  QSet<QString> requesting_;  // member ids whose friend request is under way
  ImFormOps ops_;              // a request tapped again after a failure is the same one
  QPointer<SmsComposer> composer_;
};
