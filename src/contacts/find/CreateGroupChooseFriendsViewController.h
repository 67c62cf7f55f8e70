#pragma once
// The page on which a member picks several friends or group members for
// another feature. The mode (`type`) says what is offered and what the right
// button does: 0 creates a chat group with the chosen friends, 1 hands them
// to the delegate, 2 adds them to a circle and its chat group, 3 to a chat
// group; 4 offers the members of a chat group for a mention and hands the
// chosen records to atSomebodyBlock. The offer is sectioned by initials.
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>
#include <functional>

#include "BaseRootViewController.h"
#include "PageDelegates.h"
#include "ImError.h"
#include "ImFormOps.h"
#include "ImGroup.h"
#include "TableView.h"
#include "TableViewSectionIndex.h"

class ImChatService;
class QLabel;
class QPushButton;
class QScrollArea;
class QWidget;



// A row of the chooser.
class ChooseFriendCell : public ui::TableViewCell {
  Q_OBJECT
 public:
  explicit ChooseFriendCell(const QString &reuseIdentifier = QStringLiteral("FRIENDLISTCELL"));
  int type() const { return type_; }
  void setType(int type) { type_ = type; }
  QVariantMap perPersonDic() const { return perPersonDic_; }
  void setPerPersonDic(const QVariantMap &entry);
  QLabel *nameLabel() const { return nameLabel_; }
  QLabel *selectImg() const { return selectImg_; }
  QLabel *maleOrFemale() const { return maleOrFemale_; }
  QLabel *xinyongWorth() const { return xinyongWorth_; }
  QLabel *trueNameImgView() const { return trueNameImgView_; }
  // A row's height in a list `width` points wide.
  static double cellHeight(double width);

 protected:
  void layoutSubviews() override;

 private:
  int type_ = 0;
  QVariantMap perPersonDic_;
  QLabel *selectImg_ = nullptr;
  QLabel *iconImg_ = nullptr;
  QLabel *nameLabel_ = nullptr;
  QLabel *lineLabel_ = nullptr;
  QLabel *maleOrFemale_ = nullptr;
  QLabel *xinyongWorth_ = nullptr;
  QLabel *trueNameImgView_ = nullptr;
  QLabel *isGoldenImgView_ = nullptr;
};

class CreateGroupChooseFriendsViewController : public BaseRootViewController,
                                               public ui::TableViewDataSource,
                                               public ui::TableViewDelegate {
  Q_OBJECT
 public:
  enum Type { CreateGroup = 0, ReturnToDelegate = 1, AddToCircle = 2, AddToGroup = 3, Mention = 4 };
  explicit CreateGroupChooseFriendsViewController(QObject *parent = nullptr);

  int type() const { return type_; }
  void setType(int type) { type_ = type; }
  ImGroup group() const { return group_; }
  void setGroup(const ImGroup &group) { group_ = group; }
  void setAtSomebodyBlock(std::function<void(const QVariantList &)> fn) { atSomebodyBlock_ = std::move(fn); }
  std::function<void(const QVariantList &)> atSomebodyBlock() const { return atSomebodyBlock_; }
  CreateGroupChooseFriendsViewControllerDelegate *delegate() const { return delegate_; }
  void setDelegate(CreateGroupChooseFriendsViewControllerDelegate *d) { delegate_ = d; }
  using SuccessBlock = std::function<void(bool)>;
  // Mode 0: the group's name, its head picture (Base64 PNG, "" for none).
  QString groupNameStr() const { return groupNameStr_; }
  void setGroupNameStr(const QString &name) { groupNameStr_ = name; }
  QString groupIconStr() const { return groupIconStr_; }
  void setGroupIconStr(const QString &icon) { groupIconStr_ = icon; }
  void setCreateQunSuccessedBlock(SuccessBlock fn) { createQunSuccessedBlock_ = std::move(fn); }
  // Mode 2: the circle's members (records with "cruid"), its id and its chat group's id.
  void setGroupMemberArr(const QVariantList &members) { groupMemberArr_ = members; }
  QVariantList groupMemberArr() const { return groupMemberArr_; }
  QString circleId() const { return circleId_; }
  void setCircleId(const QString &id) { circleId_ = id; }
  QString groupID() const { return groupID_; }
  void setGroupID(const QString &id) { groupID_ = id; }
  void setAddFriendsToCircleSuccessedBlock(SuccessBlock fn) { addFriendsToCircleSuccessedBlock_ = std::move(fn); }
  SuccessBlock addFriendsToCircleSuccessedBlock() const { return addFriendsToCircleSuccessedBlock_; }
  // Mode 3.
  void setAddFriendsToGroupSuccessedBlock(SuccessBlock fn) { addFriendsToGroupSuccessedBlock_ = std::move(fn); }
  // The messaging service (the app's by default).
  void setChatService(ImChatService *chat) { chat_ = chat; }

  // The offer: one list of entries a section (friendsListArr), the same
  // entries in one list, the section letters; the chosen entries, in
  // choosing order.
  QVariantList friendsListArr() const { return friendsListArr_; }
  QVariantList offeredEntries() const;
  QStringList sectionHeadsKeys() const { return sectionHeadsKeys_; }
  ui::TableViewSectionIndex *sectionIndex() const { return sectionIndex_; }
  QVariantList choosenFriendsArr() const { return choosenFriendsArr_; }
  ui::TableView *friendsTable() const { return friendsTable_; }
  QWidget *friendsIconScroll() const { return friendsIconScroll_; }

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  // Modes 0 to 3: the friends, from the contacts through the roster lookup.
  void requestFriendsList();
  // Mode 4: the group's members through the roster lookup.
  void requestGroupMembers();
  // Orders, filters and sections the offer, then reloads.
  void sortSelectArray(const QVariantList &entries);
  // The right button.
  void leftBarButtonItemPressed();

  int numberOfSectionsInTableView(ui::TableView *tableView) override;
  QString titleForHeaderInSection(ui::TableView *tableView, int section) override;
  double heightForHeaderInSection(ui::TableView *tableView, int section) override;
  int numberOfRowsInSection(ui::TableView *tableView, int section) override;
  ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  double heightForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  void didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  // A tap on a chosen avatar in the strip un-chooses it.
  void choosenFriendsChanged(int index);

  static constexpr double kMentionPopDelay = 0.25;
  static constexpr double kAddedPopDelay = 1.0;
  static constexpr double kStripSlideSeconds = 0.5;

 private:
  void initScrollView();
  void setFrames();
  void slideStripToEnd();
  ImChatService &chat() const;
  QVariantMap entryAt(const ui::IndexPath &path) const;
  void setEntryAt(const ui::IndexPath &path, const QVariantMap &entry);
  void setButtonEnabled(bool enabled);
  void createGroup();
  void groupCreated(const ImGroup &group, const ImError &error, const QStringList &form);
  void requestAddFriendsToCircle();
  void requestAddFriendsToGroup();
  void popLater(double seconds);
  QStringList chosenIds() const;
  // What a tap on the button sends (the same again is a retry of it).
  QStringList createForm() const;
  QStringList addForm(const QString &groupId) const;

  int type_ = 0;
  ImGroup group_;
  std::function<void(const QVariantList &)> atSomebodyBlock_;
  CreateGroupChooseFriendsViewControllerDelegate *delegate_ = nullptr;
  QVariantList friendsListArr_;
  QVariantList choosenFriendsArr_;
  QPointer<ui::TableView> friendsTable_;
  QPointer<QWidget> friendsIconScroll_;
  QPointer<QLabel> lineLabel_;
  QPointer<QWidget> stripContent_;
  QPointer<ui::TableViewSectionIndex> sectionIndex_;
  QStringList sectionHeadsKeys_;
  bool confirmed_ = false;
  QString groupNameStr_, groupIconStr_, circleId_, groupID_;
  QVariantList groupMemberArr_;
  SuccessBlock createQunSuccessedBlock_, addFriendsToCircleSuccessedBlock_, addFriendsToGroupSuccessedBlock_;
  ImChatService *chat_ = nullptr;
  // The circle took the chosen friends; a new press retries the chat group only.
  bool circleDone_ = false;
  // A press again after a failure is the same operation while the form is unchanged.
  ImFormOps ops_;
};
