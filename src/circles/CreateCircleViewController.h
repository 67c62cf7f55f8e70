#pragma once
// Creating a circle (its chat group first, then the group's avatar when one
// was chosen, then the circle on the API host with the group's id), or
// changing one (name, avatar, tags and introduction on the host, then the
// group's name).
#include <QImage>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

#include "AddCircleItemViewController.h"
#include "PageDelegates.h"
#include "ImageViewController.h"
#include "ShowShowShow.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>

class ImError;
struct ImGroup;
#include "BarButtonItem.h"
#include "Screen.h"
#include "TableViewCell.h"

// Told when a circle was created or changed, so the opener reloads its lists.
class CreateCircleViewControllerDelegate {
 public:
  virtual ~CreateCircleViewControllerDelegate() = default;
  virtual void didFinish() {}
};

class CreateCircleViewController : public ImageViewController,
                                   public AddCircleItemViewControllerDelegate,
                                   public CreateGroupChooseFriendsViewControllerDelegate,
                                   public ShowShowShowDelegate {
  Q_OBJECT
 public:
  static constexpr int kMaxName = 8;
  static constexpr int kMaxNoteTyped = 300;
  static constexpr int kMaxNote = 100;
  static constexpr double kRowHeight = 44;
  static constexpr double kNoteRowHeight = 120;

  explicit CreateCircleViewController(QObject *parent = nullptr);
  ~CreateCircleViewController() override;

  // NO creates a circle ("创建圈子"), YES changes one ("修改信息").
  bool isChangeOrCreate() const { return isChangeOrCreate_; }
  void setIsChangeOrCreate(bool change) { isChangeOrCreate_ = change; }
  CreateCircleViewControllerDelegate *delegate() const { return delegate_; }
  void setDelegate(CreateCircleViewControllerDelegate *delegate) { delegate_ = delegate; }
  // Change mode: the circle record ("ID", "qName", "HeaderImg", "bq",
  // "remark"), its chat's group id and the callback told YES after a change.
  QVariantMap info() const { return info_; }
  void setInfo(const QVariantMap &info) { info_ = info; }
  QString groupId() const { return groupId_; }
  void setGroupId(const QString &groupId) { groupId_ = groupId; }
  void setChangeCircleMessageSuccessedBlock(std::function<void(bool)> block) {
    changeCircleMessageSuccessedBlock_ = std::move(block);
  }

  // The form.
  QStringList dataSources() const { return dataSources_; }
  QLineEdit *name() const { return name_; }
  QAbstractButton *icon() const { return icon_; }
  QLabel *freinds() const { return freinds_; }
  QLineEdit *tags() const { return tags_; }
  QPlainTextEdit *note() const { return note_; }
  QLabel *fontNum() const { return fontNum_; }
  QImage i() const { return i_; }
  QVariantList array() const { return array_; }
  QStringList items() const { return items_; }
  // The chips shown, in the tags' order (those too wide for the page left out).
  QList<QLabel *> itemLabels() const;
  QString tagsStr() const { return tagsStr_; }
  ui::BarButtonItem *doneButton() const { return doneButton_; }
  // The row widget of a title ("圈子名称", …), or null.
  ui::TableViewCell *rowCell(int row) const;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;

  // Actions.
  void submite();
  void imageButtonPressed();
  void chooseFriends();
  void didFinishSelectedImages(const QVariantList &images) override;
  void yesButtonPressedWithImage(const QVariant &first) override;
  void noButtonPressed() override;
  void didSelectedSomeBuddys(const QVariantList &buddys) override;
  void didFinishEditWithString(const QString &string) override;
  QLabel *getALabel();
  // The tags field never takes the keyboard: it opens the tag editor.
  bool textFieldShouldBeginEditing(QLineEdit *field);
  // An edit of the name (change mode) or the introduction: replacing
  // `rangeLength` characters with `replacement`. False refuses it.
  bool textFieldShouldChangeCharacters(int rangeLength, const QString &replacement);
  bool textViewShouldChangeText(int rangeLength, const QString &replacement);

  // The steps of creating.
  void createGroup();
  void createGroupSuccessedUpdateGroupIconWithGroupId(const QString &groupId);
  void createCircleWithGroupId(const QString &groupId);
  // The check table of "完成": the first refusal, or "" when all pass.
  QString firstRefusal() const;

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void nameDidChange();
  void noteDidChange();
  void buildForm();
  void layoutForm();
  // The tag chips in the tags row, as many as fit the page's width.
  void placeChips();
  void endEditing();
  void enableDone(bool enabled);
  QWidget *hudView();
  void groupMade(const ImGroup &group, const ImError &error);
  void registrationAnswered(const QVariant &reply, const QString &groupId);
  void sendChange();
  void changeAnswered(const QVariant &reply);
  void dissolveGroup(const QString &groupId);

  bool isChangeOrCreate_ = false;
  bool cuttingNote_ = false;
  CreateCircleViewControllerDelegate *delegate_ = nullptr;
  QVariantMap info_;
  QString groupId_;
  std::function<void(bool)> changeCircleMessageSuccessedBlock_;
  QStringList dataSources_;
  QPointer<QScrollArea> scroll_;
  QList<QPointer<ui::TableViewCell>> rows_;
  QPointer<QLineEdit> name_;
  QPointer<QAbstractButton> icon_;
  QPointer<QLabel> freinds_;
  QPointer<QLineEdit> tags_;
  QPointer<QPlainTextEdit> note_;
  QPointer<QLabel> fontNum_;
  QPointer<QLabel> iconHint_;
  ui::LaidOutSize chipsFor_;  // the page's width and growth the chips were placed for
  QPointer<ui::TableViewCell> cell_;
  QPointer<ui::BarButtonItem> doneButton_;
  // The watched widgets as the event filter compares them: a widget being
  // destroyed is no longer of its class, so it is never cast for that.
  QObject *nameObject_ = nullptr, *tagsObject_ = nullptr, *noteObject_ = nullptr, *friendsRowObject_ = nullptr;
  QImage i_;
  QVariantList array_;
  QStringList items_;
  QList<QPointer<QLabel>> itemLabels_;
  QString tagsStr_;
};
