/*
 * Shows a strip of picture tiles that scrolls sideways and turns a tap on a tile into a delegate
 * call. The tiles are created once in the constructor, in the order add tile (if wanted), ten
 * thumbnails, "more", and their tags follow that order. setShuoShuoArr() stores the posts, has
 * placeTiles() position the tiles for that count, then fills or hides the thumbnails. A new row
 * width goes through layoutSubviews() to placeTiles() again, without the pictures of the posts
 * being requested anew.
 */
#include "PersonalShuoShuoCell.h"

#include <QScrollArea>
#include <QScrollBar>

#include "PersonalCellKit.h"
#include "RemoteImage.h"
#include "Util.h"
#include "Value.h"

PersonalShuoShuoCell::PersonalShuoShuoCell(CellStyle style, const QString &reuseIdentifier, bool isWithAddBtn,
                                           QWidget *parent)
    : ui::TableViewCell(style, reuseIdentifier, parent), withAddBtn_(isWithAddBtn) {
  setSelectionStyle(SelectionStyle::None);
  scrollView_ = new QScrollArea(contentView());
  scrollView_->setFrameShape(QFrame::NoFrame);
  scrollView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scrollView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Made without a parent because setWidget() hands it to the scroll area, which then owns it.
  content_ = new QWidget;
  content_->setAutoFillBackground(false);
  scrollView_->setWidget(content_);
  // The content keeps the size placeTiles() gives it; a resizable widget would be fitted to the
  // viewport instead.
  scrollView_->setWidgetResizable(false);
  scrollView_->viewport()->setAutoFillBackground(false);
  // Ten thumbnails plus "more", and one further tile for "add": tags run 100 to 110, or 100 to
  // 111.
  const int count = isWithAddBtn ? kThumbnails + 2 : kThumbnails + 1;
  for (int i = 0; i < count; ++i) {
    auto *tile = new PersonalCellKit::PictureButton(content_);
    tile->setTag(kFirstTag + i);
    tile->hide();
    const int tag = kFirstTag + i;
    connect(tile, &QAbstractButton::clicked, this, [this, tag] { tilePressed(tag); });
    tiles_.append(tile);
  }
  // An empty list brings a new row into a valid state: thumbnails hidden, "more" placed and shown.
  setShuoShuoArr({});
}

PersonalShuoShuoCell *PersonalShuoShuoCell::initWithStyle(CellStyle style, const QString &reuseIdentifier,
                                                          bool isWithAddBtn) {
  return new PersonalShuoShuoCell(style, reuseIdentifier, isWithAddBtn);
}

double PersonalShuoShuoCell::cellHeight(double width) { return 60 * PersonalCellKit::k(width) + 20; }
double PersonalShuoShuoCell::tileSide(double width) { return 60 * PersonalCellKit::k(width); }

double PersonalShuoShuoCell::rowWidth() const { return PersonalCellKit::rowWidth(laidOut_.width); }

QRect PersonalShuoShuoCell::slotFrame(int slot) const {
  const double S = tileSide(rowWidth());
  // Slots are S wide with gaps of 10, starting at 10. With S at 60, slot 2 starts at 10 + 2 * 70 =
  // 150.
  return QRectF(10 + slot * (S + 10), 10, S, S).toRect();
}

QSize PersonalShuoShuoCell::contentSize() const { return content_->size(); }

QAbstractButton *PersonalShuoShuoCell::tileWithTag(int tag) const {
  const int i = tag - kFirstTag;
  return i >= 0 && i < tiles_.size() ? tiles_[i] : nullptr;
}

QAbstractButton *PersonalShuoShuoCell::addTile() const { return withAddBtn_ ? tiles_.first() : nullptr; }
QAbstractButton *PersonalShuoShuoCell::moreTile() const { return tiles_.last(); }

void PersonalShuoShuoCell::setShuoShuoArr(const QVariantList &posts) {
  shuoShuoArr_ = posts;
  const int shown = qMin<qsizetype>(posts.size(), kThumbnails);
  const int first = withAddBtn_ ? 1 : 0;
  if (QAbstractButton *add = addTile()) add->show();
  // Reads the count from shuoShuoArr_, so the new posts must be stored before this call.
  placeTiles();
  const QImage placeholder = ui::Image::named(QStringLiteral("xiangce"), slotFrame(0).size() * 2);
  for (int i = 0; i < kThumbnails; ++i) {
    QAbstractButton *tile = tiles_[first + i];
    // The tiles outlive each fill, so one left over from a longer list has to be hidden again, and
    // any picture request for it is cancelled.
    if (i >= shown) {
      RemoteImage::cancel(tile);
      tile->hide();
      continue;
    }
    // A post without a picture keeps the placeholder.
    const QList<QUrl> urls = Util::getImageUrl(posts[i].toMap().value(QStringLiteral("Imgs")));
    RemoteImage::setButtonBackground(tile, urls.isEmpty() ? QUrl() : urls.first(), placeholder);
    tile->show();
  }
  moreTile()->show();
  scrollView_->horizontalScrollBar()->setValue(0);
}

void PersonalShuoShuoCell::placeTiles() {
  const double W = rowWidth(), S = tileSide(W);
  const int first = withAddBtn_ ? 1 : 0;
  const int shown = qMin<qsizetype>(shuoShuoArr_.size(), kThumbnails);
  // With more than ten posts the row ends with "more" after the tenth
  // thumbnail instead of leaving empty slots before it.
  const int moreSlot = first + shown;
  scrollView_->setGeometry(0, 0, qRound(W), qRound(cellHeight(W)));
  // One slot past the "more" tile's index, plus the closing gap. With an add tile, three posts and
  // S at 60, moreSlot is 4 and the content is 70 * 5 + 10 = 360 wide.
  content_->resize(qRound((S + 10) * (moreSlot + 1) + 10), qRound(cellHeight(W)));
  // Unused thumbnails get frames too, and one of them may share its slot with "more"; that works
  // because setShuoShuoArr() hides them.
  for (int i = 0; i < tiles_.size() - 1; ++i) tiles_[i]->setGeometry(slotFrame(i));
  moreTile()->setGeometry(slotFrame(moreSlot));
  // The pictures of the app are drawn for the tiles' size.
  if (QAbstractButton *add = addTile()) PersonalCellKit::setBackgroundNamed(add, QStringLiteral("jiahao"));
  PersonalCellKit::setBackgroundNamed(moreTile(), QStringLiteral("more"));
}

// The row lays itself out for the width its list gives it and the growth
// the window gives that width, tiles included.
void PersonalShuoShuoCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  // With width and growth unchanged the tiles are already in place, so only the scroll view is
  // fitted again.
  if (!laidOut_.update(width())) {
    scrollView_->setGeometry(0, 0, width(), qRound(cellHeight(width())));
    return;
  }
  placeTiles();
}

void PersonalShuoShuoCell::tilePressed(int tag) {
  if (!delegate_) return;
  // "More" and "add" are told apart by tile, before the tag is turned into an index into the
  // posts.
  if (tileWithTag(tag) == moreTile()) return delegate_->seeAllShuoShuoButtonPressed();
  if (tileWithTag(tag) == addTile()) return delegate_->addAShuoShuoButtonPressed();
  const int index = tag - (withAddShuoShuoBtn_ ? kFirstTag + 1 : kFirstTag);
  if (index < 0 || index >= shuoShuoArr_.size() || index >= kThumbnails) return;
  const QVariantMap post = shuoShuoArr_[index].toMap();
  delegate_->seeAShuoShuoWithId(Value::text(post.value(QStringLiteral("ID"))),
                                Value::longLongValue(post.value(QStringLiteral("qxState"))) == 1);
}
