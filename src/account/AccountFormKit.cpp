/*
 * Builds and restyles the widgets of a form page: a coloured page with a title bar, buttons, text
 * fields, captions and a button that counts down. Widgets get their frames when made, except the
 * title bar and its title, which placeTitledPage lays out from the page's current width. A
 * button's colour is kept both in its style sheet and in a property, and setButtonBackground
 * writes the two together so that buttonBackground can read it back. The countdown changes its
 * button through the same function.
 */
#include "AccountFormKit.h"
#include "ElidedLabel.h"
#include "LiveText.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>


namespace {
const char *kBackgroundProperty = "accountBackground";
}

// The root has no parent, so the caller must take ownership of it; the bar, title and back button
// belong to the root and go with it.
AccountFormKit::TitledPage AccountFormKit::titledPage(const QString &title, const QColor &background) {
  TitledPage page;
  page.root = new QWidget;
  page.root->setAutoFillBackground(true);
  QPalette p = page.root->palette();
  p.setColor(QPalette::Window, background);
  page.root->setPalette(p);

  page.bar = new QWidget(page.root);
  page.bar->setStyleSheet(QStringLiteral("background-color: rgb(12,176,50);"));
  page.title = new QLabel(title, page.bar);
  page.title->setAlignment(Qt::AlignCenter);
  page.title->setStyleSheet(QStringLiteral("color: white; font-size: 18px; background: transparent;"));
  page.backButton = new QPushButton(QStringLiteral("返回"), page.bar);
  page.backButton->setGeometry(8, 27, 60, 30);
  page.backButton->setStyleSheet(
      QStringLiteral("color: white; border: none; font-size: 16px; background: transparent;"));
  return page;
}

// Must run again whenever the root's width changes. The title keeps 80 pixels free on both sides,
// which clears the back button ending at x = 68 and keeps the text centred: a 375 wide page gives
// it 215.
void AccountFormKit::placeTitledPage(const TitledPage &page) {
  const int w = page.root->width();
  page.bar->setGeometry(0, 0, w, kTopBarHeight);
  page.title->setGeometry(80, 20, w - 160, 44);
}

QPushButton *AccountFormKit::button(QWidget *parent, const QString &title, const QRect &frame) {
  auto *b = new QPushButton(title, parent);
  b->setGeometry(frame);
  b->setCursor(Qt::PointingHandCursor);
  setButtonBackground(b, green());
  return b;
}

// Replaces the whole style sheet, so the font size returns to 15px with every colour change.
void AccountFormKit::setButtonBackground(QPushButton *button, const QColor &color) {
  if (!button) return;
  button->setProperty(kBackgroundProperty, color);
  button->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: white; border: none;"
                                       " border-radius: 7px; font-size: 15px; }")
                            .arg(color.name()));
}

// Gives an invalid colour for a null button or one that never went through setButtonBackground.
QColor AccountFormKit::buttonBackground(const QPushButton *button) {
  return button ? button->property(kBackgroundProperty).value<QColor>() : QColor();
}

QLineEdit *AccountFormKit::field(QWidget *parent, const QString &placeholder, const QRect &frame, bool secure) {
  auto *f = new QLineEdit(parent);
  f->setGeometry(frame);
  f->setPlaceholderText(placeholder);
  if (secure) f->setEchoMode(QLineEdit::Password);
  f->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid #c8c8c8; border-radius: 5px; padding: 0 6px;"
                                  " background: white; font-size: 15px; }"));
  return f;
}

// A font size in a style sheet wins over setFont, so where the sheet names one in px it is
// rewritten there; otherwise the widget's font is changed. Sizes are rounded and held at 1 or
// more: 15.6 becomes 16, and 0.2 becomes 1.
void AccountFormKit::setFontSize(QWidget *control, double pixels) {
  if (!control) return;
  const int size = qMax(1, qRound(pixels));
  static const QRegularExpression sheetSize(QStringLiteral("font-size:\\s*\\d+px"));
  QString sheet = control->styleSheet();
  if (sheet.contains(sheetSize)) {
    sheet.replace(sheetSize, QStringLiteral("font-size: %1px").arg(size));
    // A new sheet polishes the control again: only when it changes.
    if (sheet != control->styleSheet()) control->setStyleSheet(sheet);
    return;
  }
  QFont font = control->font();
  font.setPixelSize(size);
  control->setFont(font);
}

QLabel *AccountFormKit::label(QWidget *parent, const QString &text, const QRect &frame, const QColor &color) {
  // A caption its frame cannot hold ends in "…" rather than in a cut stroke.
  auto *l = new ui::ElidedLabel(parent);
  l->setText(text);
  l->setGeometry(frame);
  QFont font = l->font();
  font.setPixelSize(16);
  l->setFont(font);
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, color);
  l->setPalette(p);
  return l;
}

// Takes the focus away only when it lies on the view or inside it, so a field elsewhere keeps its
// cursor.
void AccountFormKit::endEditing(QWidget *view) {
  QWidget *focus = QApplication::focusWidget();
  if (view && focus && (focus == view || view->isAncestorOf(focus))) focus->clearFocus();
}

// The button is asked for again at each call instead of being held as a pointer, so the function
// may return null once there is no button and the step is skipped. While counting, the button is
// grey and disabled, and 59 reads "59秒后点击"; the second callback makes it green and usable again.
std::unique_ptr<SmsCountdown> AccountFormKit::smsButtonCountdown(QObject *owner, std::function<QPushButton *()> button) {
  return std::make_unique<SmsCountdown>(
      owner,
      [button](long second) {
        QPushButton *b = button();
        if (!b) return;
        b->setEnabled(false);
        setButtonBackground(b, lightGrey());
        ui::markLiveText(b);
        b->setText(QStringLiteral("%1秒后点击").arg(second));
      },
      [button] {
        QPushButton *b = button();
        if (!b) return;
        setButtonBackground(b, green());
        b->setEnabled(true);
        b->setText(QStringLiteral("获取验证码"));
      });
}
