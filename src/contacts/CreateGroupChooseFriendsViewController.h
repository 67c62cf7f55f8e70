#pragma once
// The page on which a member picks several friends or group members for
// another feature. The mode (`type`) says what is offered and what the right
// button does; mode 4 offers the members of a chat group for a mention and
// hands the chosen records to atSomebodyBlock.
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>
#include <functional>

#include "BaseRootViewController.h"
#include "ImGroup.h"
#include "TableView.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QWidget;

class CreateGroupChooseFriendsViewControllerDelegate {
 public:
  virtual ~CreateGroupChooseFriendsViewControllerDelegate() = default;
  virtual void didSelectedSomeBuddys(const QVariantList &buddys) {}
};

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

 private:
  int type_ = 0;
  QVariantMap perPersonDic_;
  QLabel *selectImg_ = nullptr;
  QLabel *iconImg_ = nullptr;
  QLabel *nameLabel_ = nullptr;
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

  // The offer and the chosen entries, in choosing order.
  QVariantList friendsListArr() const { return friendsListArr_; }
  QVariantList choosenFriendsArr() const { return choosenFriendsArr_; }
  ui::TableView *friendsTable() const { return friendsTable_; }
  QWidget *friendsIconScroll() const { return friendsIconScroll_; }

  void viewDidLoad() override;
  // Mode 4: the group's members through the roster lookup.
  void requestGroupMembers();
  // The right button.
  void leftBarButtonItemPressed();

  int numberOfRowsInSection(ui::TableView *tableView, int section) override;
  ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  double heightForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  void didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  // A tap on a chosen avatar in the strip un-chooses it.
  void choosenFriendsChanged(int index);

  static constexpr double kMentionPopDelay = 0.25;

 private:
  void initScrollView();
  void setFrames();

  int type_ = 0;
  ImGroup group_;
  std::function<void(const QVariantList &)> atSomebodyBlock_;
  CreateGroupChooseFriendsViewControllerDelegate *delegate_ = nullptr;
  QVariantList friendsListArr_;
  QVariantList choosenFriendsArr_;
  QPointer<ui::TableView> friendsTable_;
  QPointer<QWidget> friendsIconScroll_;
  QPointer<QLabel> lineLabel_;
  bool confirmed_ = false;
};
