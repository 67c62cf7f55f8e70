/*
 * Runs a feedback form whose prompt is the field's real text, not a placeholder, so focus handling
 * and sending both compare the text with kPrompt. Focus events caught by the event filter swap
 * prompt and input, and textChanged feeds the length limit and the counter. Both paths edit the
 * field from code and raise applyingLimit_ meanwhile, so that their own changes are not taken for
 * typing. Sending passes through sending_ and MeService::sendFeedback, and success pops the page.
 */
#include "SubmitAdvanceViewController.h"

#include "BlankText.h"

#include <QEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>

#include "Dispatch.h"
#include "MeService.h"
#include "NavigationController.h"
#include "Screen.h"
#include "TabBar.h"
#include "TabBarController.h"

const QString SubmitAdvanceViewController::kPrompt = QStringLiteral("有您宝贵的意见，我们将会做的更好");

namespace {
QString feedbackCounterText(qsizetype length) { return QStringLiteral("当前%1字，限500字").arg(length); }
const QString kFeedbackGreyText = QStringLiteral("QPlainTextEdit{color:gray;border:1px solid rgb(90,90,90);border-radius:4px;}");
const QString kFeedbackBlackText = QStringLiteral("QPlainTextEdit{color:black;border:1px solid rgb(90,90,90);border-radius:4px;}");
}  // namespace

SubmitAdvanceViewController::SubmitAdvanceViewController(QObject *parent) : BaseRootViewController(parent) {}

void SubmitAdvanceViewController::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  setEdgesForExtendedLayout(EdgeBottom);
  view()->installEventFilter(this);
  // The getters build each control on first use. setParent hides a widget, so show has to follow
  // it.
  for (QWidget *w : {static_cast<QWidget *>(textView()), static_cast<QWidget *>(sumLabel()),
                     static_cast<QWidget *>(commitBtn())}) {
    w->setParent(view());
    w->show();
  }
}

void SubmitAdvanceViewController::viewWillAppear(bool animated) {
  BaseRootViewController::viewWillAppear(animated);
  if (ui::TabBarController *tabs = tabBarController()) tabs->tabBar()->setHidden(true);
}

QPlainTextEdit *SubmitAdvanceViewController::textView() {
  if (!textView_) {
    textView_ = new QPlainTextEdit;
    textView_->installEventFilter(this);
    // textView_ is assigned by now, which showPrompt needs because it uses the member directly.
    showPrompt();
    connect(textView_, &QPlainTextEdit::textChanged, this, [this] { textViewDidChange(); });
  }
  return textView_;
}

QLabel *SubmitAdvanceViewController::sumLabel() {
  if (!sumLabel_) {
    sumLabel_ = new QLabel;
    sumLabel_->setTextFormat(Qt::PlainText);
    sumLabel_->setStyleSheet(QStringLiteral("color:gray;"));
    sumLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    sumLabel_->setText(feedbackCounterText(0));
  }
  return sumLabel_;
}

QPushButton *SubmitAdvanceViewController::commitBtn() {
  if (!commitBtn_) {
    commitBtn_ = new QPushButton(QStringLiteral("提交"));
    commitBtn_->setStyleSheet(
        QStringLiteral("QPushButton{background:rgb(12,176,50);color:white;border:none;border-radius:5px;}"));
    connect(commitBtn_, &QPushButton::clicked, this, [this] { commitBtnPressed(); });
  }
  return commitBtn_;
}

// From the page's own width: the field, the counter under its right end and
// the button below, their heights and the counter's font scaled as designed
// for 320 points (grown above the phone sizes within the window's height, so
// 提交 stays in the window), the gaps in points.
void SubmitAdvanceViewController::viewDidLayoutSubviews() {
  // At 320 points k is 1: the field is 300 by 200 at (10, 10) and its bottom() is 209, since QRect
  // counts the last row inside. The added 1 steps past that row, which puts the counter at y 215
  // and the button at y 260.
  const double w = view()->width(), k = ui::Screen::scaledFor(w);
  textView()->setGeometry(10, 10, int(w - 20), int(200 * k));
  const QRect field = textView()->geometry();
  QFont font = sumLabel()->font();
  font.setPixelSize(qMax(1, int(10 * k)));
  sumLabel()->setFont(font);
  sumLabel()->setGeometry(0, field.bottom() + 1 + 5, int(w - 10), int(ui::Screen::atLeastLine(12 * k, font)));
  commitBtn()->setGeometry(40, field.bottom() + 1 + 50, int(w - 80), int(ui::Screen::atLeastLine(35 * k, commitBtn()->font())));
}

void SubmitAdvanceViewController::showPrompt() {
  applyingLimit_ = true;
  textView_->setStyleSheet(kFeedbackGreyText);
  textView_->setPlainText(kPrompt);
  applyingLimit_ = false;
}

// Text other than the prompt is the member's own and stays when focus returns. The counter needs
// no update here, as it already reads 0 while the prompt shows.
void SubmitAdvanceViewController::textViewDidBeginEditing() {
  if (textView()->toPlainText() != kPrompt) return;
  applyingLimit_ = true;
  textView()->clear();
  textView()->setStyleSheet(kFeedbackBlackText);
  applyingLimit_ = false;
}

void SubmitAdvanceViewController::textViewDidChange() {
  if (applyingLimit_) return;
  QString text = textView()->toPlainText();
  // size() counts UTF-16 units, so an emoji outside the basic plane counts as 2. Text exactly at
  // the limit passes untouched.
  if (text.size() > MeService::kFeedbackLimit) {
    showHint(QStringLiteral("超过500字了"), -250);
    text = MeService::cutFeedback(text);
    applyingLimit_ = true;
    // setPlainText emits textChanged at once and puts the cursor at the start. The flag stops this
    // method from entering itself, and moveCursor lets typing go on at the end. The counter below
    // then shows the length after the cut.
    textView()->setPlainText(text);
    textView()->moveCursor(QTextCursor::End);
    applyingLimit_ = false;
  }
  sumLabel()->setText(feedbackCounterText(text.size()));
}

// Only a truly empty field gets the prompt back. Spaces alone stay as text and are refused later
// by the blank check in commitBtnPressed.
void SubmitAdvanceViewController::textViewDidEndEditing() {
  if (!textView()->toPlainText().isEmpty()) return;
  showPrompt();
  sumLabel()->setText(feedbackCounterText(0));
}

void SubmitAdvanceViewController::commitBtnPressed() {
  const QString text = textView()->toPlainText();
  if (isBlankText(text) || text == kPrompt) return showHint(QStringLiteral("说点什么吧!!!"), -250);
  // When the gate refuses this text, the press ends without a request. Each accepted begin is
  // matched by an end in the answer, for success and failure alike.
  if (!sending_.begin(text)) return;
  // The answer can arrive after the page is gone, so the callbacks hold a guarded pointer and test
  // it before use. The delayed pop tests again, because the page may also go during that half
  // second.
  QPointer<SubmitAdvanceViewController> self(this);
  MeService::sendFeedback(HTTPRequest(), text, [self](const MeService::Outcome &outcome) {
    if (!self) return;
    self->sending_.end(outcome.done);
    // The text stays on a failed send, so the member can try again; a
    // refusal says the host's own words, not a network failure.
    if (!outcome.done) return self->showHint(outcome.failure);
    Dispatch::after(0.5, self, [self] {
      if (self && self->navigationController()) self->navigationController()->popViewController(true);
    });
  });
}

bool SubmitAdvanceViewController::eventFilter(QObject *watched, QEvent *event) {
  // Only the live field: one being destroyed still reaches the filter (its
  // focus going) and is no text view any more.
  if (qobject_cast<QPlainTextEdit *>(watched) && watched == textView_) {
    if (event->type() == QEvent::FocusIn) textViewDidBeginEditing();
    if (event->type() == QEvent::FocusOut) textViewDidEndEditing();
  } else if (watched == view() && event->type() == QEvent::MouseButtonRelease) {
    // Losing focus sends FocusOut to the field, which restores the prompt if nothing was typed.
    textView()->clearFocus();
  }
  return BaseRootViewController::eventFilter(watched, event);
}
