/*
 * Draws the text elided to the width its parent leaves visible; word-wrapped text goes to QLabel's
 * own painting.
 */
#include "ElidedLabel.h"

#include <QPainter>
#include <QStyle>
#include <algorithm>

namespace ui {

ElidedLabel::ElidedLabel(QWidget *parent) : QLabel(parent) { setTextFormat(Qt::PlainText); }

// A label at x 60 with 70 wide contents and no left margin shows 40 in a parent 100 wide; one
// starting past the edge gets 0.
int ElidedLabel::visibleWidth() const {
  int w = contentsRect().width();
  // A label reaching past its row's edge shows only up to that edge.
  if (const QWidget *p = parentWidget()) w = std::min(w, p->width() - x() - contentsRect().left());
  return std::max(0, w);
}

QString ElidedLabel::shownText() const { return fontMetrics().elidedText(text(), Qt::ElideRight, visibleWidth()); }

void ElidedLabel::paintEvent(QPaintEvent *event) {
  if (wordWrap()) return QLabel::paintEvent(event);
  QPainter p(this);
  QRect r = contentsRect();
  r.setWidth(visibleWidth());
  style()->drawItemText(&p, r, int(alignment()), palette(), isEnabled(), shownText(), foregroundRole());
}

}  // namespace ui
