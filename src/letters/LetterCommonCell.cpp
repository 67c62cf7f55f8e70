/*
 * Lays out a form row by its current width and turns focus changes of its field into delegate
 * calls. Setting the title or the button's visibility lays the row out at once, since both change
 * the space left for the field. Edits reach the delegate when the field loses focus, not at each
 * keystroke, and carry the index the owner last set, so a reused row needs its index renewed.
 */
#include "LetterCommonCell.h"

#include <QEvent>
#include <QValidator>

#include "Screen.h"
#include "Util.h"

namespace {

// The rows' text size for a row `width` points wide.
double letterCommonPoint(double width) { return 14 * ui::Screen::scaledFor(width); }

// Refuses a whole change (typed or pasted) that would leave the field longer
// than the cell allows; a paste is never cut to fit.
class LetterCommonPhoneValidator : public QValidator {
 public:
  // QObject needs a non-const parent, hence the cast; as its child, the validator is destroyed
  // with the cell.
  explicit LetterCommonPhoneValidator(const LetterCommonCell *cell) : QValidator(const_cast<LetterCommonCell *>(cell)) {}
  // QLineEdit rejects an edit judged Invalid and keeps its old text: 11 characters pass, 12 do
  // not. Only the length is tested, so letters pass too.
  State validate(QString &input, int &) const override {
    return input.size() > LetterCommonCell::kPhoneLength ? Invalid : Acceptable;
  }
};

}  // namespace

LetterCommonCell::LetterCommonCell(CellStyle style, const QString &reuseIdentifier, QWidget *parent)
    : ui::TableViewCell(style, reuseIdentifier, parent),
      titleLabel_(new QLabel(contentView())),
      inputTF_(new QLineEdit(contentView())),
      actionButton_(new QPushButton(contentView())),
      lineLabel_(new QLabel(contentView())) {
  setSelectionStyle(SelectionStyle::None);
  titleLabel_->setTextFormat(Qt::PlainText);
  inputTF_->setFrame(false);
  // QLineEdit has no signal for gaining focus, so eventFilter watches for it.
  inputTF_->installEventFilter(this);
  // Return ends editing, as the phone's done key does.
  connect(inputTF_, &QLineEdit::returnPressed, inputTF_, [this] { inputTF_->clearFocus(); });
  actionButton_->setStyleSheet(
      QStringLiteral("QPushButton{color:grey;border:0.3px solid grey;border-radius:5px;background:transparent;}"));
  actionButton_->setGeometry(0, 0, 0, 0);
  connect(actionButton_, &QPushButton::clicked, this, [this] {
    if (delegate_) delegate_->actionButtonPressed();
  });
  lineLabel_->setStyleSheet(QStringLiteral("background:rgb(222,222,222);"));
  // Comes last because it runs a layout, which touches all four child widgets.
  setIsShowButton(false);
}

// Must agree with layoutSubviews: 10 above the field, the text size plus 1 for the field, 10
// below. At a scale of 1 that is 14 + 1 + 20 = 35.
double LetterCommonCell::cellHeight(double width) { return letterCommonPoint(width) + 1 + 20; }

QFont LetterCommonCell::rowFont() const {
  QFont f = font();
  // Qt accepts only pixel sizes above zero, so a row without width yet still gets 1.
  f.setPixelSize(qMax(1, qRound(letterCommonPoint(width()))));
  return f;
}

void LetterCommonCell::setTitleString(const QString &title) {
  titleString_ = title;
  titleLabel_->setText(title);
  if (!phoneValidator_) phoneValidator_ = new LetterCommonPhoneValidator(this);
  // A null validator lifts the limit again, which matters when a reused row changes from the phone
  // title to another one. The validator itself is made once and kept.
  inputTF_->setValidator(title == kPhoneTitle ? phoneValidator_ : nullptr);
  relayout();
}

void LetterCommonCell::relayout() {
  setNeedsLayout();
  layoutIfNeeded();
}

void LetterCommonCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  // The title as wide as its text, the field (and the button) in the rest
  // of the row's width, all in a text size for that width.
  const double w = width();
  const double point = letterCommonPoint(w);
  titleLabel_->setFont(rowFont());
  inputTF_->setFont(rowFont());
  QFont small = actionButton_->font();
  small.setPixelSize(qMax(1, qRound(10 * ui::Screen::scaledFor(w))));
  actionButton_->setFont(small);
  // The huge box keeps the title from wrapping, so this is its width on one line.
  const QSizeF size = Util::sizeWithString(titleString_, QSizeF(1e6, 1e6), titleLabel_->font());
  titleLabel_->setGeometry(10, 10, qCeil(size.width()) + 10, qRound(point + 1));
  // QRect::right() is the last column inside the rectangle, so 1 is added. With a title 60 wide,
  // the label covers 10 to 79 and the field starts at 80. In a row 320 wide at scale 1 the field
  // gets 230, or 170 with the button, which then covers 250 to 310.
  const int left = titleLabel_->geometry().right() + 1;
  const double buttonWidth = 60 * ui::Screen::scaledFor(w);
  double fieldWidth = w - left - 10;
  if (isShowButton_) fieldWidth -= buttonWidth;
  // A title wider than the row makes the remaining width negative; the field then shrinks to zero.
  inputTF_->setGeometry(left, 10, qMax(0, qRound(fieldWidth)), qRound(point + 1));
  actionButton_->setGeometry(isShowButton_
                                 ? QRect(left + qRound(fieldWidth), 5, qRound(buttonWidth), qRound(point + 10))
                                 : QRect());
  lineLabel_->setGeometry(0, height() - 1, qRound(w), 1);
}

void LetterCommonCell::setPlaceholderString(const QString &hint) { inputTF_->setPlaceholderText(hint); }
void LetterCommonCell::setValueString(const QString &value) { inputTF_->setText(value); }
void LetterCommonCell::setButtonString(const QString &title) { actionButton_->setText(title); }

// Refusing focus as well keeps the cursor out of a row that only shows a value.
void LetterCommonCell::setEditable(bool editable) {
  inputTF_->setReadOnly(!editable);
  inputTF_->setFocusPolicy(editable ? Qt::StrongFocus : Qt::NoFocus);
}

void LetterCommonCell::setIsShowButton(bool shown) {
  isShowButton_ = shown;
  actionButton_->setVisible(shown);
  relayout();
}

// The owner hears the row's index first and the start of editing second, so it knows the row by
// then. Read-only fields report nothing. The event goes on to the base class in every case, since
// the field still needs it to handle its own focus.
bool LetterCommonCell::eventFilter(QObject *watched, QEvent *event) {
  if (watched == inputTF_ && !inputTF_->isReadOnly()) {
    if (event->type() == QEvent::FocusIn && delegate_) {
      delegate_->inputMessageShouldEditingWithIndex(index_);
      delegate_->textFieldDidBeginEditing();
    } else if (event->type() == QEvent::FocusOut && delegate_) {
      delegate_->inputMessageDidEditEndWithString(inputTF_->text(), index_);
    }
  }
  return ui::TableViewCell::eventFilter(watched, event);
}


