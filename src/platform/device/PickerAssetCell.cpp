/*
 * Lays out a fixed set of thumbnail buttons in a table row and turns taps on them into picks. The
 * thumbnails are made once, hidden, and setAssets fills or hides them whenever the row gets new
 * content. The cell holds the picked state, which the thumbnails only mirror. A tap first asks the
 * listener, then updates the state where needed and reports it.
 */
#include "PickerAssetCell.h"

#include <QAbstractButton>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace {
// A thumbnail with the picked mark drawn over its corner.
class Thumb : public QAbstractButton {
 public:
  explicit Thumb(QWidget *parent) : QAbstractButton(parent) { setCheckable(false); }
  void setImage(const QImage &img) {
    image_ = img;
    update();
  }
  void setPicked(bool picked) {
    picked_ = picked;
    setProperty("picked", picked);
    update();
  }

 protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!image_.isNull()) p.drawImage(rect(), image_);
    if (!picked_) return;
    p.fillRect(rect(), QColor(255, 255, 255, 70));
    const double r = 11;
    // On a 75 by 75 thumbnail the centre is (61, 61), about 3 pixels short of touching the edges.
    const QPointF c(width() - r - 3, height() - r - 3);
    p.setPen(QPen(Qt::white, 1.5));
    p.setBrush(QColor(12, 176, 50));
    p.drawEllipse(c, r, r);
    QPainterPath tick;
    tick.moveTo(c + QPointF(-5, 0));
    tick.lineTo(c + QPointF(-1.5, 4));
    tick.lineTo(c + QPointF(5.5, -4));
    p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(tick);
  }

 private:
  QImage image_;
  bool picked_ = false;
};
}  // namespace

PickerAssetCell::PickerAssetCell(const QSize &imageSize, int perRow, int margin, PickerAssetCellListener *listener,
                                 bool allowsMultipleSelection, QWidget *parent)
    : ui::TableViewCell(CellStyle::Default, QString::fromLatin1(kReuseIdentifier), parent),
      imageSize_(imageSize),
      perRow_(qMax(1, perRow)),
      margin_(margin),
      listener_(listener),
      multiple_(allowsMultipleSelection) {
  setSelectionStyle(SelectionStyle::None);
  for (int i = 0; i < perRow_; ++i) {
    auto *t = new Thumb(contentView());
    // With 75-pixel images and a margin of 4, the third thumbnail (i = 2) starts at 4 + 2 * 79 =
    // 162.
    t->setGeometry(margin_ + i * (imageSize_.width() + margin_), margin_, imageSize_.width(), imageSize_.height());
    t->hide();
    connect(t, &QAbstractButton::clicked, this, [this, i] { tapThumbnail(i); });
    thumbs_ << t;
  }
}

void PickerAssetCell::setAssets(const QList<Asset> &assets, const QList<bool> &picked) {
  assets_ = assets.mid(0, perRow_);
  picked_.clear();
  // A picked list shorter than the assets leaves the rest unpicked, so picked_ is as long as
  // assets_.
  for (int i = 0; i < assets_.size(); ++i) picked_ << (i < picked.size() && picked[i]);
  for (int i = 0; i < perRow_; ++i) {
    auto *t = static_cast<Thumb *>(thumbs_[i]);
    if (i < assets_.size()) {
      t->setImage(assets_[i].thumbnail(imageSize_));
      t->setPicked(picked_[i]);
      t->show();
    } else {
      t->hide();
    }
  }
}

QAbstractButton *PickerAssetCell::thumbnailAt(int index) const {
  return index >= 0 && index < thumbs_.size() ? thumbs_[index] : nullptr;
}

// Keeps the cell's list and the thumbnail in step. The index is not checked here, so it must lie
// within the row's current assets.
void PickerAssetCell::setPicked(int index, bool picked) {
  picked_[index] = picked;
  static_cast<Thumb *>(thumbs_[index])->setPicked(picked);
}

void PickerAssetCell::tapThumbnail(int index) {
  if (index < 0 || index >= assets_.size()) return;
  // The listener may reload the table (and reuse this cell) while we report.
  QPointer<PickerAssetCell> self(this);
  const bool may = !listener_ || listener_->assetCell(this, index);
  if (!self) return;
  // Without multiple selection a tap picks even when the listener refuses, and a second tap leaves
  // it picked; with it, an allowed tap toggles.
  if (may || !multiple_) {
    const bool now = multiple_ ? !picked_[index] : true;
    setPicked(index, now);
    if (listener_) listener_->assetCell(this, now, index);
    return;
  }
  if (picked_[index]) {
    // No more picks allowed: a picked thumbnail still unpicks, and the
    // unpicked state is reported twice.
    setPicked(index, false);
    if (listener_) listener_->assetCell(this, false, index);
    if (self && listener_) listener_->assetCell(this, false, index);
  } else if (listener_) {
    // Nothing changed, but the listener still hears of the refused tap, as unpicked.
    listener_->assetCell(this, false, index);
  }
}
