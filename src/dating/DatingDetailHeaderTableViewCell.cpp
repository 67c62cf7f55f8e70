/*
 * Shows a list of photos as pages side by side in a horizontal pager, with a counter over them.
 * setImgUrls rebuilds the pages, layoutSubviews refits them to the row's width, and the scroll
 * bar's valueChanged signal drives scrollViewDidScroll, which rewrites the counter. The pages are
 * kept only as label children of content_, and that child list gives the layout its pages and the
 * counter its total while scrolling.
 */
#include "DatingDetailHeaderTableViewCell.h"

#include <QScrollArea>
#include <QScrollBar>
#include <cmath>

#include "DatingReply.h"
#include "ImageNamed.h"
#include "ImageView.h"
#include "PageScroll.h"
#include "RemoteImage.h"
#include "Screen.h"

const QString DatingDetailHeaderTableViewCell::kIdentifier = QStringLiteral("DatingDetailHeaderTableViewCellIdentifier");

DatingDetailHeaderTableViewCell::DatingDetailHeaderTableViewCell(QWidget *parent)
    : ui::TableViewCell(CellStyle::Default, kIdentifier, parent) {
  setSelectionStyle(SelectionStyle::None);
  // A first guess; layoutSubviews places the pager for the cell's own width.
  const double w = ui::Screen::kDesignWidth;
  content_ = new QWidget;
  content_->resize(0, int(w * 0.8));
  scrollView_ = PageScroll::createPager(contentView(), QRectF(0, 0, w, w * 0.8).toRect(), content_);
  scrollView_->setStyleSheet(QStringLiteral("QScrollArea,QScrollArea>QWidget>QWidget{background:rgb(242,242,242);}"));
  connect(scrollView_->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { scrollViewDidScroll(); });
  label_ = new QLabel(contentView());
  label_->setGeometry(QRectF(10, w * 0.8 - 30, 30, 20).toRect());
  label_->setAlignment(Qt::AlignCenter);
  label_->setTextFormat(Qt::PlainText);
  label_->setStyleSheet(QStringLiteral("background-color: rgba(0,0,0,153); color: rgba(255,255,255,153);"
                                       "border-radius: 8px;"));
}

// The order is that of creation, so entry i is page i. Any other label put straight into content_
// would count as a page.
QList<QLabel *> DatingDetailHeaderTableViewCell::pages() const {
  return content_->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
}

void DatingDetailHeaderTableViewCell::setImgUrls(const QStringList &paths) {
  const double w = width() > 0 ? width() : ui::Screen::kDesignWidth;
  const int height = int(w * 0.8);
  // pages() returns a list of its own, so deleting children inside the loop does not upset it.
  // Immediate deletion also keeps old pages out of the total if the pager scrolls below.
  for (QLabel *old : pages()) {
    RemoteImage::release(old);
    delete old;
  }
  const QStringList shown = paths.isEmpty() ? QStringList{QString()} : paths;
  const QImage placeholder = ui::Image::named(QStringLiteral("xiangce"));
  for (int i = 0; i < shown.size(); ++i) {
    auto *page = new ui::ImageView(content_);
    page->setGeometry(QRectF(i * w, 0, w, height).toRect());
    // A profile without photos keeps the placeholder; the bare image host has no picture to ask for.
    if (shown[i].isEmpty()) page->setImage(placeholder);
    else RemoteImage::setImage(page, QUrl(DatingProfile::photoUrl(shown[i])), placeholder, page->size());
    page->show();
  }
  // An empty list still has its placeholder page but counts as 1.
  count_ = int(paths.size());
  content_->resize(int(std::round(std::max<qsizetype>(1, paths.size()) * w)), height);
  PageScroll::setUp(scrollView_, int(shown.size()), int(w));
  scrollView_->horizontalScrollBar()->setValue(0);
  // setValue(0) emits nothing when the bar is already at 0, so the text is set here too.
  label_->setText(QStringLiteral("1/%1").arg(std::max(1, count_)));
}

void DatingDetailHeaderTableViewCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  placePages(width());
}

void DatingDetailHeaderTableViewCell::placePages(int w) {
  if (w <= 0) return;
  // Read before anything is resized, since the scroll offset only makes sense against the old
  // width: offset 320 is the second page at width 320 but falls inside the first at 400.
  const int page = PageScroll::currentPage(scrollView_, scrollView_->width());
  const int height = int(w * 0.8);
  scrollView_->setGeometry(QRectF(0, 0, w, w * 0.8).toRect());
  label_->setGeometry(QRectF(10, w * 0.8 - 30, 30, 20).toRect());
  const QList<QLabel *> list = pages();
  for (int i = 0; i < list.size(); ++i) list[i]->setGeometry(i * w, 0, w, height);
  content_->resize(int(std::max<qsizetype>(1, list.size())) * w, height);
  PageScroll::setUp(scrollView_, int(list.size()), w);
  PageScroll::scrollToPage(scrollView_, page, w);
}

void DatingDetailHeaderTableViewCell::scrollViewDidScroll() {
  const double w = scrollView_->width();
  if (w <= 0) return;
  // Rounds to the nearest page, counted from 1: at width 320, offset 158 gives 1.497 and shows 1,
  // offset 159 gives 1.5 and shows 2.
  const double page = (scrollView_->horizontalScrollBar()->value() + 1) / w + 1;
  label_->setText(QStringLiteral("%1/%2").arg(qint64(std::llround(std::floor(page + 0.5)))).arg(pages().size()));
}
