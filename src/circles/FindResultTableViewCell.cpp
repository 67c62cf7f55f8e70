#include "FindResultTableViewCell.h"

#include <QLabel>
#include <algorithm>

#include "CircleCellKit.h"
#include "HostConfig.h"
#include "ImageNamed.h"
#include "NSStringNow.h"
#include "RemoteImage.h"
#include "Value.h"

namespace {
const char *const kFindChipTagProperty = "viewTag";
}

FindResultTableViewCell::FindResultTableViewCell(CellStyle style, const QString &reuseIdentifier, QWidget *parent)
    : ui::TableViewCell(style, reuseIdentifier, parent),
      icon_(new CircleCellKit::RingedAvatar(contentView())),
      name_(CircleCellKit::label(contentView(), 17)),
      number_(CircleCellKit::label(contentView(), 14, CircleCellKit::lightGrey())) {
  icon_->setGeometry(5, 5, 50, 50);
  icon_->setCornerRadius(25);
  icon_->setContentMode(ui::ImageView::ContentMode::ScaleAspectFill);
  icon_->setImage(ui::Image::named(QStringLiteral("morenqun")));
  name_->setGeometry(60, 5, 200, 20);
  number_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

// The counts and the tag strip follow the row's own width.
void FindResultTableViewCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  const int w = width();
  number_->setGeometry(w - 60 - 40, 15 - 10, 80, 20);
  if (subtitles_ && subtitles_->width() != w - 70) {
    // 20 high as designed, plus the 5 points the chips reach below it (a
    // phone draws past a view's edge; Qt clips).
    subtitles_->setGeometry(60, 25, w - 70, 25);
    placeChips();
  }
}

FindResultTableViewCell *FindResultTableViewCell::initWithStyle(CellStyle style, const QString &reuseIdentifier) {
  return new FindResultTableViewCell(style, reuseIdentifier);
}

QLabel *FindResultTableViewCell::getALabel() {
  auto *chip = new QLabel;
  chip->setTextFormat(Qt::PlainText);
  chip->setFont(CircleCellKit::font(12));
  chip->setAlignment(Qt::AlignCenter);
  chip->setStyleSheet(QStringLiteral("background:rgb(135,185,233);color:white;border-radius:2px;"));
  return chip;
}

QList<QLabel *> FindResultTableViewCell::chips() const {
  QList<QLabel *> out;
  if (!subtitles_) return out;
  for (QObject *o : subtitles_->children())
    if (auto *l = qobject_cast<QLabel *>(o); l && l->property(kFindChipTagProperty).toInt() == kChipTag) out << l;
  std::sort(out.begin(), out.end(), [](QLabel *a, QLabel *b) { return a->x() < b->x(); });
  return out;
}

void FindResultTableViewCell::setData(const QVariantMap &circle) {
  data_ = circle;
  name_->setText(Value::text(circle.value(QStringLiteral("qName"))));

  // A missing count reads like a null one: no "(null)人" in a list.
  const QVariant y = circle.value(QStringLiteral("y"));
  const QVariant posts = circle.value(QStringLiteral("yl5"));
  const QString members = Value::isNull(y) || Value::isMissing(y) ? QStringLiteral("0") : Value::str(y);
  const QString count = Value::isNull(posts) || Value::isMissing(posts) ? QStringLiteral("0") : Value::str(posts);
  number_->setText(QStringLiteral("%1人-%2条").arg(members, count));

  if (!subtitles_) {
    subtitles_ = new QWidget(contentView());
    subtitles_->setGeometry(60, 25, width() - 70, 25);
    subtitles_->show();
  }
  // A circle made without tags comes as "": no empty chip, "无" as for null.
  const QVariant bq = circle.value(QStringLiteral("bq"));
  tags_ = Value::isNull(bq) || Value::isMissing(bq) ? QStringList() : Value::str(bq).split(QLatin1Char(','), Qt::SkipEmptyParts);
  if (tags_.isEmpty()) tags_ << QStringLiteral("无");
  placeChips();

  const QVariant header = circle.value(QStringLiteral("HeaderImg"));
  const QImage placeholder = ui::Image::named(QStringLiteral("morenqun"));
  if (Value::isNull(header) || Value::isMissing(header)) {
    RemoteImage::cancel(icon_);
    icon_->setImage(placeholder);
  } else {
    RemoteImage::setImage(icon_, HostConfig::apiHost() + Value::str(header), placeholder);
  }
}

void FindResultTableViewCell::placeChips() {
  if (!subtitles_) return;
  for (QLabel *old : chips()) delete old;
  // A chip goes on while it ends inside the strip (10 points before the
  // row's edge); one that does not fit is left out without a gap.
  const int room = subtitles_->width(), rowWidth = width();
  const QFont chipFont = CircleCellKit::font(12);
  double x = 0;
  for (const QString &tag : std::as_const(tags_)) {
    const int chipWidth = int(NSStringNow::getLengthFromString(tag, chipFont, rowWidth).width() + 15);
    if (x + chipWidth > room) continue;
    QLabel *chip = getALabel();
    chip->setParent(subtitles_);
    chip->setText(tag);
    chip->setGeometry(qRound(x), 10, chipWidth, 15);
    chip->setProperty(kFindChipTagProperty, kChipTag);
    chip->show();
    x += chipWidth + 8;
  }
}
