/*
 * Lays out a filter panel of three rows, for age, height and place, over a submit button. The
 * constructor makes the fields once and the list only shows them, so what was entered lasts as
 * long as the panel. The two city fields share one input view with a wheel.
 * textFieldShouldBeginEditing loads pickerData_ and sets isCity_ before that wheel is used, and
 * didSelectRow writes the choice to the field isCity_ points at. place() refits everything from
 * the phone-size frames at each resize. Submitting passes no values, it only calls the delegate.
 */
#include "ScreeningView.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include "DatingHint.h"
#include "Dispatch.h"
#include "Keyboard.h"
#include "LoginManager.h"
#include "Screen.h"
#include "Value.h"

const QString ScreeningView::kProvinceFirstHint = QStringLiteral("请先选择省份");

namespace {
const QColor kScreeningPink(255, 64, 129);

// One identifier for each row, so that reuse can only bring back that row's own cell with its own
// fields.
QString screeningRowIdentifier(int row) { return QStringLiteral("ScreeningViewRow%1").arg(row); }

QFont screeningFont(double g) {
  QFont font;
  // Qt takes only pixel sizes above zero, hence the lower bound. A growth of 1 gives 14 pixels,
  // 1.5 gives 21.
  font.setPixelSize(qMax(1, qRound(14 * g)));
  return font;
}

// The frame a row's part has in points at the phone sizes; the panel grows it
// above them.
const char *const kScreeningDesignFrame = "screeningDesignFrame";

// Keeps the phone-size frame on the widget as a property. place() scales from it each time;
// scaling the current geometry instead would add up over repeated resizes. The part is returned so
// that calls can be nested.
template <typename W>
W *screeningDesigned(W *part, const QRect &frame) {
  part->setProperty(kScreeningDesignFrame, frame);
  part->setGeometry(frame);
  return part;
}

QLabel *screeningLabel(const QString &text, const QRect &frame, QWidget *parent) {
  auto *label = screeningDesigned(new QLabel(text, parent), frame);
  label->setAlignment(Qt::AlignCenter);
  return label;
}

void screeningDash(int x, QWidget *parent) {
  // The line sits at 35, the middle of the fields beside it: they start at 20 and are 30 high.
  auto *dash = screeningDesigned(new QWidget(parent), QRect(x, 35, 10, 1));
  dash->setAutoFillBackground(true);
  QPalette pal = dash->palette();
  pal.setColor(QPalette::Window, Qt::darkGray);
  dash->setPalette(pal);
}
}  // namespace

ScreeningView::ScreeningView(QWidget *parent) : QWidget(parent) {
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  // Sized for a phone's width here; resizeEvent fits it to the panel's own.
  const double w = ui::Screen::kDesignWidth;

  // The input view shared by the two city fields: the bar, then the wheel.
  const int bar = int(CommitPickValueView::inputAccessoryViewHeight());
  keyboardView_ = new QWidget;  // owned here; the keyboard only shows it
  keyboardView_->resize(int(w), bar + 200);
  keyboardView_->setAutoFillBackground(true);
  QPalette barPal = keyboardView_->palette();
  barPal.setColor(QPalette::Window, QColor(245, 245, 245));
  keyboardView_->setPalette(barPal);
  commitPickValueView_ = CommitPickValueView::initWithFrame(QRect(0, 0, int(w), bar), keyboardView_);
  commitPickValueView_->setDelegate(this);
  pickerView_ = new ui::PickerView(keyboardView_);
  pickerView_->setGeometry(0, bar, int(w), 200);
  pickerView_->setAutoFillBackground(true);
  pickerView_->setPalette(pal);
  pickerView_->setDataSource(this);
  pickerView_->setDelegate(this);

  const char *titles[3] = {"年龄", "身高", "城市"};
  for (int r = 0; r < 3; ++r) {
    auto *cell = new ui::TableViewCell(ui::TableViewCell::CellStyle::Default, screeningRowIdentifier(r), this);
    // The rows are children of the panel until the list takes them, so they stay hidden to keep
    // them from showing in its corner.
    cell->hide();
    cell->setSelectionStyle(ui::TableViewCell::SelectionStyle::None);
    screeningLabel(QString::fromUtf8(titles[r]), QRect(0, 20, 60, 30), cell->contentView());
    rows_[r] = cell;
  }
  QWidget *ageRow = rows_[0]->contentView();
  // The row's parts run from left to right without overlap: field 80 to 140, dash 145 to 155,
  // field 160 to 220.
  age1_ = makeField(QRect(80, 20, 60, 30), ageRow);
  screeningDash(145, ageRow);
  age2_ = makeField(QRect(160, 20, 60, 30), ageRow);
  QWidget *heightRow = rows_[1]->contentView();
  height1_ = makeField(QRect(80, 20, 80, 30), heightRow);
  screeningLabel(QStringLiteral("cm"), QRect(160, 20, 30, 30), heightRow);
  screeningDash(195, heightRow);
  height2_ = makeField(QRect(210, 20, 80, 30), heightRow);
  screeningLabel(QStringLiteral("cm"), QRect(290, 20, 30, 30), heightRow);
  // Digits only, as the phone's number pad gives: a pasted word, an emoji or
  // an input method's text is not taken.
  for (QLineEdit *f : {age1_, age2_, height1_, height2_}) {
    // The hint only suggests a keyboard; the validator is what refuses other characters. Its
    // pattern also accepts empty text, so a field can be cleared again.
    f->setInputMethodHints(Qt::ImhDigitsOnly);
    f->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), f));
  }
  QWidget *cityRow = rows_[2]->contentView();
  city1_ = makeField(QRect(80, 20, 100, 30), cityRow);
  screeningDash(185, cityRow);
  city2_ = makeField(QRect(200, 20, 100, 30), cityRow);
  for (QLineEdit *f : {city1_, city2_}) {
    // Both fields show the same input view, so the wheel's content has to be reloaded whenever
    // editing moves from one to the other. The event filter below sees to that.
    ui::Keyboard::setInputView(f, keyboardView_);
    f->installEventFilter(this);
  }

  tableView_ = new ui::TableView(ui::TableView::Style::Plain, this);
  tableView_->setScrollEnabled(false);
  tableView_->setAllowsSelection(false);
  tableView_->setTableFooterView(new QWidget);
  // Set only after rows_ is filled, since the list gets its cells from there.
  tableView_->setDataSource(this);
  tableView_->setDelegate(this);

  submitButton_ = new QPushButton(QStringLiteral("确定"), this);
  connect(submitButton_, &QPushButton::clicked, this, [this] { submitButtonPressed(); });
}

// The fields let go of the input view before it is deleted, so no field is left pointing at a dead
// widget. They still exist here, because Qt deletes child widgets after this body. The input view
// has no parent and must be deleted by hand.
ScreeningView::~ScreeningView() {
  for (QLineEdit *f : {city1_, city2_}) ui::Keyboard::setInputView(f, nullptr);
  delete keyboardView_;
}

ScreeningView *ScreeningView::initWithFrame(const QRect &frame, QWidget *parent) {
  auto *view = new ScreeningView(parent);
  view->setGeometry(frame);
  view->place();  // a hidden panel hears of its size only when it shows
  return view;
}

QLineEdit *ScreeningView::makeField(const QRect &frame, QWidget *parent) {
  auto *field = screeningDesigned(new QLineEdit(parent), frame);
  field->setAlignment(Qt::AlignCenter);
  field->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid rgb(200,200,200); border-radius: 5px;"
                                      " background: white; }"));
  return field;
}

// The panel spans its page. Its rows and their parts are in points at the
// phone sizes, the button scaled with the width, and above the phone sizes
// all grow by one growth, which the window's height bounds: the city row
// stays above the wheel that rises for it.
void ScreeningView::resizeEvent(QResizeEvent *) { place(); }

// Fits all parts to the current width: g scales the rows and the wheel, k the button. It starts
// from fixed design numbers, so it can be called any number of times.
void ScreeningView::place() {
  const double g = ui::Screen::pointsFor(width()), k = ui::Screen::scaledFor(width());
  const int bar = int(CommitPickValueView::inputAccessoryViewHeight());
  const int wheel = qRound(200 * g);
  keyboardView_->resize(width(), bar + wheel);
  commitPickValueView_->setGeometry(0, 0, width(), bar);
  pickerView_->setGeometry(0, bar, width(), wheel);
  const QFont font = screeningFont(g);
  for (ui::TableViewCell *row : rows_) {
    // Only direct children are parts of the row, and those without a stored frame are skipped. At
    // a growth of 1.5 a field at 80, 20 sized 60 by 30 goes to 120, 30 sized 90 by 45, or higher
    // if its line needs it.
    for (QWidget *part : row->contentView()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
      const QRect d = part->property(kScreeningDesignFrame).toRect();
      if (d.isNull()) continue;
      part->setFont(font);
      // A dash stays a line one point high; a text's frame holds its line.
      const double h = d.height() == 1 ? 1 : ui::Screen::atLeastLine(d.height() * g, font);
      part->setGeometry(QRectF(d.x() * g, d.y() * g, d.width() * g, h).toRect());
    }
  }
  // The list asks its rows' heights again at its new width.
  tableView_->setGeometry(0, 0, width(), qRound(3 * rowHeight()));
  submitButton_->setFont(font);
  submitButton_->resize(QSizeF(250 * k, ui::Screen::atLeastLine(40 * k, font)).toSize());
  submitButton_->setStyleSheet(QStringLiteral("QPushButton { background: rgb(255,64,129); color: white; border: none;"
                                              " border-radius: %1px; }")
                                   .arg(qRound(5 * k)));
  // Centred across the panel and around 230 points down. At phone size a 40-point button starts at
  // 210, just where the three 70-point rows end.
  submitButton_->move(QPointF(width() / 2.0 - submitButton_->width() / 2.0, 230 * g - submitButton_->height() / 2.0)
                          .toPoint());
}

// ---- Fields ----

bool ScreeningView::textFieldShouldBeginEditing(QLineEdit *field) {
  // A city can be chosen only within a province, so without one the field is refused and the hint
  // explains why.
  if (field == city2_ && city1_->text().isEmpty()) {
    endEditing();
    datingShowHint(kProvinceFirstHint);
    return false;
  }
  if (field == city1_) {
    // The data and isCity_ are set before the reload, because the wheel reads its rows from this
    // object. The city text is emptied as soon as the province field opens, even if no new
    // province is then picked.
    pickerData_ = LoginManager::sharedManager()->cityNames();
    isCity_ = false;
    city2_->clear();
    pickerView_->reloadAllComponents();
    return true;
  }
  if (field == city2_) {
    for (const QVariant &v : LoginManager::sharedManager()->cityNames()) {
      const QVariantMap province = v.toMap();
      // The province is found by the name shown in its field, and the first match is taken. If its
      // city entry is not a list, the wheel gets no rows.
      if (Value::text(province.value(QStringLiteral("Name"))) != city1_->text()) continue;
      const QVariant cities = province.value(QStringLiteral("Data"));
      pickerData_ = Value::isList(cities) ? cities.toList() : QVariantList();
      break;
    }
    isCity_ = true;
    pickerView_->reloadAllComponents();
  }
  return true;
}

bool ScreeningView::eventFilter(QObject *watched, QEvent *event) {
  auto *field = qobject_cast<QLineEdit *>(watched);
  if (!field || (field != city1_ && field != city2_)) return QWidget::eventFilter(watched, event);
  // Chosen on the picker only: the keys type nothing into a city field.
  if (event->type() == QEvent::KeyPress || event->type() == QEvent::InputMethod) {
    // Returning true swallows the event. An input method event counts as key 0 and is swallowed
    // too; only Tab and Backtab get through, so the focus can still move on.
    const int key = event->type() == QEvent::KeyPress ? static_cast<QKeyEvent *>(event)->key() : 0;
    return key != Qt::Key_Tab && key != Qt::Key_Backtab;
  }
  if (event->type() == QEvent::MouseButtonPress) {
    // A press in the field being edited must not ask again, as that would reload the wheel and,
    // for the province, empty the city.
    if (field->hasFocus()) return false;
    if (!textFieldShouldBeginEditing(field)) return true;
    // Remembers that this press was already checked. The focus event it causes finds the mark,
    // clears it and goes through without a second check.
    approved_ = field;
    return false;
  }
  if (event->type() == QEvent::FocusIn) {
    if (approved_ == field) {
      approved_ = nullptr;
      return false;
    }
    // Focus by other means than a tap asks too.
    if (!textFieldShouldBeginEditing(field)) {
      QPointer<QLineEdit> guard(field);
      // The focus change is still under way here, so giving it up is put off until the event is
      // done. The guard covers a field deleted in the meantime.
      Dispatch::mainAsync(this, [guard] {
        if (guard) guard->clearFocus();
      });
    }
  }
  return QWidget::eventFilter(watched, event);
}

void ScreeningView::endEditing() {
  QWidget *focus = QApplication::focusWidget();
  if (focus && isAncestorOf(focus)) focus->clearFocus();
}

// A click on a bare part of the panel closes the keyboard.
void ScreeningView::mouseReleaseEvent(QMouseEvent *event) {
  endEditing();
  QWidget::mouseReleaseEvent(event);
}

// didSelectRow has already written the choice into the field, so all that is left is to close the
// wheel.
void ScreeningView::okButtonPressed() { endEditing(); }

void ScreeningView::cancelButtonPressed() { endEditing(); }

void ScreeningView::submitButtonPressed() {
  endEditing();
  // The delegate is optional, and it can also decline the call by overriding the respondsTo
  // method.
  if (delegate_ && delegate_->respondsToSubmiteButtonPressed()) delegate_->submiteButtonPressed();
}

// ---- Table ----

int ScreeningView::numberOfRowsInSection(ui::TableView *, int) { return 3; }

// Used both for each row and for the list's height in place(), so three rows fill the list exactly
// and it need not scroll.
double ScreeningView::rowHeight() const { return 70 * ui::Screen::pointsFor(width()); }

double ScreeningView::heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &) { return rowHeight(); }

ui::TableViewCell *ScreeningView::cellForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) {
  const int r = std::clamp(indexPath.row, 0, 2);
  // The rows hold the panel's own fields, so the same cell comes back every time.
  if (ui::TableViewCell *cell = tableView->dequeueReusableCellWithIdentifier(screeningRowIdentifier(r))) return cell;
  return rows_[r];
}

// ---- Picker ----

int ScreeningView::numberOfComponentsInPickerView(ui::PickerView *) { return 1; }

int ScreeningView::numberOfRowsInComponent(ui::PickerView *, int) { return int(pickerData_.size()); }

QString ScreeningView::titleForRow(ui::PickerView *, int row, int) {
  // QList::value gives an invalid QVariant for a row outside the list, so no check is needed here.
  // didSelectRow indexes with brackets and has to check first.
  return Value::text(pickerData_.value(row).toMap().value(QStringLiteral("Name")));
}

void ScreeningView::didSelectRow(ui::PickerView *, int row, int) {
  if (row < 0 || row >= pickerData_.size()) return;
  const QVariantMap record = pickerData_[row].toMap();
  const QString name = Value::text(record.value(QStringLiteral("Name")));
  const QString id = Value::text(record.value(QStringLiteral("id")));
  // Provinces and cities use the same record keys, so only isCity_ decides which field and which
  // id are set.
  if (isCity_) {
    city2_->setText(name);
    cityID_ = id;
  } else {
    city1_->setText(name);
    provinceID_ = id;
  }
}
