/*
 * Builds and lays out the scrolling form for publishing a supply or a demand, and reacts to focus,
 * keys and touches in it. viewDidLoad resets the stored state and calls buildForm; each later
 * layout pass places the widgets through layoutForm. The fields and the background report to
 * eventFilter, which opens the address and keyword editors, shifts the view during editing and
 * swaps the content hint in and out. That hint is real text in the box, so code reading the box
 * must compare it with kContentHint. The category picker stands in for the keyboard and lives
 * outside the form, so the destructor deletes it.
 */
#include "PublishSupplyAndDemandViewController.h"
#include "PublishSupplyAndDemandViewControllerKit.h"

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPolygonF>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>

#include "Dispatch.h"
#include "Keyboard.h"
#include "OverlayHudAdd.h"
#include "PageScroll.h"
#include "TabBarController.h"
#include "Value.h"
#include "ViewAnimator.h"
#include "WebRequest.h"

namespace PublishSupplyForm {
// Part of the hint, used to notice that the hint is still in the box with something typed next to
// it.
const QString kContentHintStem = QString::fromUtf8("(200字以内");
const QColor kGreen(12, 176, 50);
const QColor kChipBlue(135, 185, 233);
const QString kHintStyle = QStringLiteral(
    "QPlainTextEdit { color: lightgray; border: 0.5px solid rgba(211,211,211,0.4); border-radius: 7px; }");
const QString kTextStyle = QStringLiteral(
    "QPlainTextEdit { color: black; border: 0.5px solid rgba(211,211,211,0.4); border-radius: 7px; }");
const QString kKindStyle = QStringLiteral(
    "QPushButton { border: 1px solid rgb(12,176,50); border-radius: 4px; color: rgb(12,176,50); background: white; }"
    "QPushButton:checked { background: rgb(12,176,50); color: white; }");

// The rules box: a green box with a white tick when ticked, an empty grey
// outline when not, so both states read at a glance.
QPixmap ruleBoxPixmap(bool ticked, qreal dpr) {
  const int side = PublishSupplyAndDemandViewController::kRuleBoxSide;
  // The pixmap has side times dpr pixels each way, and the ratio is set before painting starts, so
  // all coordinates below stay in points. At dpr 2 the picture has twice the pixels per side but
  // the same size on screen.
  QPixmap pixmap(QSize(side, side) * dpr);
  pixmap.setDevicePixelRatio(dpr);
  // A new pixmap has undefined content, so it is cleared first; the corners outside the rounded
  // box then stay see-through.
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box(1, 1, side - 2, side - 2);
  if (ticked) {
    p.setPen(Qt::NoPen);
    p.setBrush(kGreen);
    p.drawRoundedRect(box, 3, 3);
    QPen tick(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(tick);
    p.setBrush(Qt::NoBrush);
    // The tick's three points are fractions of the side, so it keeps its shape if kRuleBoxSide
    // changes.
    p.drawPolyline(QPolygonF({QPointF(side * 0.24, side * 0.52), QPointF(side * 0.43, side * 0.7),
                              QPointF(side * 0.77, side * 0.3)}));
  } else {
    p.setPen(QPen(QColor(160, 160, 160), 1.5));
    p.setBrush(Qt::white);
    // The outline's path runs 1.5 points inside the pixmap. Half of the 1.5 pen reaches 0.75
    // outwards, which leaves 0.75 free, so the border is not cut off.
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
  }
  return pixmap;
}
}  // namespace PublishSupplyForm

PublishSupplyAndDemandViewController::PublishSupplyAndDemandViewController(QObject *parent)
    : ImageViewController(parent) {
  // The tab bar stays hidden while the form shows, whatever lays the tabs out again.
  setHidesBottomBarWhenPushed(true);
}

PublishSupplyAndDemandViewController::~PublishSupplyAndDemandViewController() {
  // Late upload replies must find nothing to write to.
  ++uploadSequence_;
  for (const QPointer<WebRequest> &r : uploads_)
    if (r) r->cancel();
  // The picker view is taken off the field before it is deleted, so the field is not left with a
  // dead input view. It has no parent widget that would delete it.
  if (typeTextField_) ui::Keyboard::setInputView(typeTextField_, nullptr);
  delete typeInputView_.data();
  // Keyword chips that did not fit the field belong to no widget.
  for (const QPointer<QLabel> &chip : itemLabels_)
    if (chip && !chip->parent()) delete chip.data();
}

// The categories are stored before the page is returned, so they are in place when buildForm
// connects the picker.
PublishSupplyAndDemandViewController *PublishSupplyAndDemandViewController::initWithData(const QVariantList &categories) {
  auto *vc = new PublishSupplyAndDemandViewController;
  vc->pickerDataSource_ = categories;
  return vc;
}

void PublishSupplyAndDemandViewController::viewDidLoad() {
  ImageViewController::viewDidLoad();
  setEdgesForExtendedLayout(EdgeNone);
  setMaxNumber(kMaxPictures);
  // Everything a form collects is emptied before the widgets are built, so they start out matching
  // the stored state.
  items_.clear();
  imgPaths_.clear();
  imgButtons_.clear();
  itemLabels_.clear();
  LLstr_.clear();
  lng_.clear();
  lat_.clear();
  buildForm();
}

void PublishSupplyAndDemandViewController::viewWillAppear(bool animated) {
  ImageViewController::viewWillAppear(animated);
  // Hidden again at each appearance; a page outside a tab bar controller has nothing to hide.
  if (ui::TabBarController *tabs = tabBarController()) tabs->tabBar()->setHidden(true);
}

void PublishSupplyAndDemandViewController::buildForm() {
  using namespace PublishSupplyForm;
  view()->setStyleSheet(QStringLiteral("background: white;"));
  // The form scrolls when the page is shorter than it (320×480).
  formContent_ = new QWidget;
  formScroller_ = PageScroll::createPageScroller(view(), formContent_);
  QWidget *root = formContent_;
  auto makeButton = [&](const QString &caption, bool checkable) {
    auto *b = new QPushButton(caption, root);
    b->setCheckable(checkable);
    return b;
  };
  auto makeField = [&](const QString &placeholder) {
    auto *f = new QLineEdit(root);
    f->setPlaceholderText(placeholder);
    // The filter is what brings this field's focus changes and Return key to eventFilter.
    f->installEventFilter(this);
    return f;
  };
  supplyButton_ = makeButton(QString::fromUtf8("供给"), true);
  needButton_ = makeButton(QString::fromUtf8("需求"), true);
  supplyButton_->setStyleSheet(kKindStyle);
  needButton_->setStyleSheet(kKindStyle);
  connect(supplyButton_, &QPushButton::clicked, this, [this] { supplyOrNeedButtonPressed(supplyButton_); });
  connect(needButton_, &QPushButton::clicked, this, [this] { supplyOrNeedButtonPressed(needButton_); });
  titleTaextField_ = makeField(QString::fromUtf8("标题(15字以内)"));
  detailtextView_ = new QPlainTextEdit(root);
  // The hint goes in before textChanged is connected, so the handler does not run for it and the
  // grey style is set by hand.
  detailtextView_->setPlainText(kContentHint);
  detailtextView_->setStyleSheet(kHintStyle);
  detailtextView_->installEventFilter(this);
  connect(detailtextView_, &QPlainTextEdit::textChanged, this, [this] {
    const QString text = detailtextView_->toPlainText();
    // Grey only while the hint is shown.
    detailtextView_->setStyleSheet(text == kContentHint ? kHintStyle : kTextStyle);
    // Typing into the untouched hint replaces it with what was typed.
    if (text.contains(kContentHintStem) && text != kContentHint) {
      // With the caret after the hint, typing "a" gives the hint plus "a"; removing the hint
      // leaves "a". The style was already switched above, since the text differs from the hint.
      QString typed = text;
      typed.remove(kContentHint);
      // Signals are blocked so that setting the text does not run this handler again from inside
      // itself.
      QSignalBlocker block(detailtextView_);
      detailtextView_->setPlainText(typed);
      // setPlainText puts the cursor back at the start, so without this the next letter would land
      // before the first one.
      detailtextView_->moveCursor(QTextCursor::End);
    }
  });
  phoneTextField_ = makeField(QString::fromUtf8("联系电话(选填)"));
  typeTextField_ = makeField(QString::fromUtf8("选择类别"));
  addressTextField_ = makeField(QString::fromUtf8("选择地址"));
  addressTextField_->setReadOnly(true);
  tagtextField_ = makeField(QString());
  // Read-only, because this field and the address field only serve as a way in: their focus opens
  // a separate editor.
  tagtextField_->setReadOnly(true);
  tagtextField_->setPlaceholderText(QString::fromUtf8("添加关键字"));

  imgScrollView_ = new QScrollArea(root);
  imgScrollView_->setFrameShape(QFrame::NoFrame);
  imgScrollView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  imgScrollView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  stripContent_ = new QWidget;
  stripContent_->resize(0, kThumbSide);
  imgScrollView_->setWidget(stripContent_);
  // The first 55 points of the strip hold the add button.
  addImgButton_ = new QPushButton(QStringLiteral("+"), imgScrollView_);
  connect(addImgButton_, &QPushButton::clicked, this, [this] { showActionSheet(); });

  selectRuleButton_ = makeButton(QString::fromUtf8("我已阅读并同意"), true);
  {
    // The box is drawn at the button's own pixel ratio to stay sharp. QIcon shows the On picture
    // while the button is checked and the Off picture otherwise, so no code has to swap them.
    const qreal dpr = selectRuleButton_->devicePixelRatioF();
    QIcon box;
    box.addPixmap(ruleBoxPixmap(true, dpr), QIcon::Normal, QIcon::On);
    box.addPixmap(ruleBoxPixmap(false, dpr), QIcon::Normal, QIcon::Off);
    selectRuleButton_->setIcon(box);
    selectRuleButton_->setIconSize(QSize(kRuleBoxSide, kRuleBoxSide));
  }
  // The box alone shows the state; the button itself never looks pressed.
  selectRuleButton_->setStyleSheet(QStringLiteral(
      "QPushButton, QPushButton:checked, QPushButton:pressed { border: none; background: transparent;"
      " color: rgb(80,80,80); text-align: left; padding-left: 0px; }"));
  // The form opens with the rules already ticked; setChecked does not emit clicked, so
  // ruleButtonPressed does not run for it.
  selectRuleButton_->setChecked(true);
  connect(selectRuleButton_, &QPushButton::clicked, this, [this] { ruleButtonPressed(); });
  ruleButton_ = makeButton(QString::fromUtf8("《发布规则》"), false);
  ruleButton_->setFlat(true);
  connect(ruleButton_, &QPushButton::clicked, this, [this] { showrule(); });
  submiteButton_ = makeButton(QString::fromUtf8("发布"), false);
  submiteButton_->setStyleSheet(QStringLiteral("QPushButton { background: rgb(12,176,50); color: white; border-radius: 8px; }"));
  connect(submiteButton_, &QPushButton::clicked, this, [this] { submiteButtonPressed(); });

  // The category picker takes the keyboard's place, as wide as the page.
  const int w = view()->width();
  typeInputView_ = new QWidget;
  typeInputView_->setStyleSheet(QStringLiteral("background: white;"));
  typeInputView_->resize(w, 230);
  confirmTypeButton_ = new QPushButton(QString::fromUtf8("确定"), typeInputView_);
  confirmTypeButton_->setGeometry(0, 0, 80, 30);
  confirmTypeButton_->setStyleSheet(QStringLiteral("color: rgb(12,176,50); border: none;"));
  connect(confirmTypeButton_, &QPushButton::clicked, this, [this] { confirmType(); });
  picker_ = new ui::PickerView(typeInputView_);
  picker_->setGeometry(0, 30, w, 200);
  picker_->setDataSource(this);
  picker_->setDelegate(this);
  ui::Keyboard::setInputView(typeTextField_, typeInputView_);

  // A touch on the form's background ends editing.
  view()->installEventFilter(this);
  root->installEventFilter(this);
}

void PublishSupplyAndDemandViewController::viewDidLayoutSubviews() {
  // A layout pass can come before buildForm has run, when there are no widgets to place yet.
  if (!formScroller_) return;
  const int w = view()->width();
  // layoutForm places the widgets and returns the height they need, which the scroller takes as
  // the height of its content.
  PageScroll::placePageScroller(formScroller_, view()->rect(), layoutForm(w));
  typeInputView_->resize(w, typeInputView_->height());
  picker_->setGeometry(0, 30, w, 200);
  placeChips();
}

// Places the rows from top to bottom and returns the height used, which does not depend on w. With
// kThumbSide at 55 the picture strip starts at 338, the rules row at 409 and the submit button at
// 449, and the result is 499.
int PublishSupplyAndDemandViewController::layoutForm(int w) {
  // Compact enough that the picture strip stays clear of the category
  // picker (230 high, the view lifted 30) on a 667-point screen.
  int y = 8;
  // The two buttons share the width less three gaps of 10. At w = 320 each is 145 wide, at x = 10
  // and x = 165, so the second ends at 310.
  supplyButton_->setGeometry(10, y, (w - 30) / 2, 34);
  needButton_->setGeometry(20 + (w - 30) / 2, y, (w - 30) / 2, 34);
  y += 42;
  titleTaextField_->setGeometry(10, y, w - 20, 30);
  y += 38;
  detailtextView_->setGeometry(10, y, w - 20, 90);
  y += 98;
  for (QLineEdit *f : {phoneTextField_.data(), typeTextField_.data(), addressTextField_.data(), tagtextField_.data()}) {
    f->setGeometry(10, y, w - 20, 30);
    y += 38;
  }
  imgScrollView_->setGeometry(10, y, w - 20, kThumbSide);
  addImgButton_->setGeometry(0, 0, kThumbSide, kThumbSide);
  y += kThumbSide + 16;
  selectRuleButton_->setGeometry(10, y, 130, 30);
  ruleButton_->setGeometry(140, y, 110, 30);
  y += 40;
  submiteButton_->setGeometry(10, y, w - 20, 40);
  return y + 40 + 10;
}

// Returning true swallows an event, which happens only for Return and Enter in a line edit; other
// events still reach their widget unless the base class stops them.
bool PublishSupplyAndDemandViewController::eventFilter(QObject *watched, QEvent *event) {
  using namespace PublishSupplyForm;
  const QEvent::Type type = event->type();
  // A field being destroyed still loses its focus on its way out, when it is
  // no line edit or text box any more: it is left alone then.
  const bool focusChange = type == QEvent::FocusIn || type == QEvent::FocusOut;
  if (focusChange && !qobject_cast<QLineEdit *>(watched) && !qobject_cast<QPlainTextEdit *>(watched))
    return ImageViewController::eventFilter(watched, event);
  if (type == QEvent::FocusIn) {
    if (watched == addressTextField_) {
      // The picker is opened from the main queue and not from inside the focus event, so the focus
      // change can finish first.
      Dispatch::mainAsync(this, [this] { openAddressPicker(); });
      return false;
    }
    if (watched == tagtextField_) {
      Dispatch::mainAsync(this, [this] { openTagEditor(); });
      return false;
    }
    // Lifts are relative steps, so each one made on focus in needs its opposite on focus out.
    // Changing only one side would leave the view shifted after editing.
    if (watched == typeTextField_) moveView(-kCategoryLift, kCategoryLiftSeconds);
    if (watched == detailtextView_) {
      // Only a page exactly 320 wide is lifted for the content box, and focus out makes the same
      // test so that the two moves cancel out.
      if (view()->width() == 320) moveView(-kContentLift, kContentLiftSeconds);
      if (detailtextView_->toPlainText() == kContentHint) {
        // With signals blocked the textChanged handler does not run, so the style is set here by
        // hand.
        QSignalBlocker block(detailtextView_);
        detailtextView_->clear();
        detailtextView_->setStyleSheet(kTextStyle);
      }
    }
  } else if (type == QEvent::FocusOut) {
    if (watched == typeTextField_) moveView(kCategoryLift, kCategoryLiftSeconds);
    if (watched == detailtextView_) {
      if (view()->width() == 320) moveView(kContentLift, kContentLiftSeconds);
      // A box left empty gets the hint back, while a box with any text, even a single space, keeps
      // it.
      if (detailtextView_->toPlainText().isEmpty()) {
        QSignalBlocker block(detailtextView_);
        detailtextView_->setPlainText(kContentHint);
        detailtextView_->setStyleSheet(kHintStyle);
      }
    }
  } else if (type == QEvent::KeyPress && qobject_cast<QLineEdit *>(watched)) {
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      hideKeyBoard();
      return true;
    }
  } else if (type == QEvent::MouseButtonPress && (watched == view() || watched == formContent_)) {
    // The press is not swallowed; it only ends editing and then goes on to the base class.
    hideKeyBoard();
  }
  return ImageViewController::eventFilter(watched, event);
}

void PublishSupplyAndDemandViewController::moveView(int dy, double seconds) {
  viewLift_.move(view(), dy, seconds);
}

void PublishSupplyAndDemandViewController::confirmType() {
  // The row the wheel shows is the one chosen, turned or not.
  const int row = picker_->selectedRowInComponent(0);
  // With no row selected the index is negative and the field keeps its text; the picker closes
  // either way.
  if (row >= 0) typeTextField_->setText(titleForRow(picker_, row, 0));
  hideKeyBoard();
}

void PublishSupplyAndDemandViewController::hideKeyBoard() {
  // Only focus inside this page is cleared, so a widget elsewhere in the application keeps its
  // own. Clearing it sends the field a FocusOut, through which eventFilter lowers the view and
  // restores the hint.
  if (QWidget *focus = QApplication::focusWidget())
    if (view()->isAncestorOf(focus) || focus == view()) focus->clearFocus();
}
