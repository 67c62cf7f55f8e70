#pragma once
// A one-line label of a row: a text too long for the row ends in "…" within
// what shows of the label, instead of being cut inside a character. text()
// stays the whole text.
#include <QLabel>

namespace ui {

class ElidedLabel : public QLabel {
  Q_OBJECT
 public:
  explicit ElidedLabel(QWidget *parent = nullptr);
  // The text as drawn.
  QString shownText() const;

 protected:
  void paintEvent(QPaintEvent *event) override;

 private:
  int visibleWidth() const;
};

}  // namespace ui
