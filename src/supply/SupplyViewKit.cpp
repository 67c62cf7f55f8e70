/*
 * Holds the shared helpers of the supply views, all stateless themselves: the record readers build
 * on isAbsent(), and the ownership and profile tests read the current session on every call.
 */
#include "SupplyViewKit.h"

#include <QLabel>

#include "ImageNamed.h"
#include "ImageView.h"
#include "LoginManager.h"
#include "SessionStore.h"
#include "Value.h"

namespace SupplyViewKit {

bool isAbsent(const QVariant &v) { return Value::isMissing(v) || Value::isNull(v); }

QString text(const QVariant &v) { return isAbsent(v) ? QString() : Value::str(v); }

bool isOwnId(const QVariant &cruid) {
  // Without this test two absent ids would both turn into texts and could compare as equal.
  if (isAbsent(cruid) || !SessionStore::hasUserInfoRecord()) return false;
  const QVariant own = SessionStore::userInfoRecord().value(QStringLiteral("cruID"));
  if (isAbsent(own)) return false;
  // Comparing texts lets an id stored as a number match the same id stored as a string.
  return Value::str(cruid) == Value::str(own);
}

bool profileComplete() { return LoginManager::sharedManager()->isOver(); }

QFont font(double size) {
  QFont f;
  // Qt rejects pixel sizes of 0 or less, so 0.3 becomes 1, while 11.7 rounds to 12.
  f.setPixelSize(qMax(1, qRound(size)));
  return f;
}

QColor green() { return QColor(12, 176, 50); }
QColor red() { return QColor(255, 0, 0); }
QColor lightGrey() { return QColor(170, 170, 170); }
QColor darkGrey() { return QColor(85, 85, 85); }
QColor grey() { return QColor(128, 128, 128); }
QColor lineColor() { return QColor(222, 222, 222); }
QColor pale() { return QColor(239, 239, 239); }
QColor nameBlue() { return QColor(30, 133, 180); }

QLabel *colourLabel(QWidget *parent, const QColor &colour) {
  auto *label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  // A QLabel does not paint its Window colour unless this is on.
  label->setAutoFillBackground(true);
  QPalette pal = label->palette();
  pal.setColor(QPalette::Window, colour);
  label->setPalette(pal);
  return label;
}

void setImageNamed(ui::ImageView *view, const QString &name) {
  // The name is kept as a dynamic property, since the image itself does not tell it; imageNameOf()
  // reads it back.
  view->setProperty("imageName", name);
  // The picture is requested at the view's present size, so size the view before calling this.
  view->setImage(ui::Image::named(name, view->size()));
}

QString imageNameOf(const QWidget *view) { return view ? view->property("imageName").toString() : QString(); }

}  // namespace SupplyViewKit
