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
  // The picture (the page's width at the phone sizes, in its own shape) and
  // the name's band scale with the page's own width, and grow above the phone
  // sizes within the window's height: on a wider page the picture keeps to
  // its middle, so the band stays in the window.
  const int w = view()->width();
  const double k = ui::Screen::scaledFor(w), g = ui::Screen::pointsFor(w);
  const int picW = std::min(w, qRound(ui::Screen::kDesignWidth * k)), picH = picW * 726 / 894;
  const int bandH = int(40 * k);
  const int shift = shifted_ ? -kEditingShift : 0;
  imgView_->setGeometry((w - picW) / 2, shift, picW, picH);
  bgView_->setGeometry(0, shift + picH + qRound(30 * g), w, bandH);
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
