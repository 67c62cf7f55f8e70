/*
 * Draws a row of four flat buttons and reports a press to the delegate as an index from 0 to 3. A
 * press greys its button and gives the others the normal colour, which lasts until another press
 * or a reset through setSelectedIndex. Frames and fonts are worked out again from the width on
 * each resize.
 */
#include "SectionView.h"

#include "Screen.h"

SectionView::SectionView(const QRect &frame, QWidget *parent) : QWidget(parent) {
  setGeometry(frame);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  for (int i = 0; i < 4; ++i) {
    auto *b = new QPushButton(this);
    b->setProperty("tag", kFirstTag + i);
    b->setFlat(true);
    colourButton(b, normalTitleColor());
    connect(b, &QPushButton::clicked, this, [this, i] { buttonPressed(kFirstTag + i); });
    buttons_.append(b);
  }
  // Gives the buttons their frames now, without waiting for a first resize event.
  layoutButtons();
}

void SectionView::resizeEvent(QResizeEvent *) { layoutButtons(); }

void SectionView::layoutButtons() {
  // A quarter of the bar each, as high and in a font as the bar's width makes them.
  const double u = ui::Screen::scaledFor(width());
  const double w = width() / 4.0;
  const int h = int(30 * u);
  for (int i = 0; i < buttons_.size(); ++i) {
    QPushButton *b = buttons_.at(i);
    // Each width is the difference of two truncated edges, so no gaps or overlaps build up. At
    // width 375 the edges are 0, 93, 187, 281 and 375.
    b->setGeometry(int(i * w), 0, int((i + 1) * w) - int(i * w), h);
    QFont f = b->font();
    // Kept at 1 or more, since QFont takes no pixel size of 0.
    f.setPixelSize(qMax(1, int(12 * u)));
    b->setFont(f);
  }
}

SectionView *SectionView::initWithFrame(const QRect &frame, QWidget *parent) { return new SectionView(frame, parent); }

QColor SectionView::normalTitleColor() { return QColor(52, 141, 185); }
QColor SectionView::pressedTitleColor() { return QColor(Qt::gray); }

void SectionView::colourButton(QPushButton *b, const QColor &title) {
  // A half-point border of RGB(222,222,222) around each button.
  b->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: white; border: 1px solid rgb(222,222,222); }")
                       .arg(title.name()));
  b->setProperty("titleColor", title);
}

void SectionView::setTitleArray(const QStringList &titles) {
  titleArray_ = titles;
  // value(i) gives an empty string past the end, so a short list blanks the remaining buttons and
  // extra titles are ignored.
  for (int i = 0; i < buttons_.size(); ++i) buttons_[i]->setText(titles.value(i));
}

void SectionView::setSelectedIndex(int index) {
  if (index != kNoSelection) return;
  for (QPushButton *b : buttons_) colourButton(b, normalTitleColor());
}

void SectionView::buttonPressed(int tag) {
  for (QPushButton *b : buttons_)
    colourButton(b, b->property("tag").toInt() == tag ? pressedTitleColor() : normalTitleColor());
  // Told after the colouring, so a delegate that resets the bar in this call has the last word.
  if (delegate_) delegate_->sectionViewSelectedSeg(tag - kFirstTag);
}
