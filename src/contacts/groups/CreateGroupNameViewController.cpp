#include "CreateGroupNameViewController.h"
#include "BlankText.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>

#include "AlertView.h"
#include "CreateGroupHeaderImgViewController.h"
#include "Screen.h"
#include "GroupPageKit.h"
#include "NavigationController.h"

CreateGroupNameViewController::CreateGroupNameViewController(QObject *parent) : BaseRootViewController(parent) {
  setHidesBottomBarWhenPushed(true);
}

void CreateGroupNameViewController::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  imgView_ = GroupPageKit::setUpCreateStep(this, QStringLiteral("createGroup"), [this]() { nextStep(); });
  bgView_ = new QWidget(view());
  bgView_->setStyleSheet(QStringLiteral("background: white;"));
  groupNameTF_ = new QLineEdit(bgView_);
  groupNameTF_->setFrame(false);
  groupNameTF_->setPlaceholderText(QStringLiteral("填写群名称"));
  groupNameTF_->setStyleSheet(QStringLiteral("background: white;"));
  groupNameTF_->installEventFilter(this);
  connect(groupNameTF_, &QLineEdit::returnPressed, this, [this]() { groupNameTF_->clearFocus(); });
  view()->installEventFilter(this);
}

void CreateGroupNameViewController::viewDidLayoutSubviews() {
  // The picture and the name's band scale with the page's own width.
  const int w = view()->width();
  const int picH = w * 726 / 894;
  const int bandH = int(40 * ui::Screen::scaledFor(w));
  const int shift = shifted_ ? -kEditingShift : 0;
  imgView_->setGeometry(0, shift, w, picH);
  bgView_->setGeometry(0, shift + picH + 30, w, bandH);
  groupNameTF_->setGeometry(10, 0, std::max(0, w - 20), bandH);
}

void CreateGroupNameViewController::setEditing(bool editing) {
  if (shifted_ == editing) return;
  shifted_ = editing;
  viewDidLayoutSubviews();
}

bool CreateGroupNameViewController::eventFilter(QObject *watched, QEvent *event) {
  // A field being destroyed is no QLineEdit any more: compare only a live one.
  if (qobject_cast<QLineEdit *>(watched) && watched == groupNameTF_) {
    if (event->type() == QEvent::FocusIn) setEditing(true);
    if (event->type() == QEvent::FocusOut) setEditing(false);
  } else if (watched == view()) {
    // A tap anywhere on the page ends editing.
    if (event->type() == QEvent::MouseButtonPress && groupNameTF_) groupNameTF_->clearFocus();
  }
  return false;
}

void CreateGroupNameViewController::nextStep() {
  const QString name = groupNameTF_ ? groupNameTF_->text() : QString();
  if (isBlankText(name)) {
    (new ui::AlertView(QString(), QStringLiteral("请输入群名称"), nullptr, QStringLiteral("确定")))->show();
    return;
  }
  if (name.size() > kMaxNameLength) return showHint(QStringLiteral("群名称不能大于十个字"), -200);
  if (name.contains(QLatin1Char(' '))) return showHint(QStringLiteral("群名称不能包含空格"), -200);
  auto *next = new CreateGroupHeaderImgViewController;
  next->setGroupNameStr(name);
  QPointer<CreateGroupNameViewController> self(this);
  next->setCreateQunSuccessedBlock([self](bool) {
    if (self && self->createQunSuccessedBlock_) self->createQunSuccessedBlock_(true);
  });
  if (navigationController()) navigationController()->pushViewController(next, true);
}
