#include "NavigationBar.h"

#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>

#include "ImageView.h"
#include "NavigationItem.h"

namespace ui {
namespace {
constexpr int kStatusStrip = 20;
constexpr int kEdgeMargin = 8;
constexpr int kTitleGap = 6;
constexpr const char *kNavigationBarHairlineName = "navigationBarHairline";
// A bar button's whole text, which its frame may show cut.
constexpr const char *kWholeTextName = "barItemWholeText";
// Below this contrast ratio a bar item would vanish into its bar.
constexpr double kLeastContrast = 2.0;

double luminance(const QColor &c) {
  auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// The icon drawn as a template in the tint: only its shape counts, as the
// phone draws bar button pictures.
QIcon tintedIcon(const QIcon &icon, const QColor &tint, const QSize &size, qreal dpr) {
  if (icon.isNull()) return icon;
  QPixmap shape = icon.pixmap(size, dpr);
  if (shape.isNull()) return icon;
  QPixmap out(shape.size());
  out.setDevicePixelRatio(shape.devicePixelRatio());
  out.fill(Qt::transparent);
  QPainter p(&out);
  p.drawPixmap(0, 0, shape);
  p.setCompositionMode(QPainter::CompositionMode_SourceIn);
  p.fillRect(out.rect(), tint);
  p.end();
  return QIcon(out);
}
}  // namespace

double NavigationBar::contrast(const QColor &a, const QColor &b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor NavigationBar::effectiveTintColor() const {
  if (contrast(tint_, barTint_) >= kLeastContrast) return tint_;
  // A tint lost on the bar (white on a light bar): the phone's blue on a
  // light bar, white on a dark one.
  return luminance(barTint_) > 0.4 ? QColor(0, 122, 255) : QColor(Qt::white);
}

QColor NavigationBar::effectiveTitleTextColor() const {
  if (contrast(titleColor_, barTint_) >= kLeastContrast) return titleColor_;
  return luminance(barTint_) > 0.4 ? QColor(Qt::black) : QColor(Qt::white);
}

void NavigationBar::fillButton(QPushButton *b, BarButtonItem *item) {
  b->disconnect();
  b->setProperty("barItemImage", QVariant());
  if (!item) {
    b->hide();
    return;
  }
  b->setText(item->title());
  b->setProperty(kWholeTextName, item->title());
  b->setProperty("barItemImage", QVariant::fromValue(item->image()));
  b->setIcon(tintedIcon(item->image(), effectiveTintColor(), b->iconSize(), devicePixelRatioF()));
  b->setEnabled(item->isEnabled());
  QObject::connect(b, &QPushButton::clicked, item, &BarButtonItem::trigger);
  b->show();
}

NavigationBar::NavigationBar(QWidget *parent) : QWidget(parent) {
  title_ = new QLabel(this);
  title_->setTextFormat(Qt::PlainText);
  title_->setAlignment(Qt::AlignCenter);
  QFont f = title_->font();
  f.setPixelSize(17);
  f.setBold(true);
  title_->setFont(f);
  back_ = new QPushButton(this);
  left_ = new QPushButton(this);
  right_ = new QPushButton(this);
  for (QPushButton *b : {back_, left_, right_}) {
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setIconSize(QSize(22, 22));
    b->hide();
  }
  connect(back_, &QPushButton::clicked, this, &NavigationBar::backTapped);
  // The one-point line under the bar is a view of its own, so a page can hide it.
  auto *hairline = new ImageView(this);
  hairline->setObjectName(QString::fromLatin1(kNavigationBarHairlineName));
  QImage line(1, 1, QImage::Format_ARGB32);
  line.fill(QColor(0, 0, 0, 60));
  hairline->setImage(line);
  hairline->setAttribute(Qt::WA_TransparentForMouseEvents);
  restyle();
}

void NavigationBar::setBarTintColor(const QColor &c) { barTint_ = c; restyle(); }
void NavigationBar::setTintColor(const QColor &c) { tint_ = c; restyle(); }
void NavigationBar::setTitleTextColor(const QColor &c) { titleColor_ = c; restyle(); }
void NavigationBar::setBarStyle(BarStyle s) { style_ = s; restyle(); }

void NavigationBar::restyle() {
  title_->setStyleSheet(
      QStringLiteral("color: %1; background: transparent;").arg(effectiveTitleTextColor().name(QColor::HexArgb)));
  const QColor tint = effectiveTintColor();
  const QString button = QStringLiteral("QPushButton { color: %1; border: none; background: transparent; font-size: 16px; }")
                             .arg(tint.name(QColor::HexArgb));
  for (QPushButton *b : {back_, left_, right_}) {
    b->setStyleSheet(button);
    const QIcon image = b->property("barItemImage").value<QIcon>();
    if (!image.isNull()) b->setIcon(tintedIcon(image, tint, b->iconSize(), devicePixelRatioF()));
  }
  update();
}

void NavigationBar::showItems(NavigationItem *top, NavigationItem *backItem, bool showBack) {
  top_ = top;
  if (titleView_ && (!top || titleView_ != top->titleView())) {
    titleView_->removeEventFilter(this);
    titleView_->hide();
  }
  titleView_ = top ? top->titleView() : nullptr;
  if (titleView_) {
    titleView_->setParent(this);
    titleView_->show();
    titleView_->installEventFilter(this);
  }
  title_->setText(top ? top->title() : QString());
  title_->setVisible(!titleView_);
  fillButton(left_, top ? top->leftBarButtonItem() : nullptr);
  fillButton(right_, top ? top->rightBarButtonItem() : nullptr);
  const bool back = showBack && top && !top->hidesBackButton() && !top->leftBarButtonItem();
  if (back) {
    BarButtonItem *item = backItem ? backItem->backBarButtonItem() : nullptr;
    const QString text = item ? item->title() : (backItem ? backItem->title() : QString());
    // The arrow stays even when the back item's title is empty.
    back_->setText(QStringLiteral("\u2039 ") + text);
    back_->setProperty(kWholeTextName, back_->text());
    connect(back_, &QPushButton::clicked, this, &NavigationBar::backTapped, Qt::UniqueConnection);
  }
  back_->setVisible(back);
  relayout();
}

QString NavigationBar::titleText() const { return title_->text(); }

void NavigationBar::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  relayout();
}

void NavigationBar::relayout() {
  const int h = height() - kStatusStrip;
  const int w = width();
  title_->setGeometry(w / 4, kStatusStrip, w / 2, h);
  // Buttons take what their content needs: up to a quarter of the bar, or
  // to the title's words where they leave more. A text still longer ends in "…".
  int most = std::max(0, w / 4 - kEdgeMargin);
  if (!titleView_) {
    const int words = title_->text().isEmpty() ? 0 : title_->fontMetrics().horizontalAdvance(title_->text());
    most = std::max(most, (w - words) / 2 - kTitleGap - kEdgeMargin);
  }
  auto widthOf = [&](QPushButton *b) {
    const QString whole = b->property(kWholeTextName).toString();
    b->setText(whole);
    const int needs = b->sizeHint().width();
    if (needs > most && !whole.isEmpty())
      b->setText(b->fontMetrics().elidedText(whole, Qt::ElideRight,
                                             most - (needs - b->fontMetrics().horizontalAdvance(whole))));
    return std::clamp(needs, std::min(44, most), most);
  };
  back_->setGeometry(kEdgeMargin, kStatusStrip, widthOf(back_), h);
  left_->setGeometry(kEdgeMargin, kStatusStrip, widthOf(left_), h);
  const int rightWidth = widthOf(right_);
  right_->setGeometry(w - kEdgeMargin - rightWidth, kStatusStrip, rightWidth, h);
  if (titleView_) {
    // The title view stands between the buttons shown, never over them.
    int from = 0, to = w;
    if (!back_->isHidden()) from = std::max(from, back_->geometry().right() + 1 + kTitleGap);
    if (!left_->isHidden()) from = std::max(from, left_->geometry().right() + 1 + kTitleGap);
    if (!right_->isHidden()) to = std::min(to, right_->geometry().left() - kTitleGap);
    // The width its page gives it is kept (the first, or one the page set
    // since the bar last placed it), as the bar narrows it.
    const char *const key = "navigationBarTitleWidth";
    const char *const placed = "navigationBarPlacedWidth";
    if (!titleView_->property(key).isValid() || titleView_->width() != titleView_->property(placed).toInt())
      titleView_->setProperty(key, titleView_->width());
    const int wanted = titleView_->property(key).toInt();
    const int width = std::min(wanted, std::max(0, to - from));
    // Centred on the bar when there is room, else centred in the room.
    int x = (w - width) / 2;
    x = std::clamp(x, from, std::max(from, to - width));
    const int height = titleView_->height();
    placingTitleView_ = true;
    titleView_->setProperty(placed, width);
    titleView_->setGeometry(x, kStatusStrip + (h - height) / 2, width, height);
    placingTitleView_ = false;
  }
  for (QPushButton *b : {back_, left_, right_}) b->raise();
  if (auto *hairline = findChild<ImageView *>(QString::fromLatin1(kNavigationBarHairlineName), Qt::FindDirectChildrenOnly)) {
    hairline->setGeometry(0, height() - 1, w, 1);
    hairline->raise();
  }
}

// A page that sizes its title view again (to its own width after a resize)
// has it placed again between the buttons.
bool NavigationBar::eventFilter(QObject *watched, QEvent *event) {
  if (watched == titleView_ && event->type() == QEvent::Resize && !placingTitleView_) relayout();
  return QWidget::eventFilter(watched, event);
}

void NavigationBar::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.fillRect(rect(), barTint_);
}

}  // namespace ui
