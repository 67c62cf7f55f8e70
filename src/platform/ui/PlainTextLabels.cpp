#include "PlainTextLabels.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>

namespace ui {
namespace {
bool plainTextLabelsInstalled = false;

class PlainTextLabelFilter : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject *watched, QEvent *event) override {
    // The type first: most events are not a polish.
    if (event->type() == QEvent::Polish)
      if (auto *label = qobject_cast<QLabel *>(watched)) PlainTextLabels::apply(label);
    return false;
  }
};
}  // namespace

void PlainTextLabels::install() {
  if (plainTextLabelsInstalled || !qApp) return;
  plainTextLabelsInstalled = true;
  qApp->installEventFilter(new PlainTextLabelFilter(qApp));
}

bool PlainTextLabels::isInstalled() { return plainTextLabelsInstalled; }

void PlainTextLabels::apply(QLabel *label) {
  // Qt's automatic format would read markup in any text that looks like it.
  if (label && label->textFormat() == Qt::AutoText) label->setTextFormat(Qt::PlainText);
}

}  // namespace ui
