/*
 * Draws one text through a WFTextLayout and turns taps and long presses on it into delegate calls.
 * Setting the texts, or a change of width, builds a new layout; painting, heights and hit tests
 * read the current one. Both gestures go through manageGesture, which first looks for a clickable
 * range under the point and otherwise treats the press as one on the whole text. The delegate may
 * destroy the view during a call, so the code after such a call checks for that or touches no
 * member.
 */
#include "WFTextView.h"

#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>

#include "Dispatch.h"
#include "LongPressGestureRecognizer.h"
#include "TapGestureRecognizer.h"
#include "WFHudView.h"

namespace {
// The grey box laid over a hit range for a moment.
class WFTextSelectionView : public QWidget {
 public:
  explicit WFTextSelectionView(const QRectF &rect, QWidget *parent) : QWidget(parent) {
    setGeometry(rect.toAlignedRect());
    // The box lies over the text, so mouse events must pass through it to reach the view's
    // recognisers.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 4, 4);
    p.fillPath(path, QColor(0, 0, 0, qRound(0.25 * 255)));
  }
};
}  // namespace

WFTextView::WFTextView(const QRect &frame, QWidget *parent) : QWidget(parent) {
  setGeometry(frame);
  setAttribute(Qt::WA_TranslucentBackground);
  tap_ = new ui::TapGestureRecognizer(this, [this](ui::TapGestureRecognizer *g) { tapMyself(g); });
  longPress_ = new ui::LongPressGestureRecognizer(this, [this](ui::LongPressGestureRecognizer *g) { longPressMyself(g); });
  // The tap waits until the long press has failed; otherwise one press could be reported as both.
  tap_->requireGestureRecognizerToFail(longPress_);
}

WFTextView::~WFTextView() = default;

void WFTextView::tapMyself(ui::TapGestureRecognizer *gesture) { manageGesture(gesture->locationInView(this), 1); }

void WFTextView::longPressMyself(ui::LongPressGestureRecognizer *gesture) {
  if (gesture->state() == ui::LongPressGestureRecognizer::State::Began)
    manageGesture(gesture->locationInView(this), 2);
  else if (gesture->state() == ui::LongPressGestureRecognizer::State::Ended)
    removeLongClickArea();
}

TextRange WFTextView::rangeIntersection(const TextRange &first, const TextRange &second) {
  return WFTextLayout::rangeIntersection(first, second);
}

void WFTextView::setOldString(const QString &oldString, const QString &newString) {
  oldString_ = oldString;
  newString_ = newString;
  cookEmotionString();
}

void WFTextView::cookEmotionString() {
  // The entries, the colour and the width are read here, so a later change of entries or colour
  // shows only after the next layout.
  layout_ = std::make_unique<WFTextLayout>(oldString_, newString_, attributedData_, width(), textColor_);
  emotionNames_ = layout_->emotionNames();
  if (isDraw_) update();
}

void WFTextView::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  // Lines break at the view's width.
  if (layout_ && event->size().width() != event->oldSize().width()) cookEmotionString();
}

// The fold is applied on reading, so setIsFold changes the height without a new layout.
double WFTextView::getTextHeight() const { return layout_ ? layout_->height(isFold_) : 0; }
int WFTextView::getTextLines() const { return layout_ ? layout_->lineCount() : 0; }
qint64 WFTextView::limitCharIndex() const { return layout_ ? layout_->limitCharIndex() : 0; }

void WFTextView::paintEvent(QPaintEvent *) {
  if (!layout_) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::TextAntialiasing);
  // All lines are drawn, folded or not; the widget's own bounds clip what lies below its height.
  layout_->draw(&painter);
}

QList<QWidget *> WFTextView::selectionsViews() const {
  QList<QWidget *> out;
  for (const auto &v : selectionsViews_)
    if (v) out << v.data();
  return out;
}

QWidget *WFTextView::viewWithTag(int tag) const {
  // A child without the property reads as tag 0, so a tag in use must not be 0.
  for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
    if (child->property("tag").toInt() == tag) return child;
  return nullptr;
}

void WFTextView::manageGesture(const QPointF &point, int gestureType) {
  // Cleared at the start of each long press, so that one which lands on a range ends without the
  // copied message.
  if (gestureType == 2) longPressReported_ = false;
  QPointer<WFTextView> self(this);
  if (!newString_.isEmpty() && layout_) {
    if (const std::optional<qint64> index = layout_->indexAt(point)) {
      if (judgeIndexInSelectedRange(*index)) {
        // The delegate has already run inside judgeIndexInSelectedRange, so the timer is set only
        // if the view outlived it.
        if (self) Dispatch::after(kHighlightSeconds, this, [this] { removeSelections(); });
        return;
      }
    }
  }
  if (!canClickAll_) return;
  if (gestureType == 1)
    clickAllContext();
  else if (gestureType == 2)
    longClickAllContext();
}

bool WFTextView::judgeIndexInSelectedRange(qint64 index) {
  for (const TextLinkEntry &entry : attributedData_) {
    TextRange range = entry.range;
    // The end counts as inside because indexAt returns boundaries: {5, 3} takes 5 to 8. Where two
    // ranges touch or overlap, the earlier entry in the list wins.
    if (index < range.location || index > range.location + range.length) continue;
    // Folded, a range running past the fourth line is lit only up to its end.
    const qint64 limit = limitCharIndex();
    if (isFold_ && range.location < limit && limit < range.location + range.length)
      range.length = limit - range.location;
    // Only the lit part is shortened: with the limit at 40, {35, 10} lights 5 characters, but the
    // delegate still gets the entry's full value.
    drawViewFromRects(getSelectedCGRectWithClickRange(range), entry.value);
    return true;
  }
  return false;
}

QList<QRectF> WFTextView::getSelectedCGRectWithClickRange(const TextRange &range) const {
  return layout_ ? layout_->rectsForRange(range) : QList<QRectF>();
}

void WFTextView::drawViewFromRects(const QList<QRectF> &rects, const QString &value) {
  for (const QRectF &r : rects) {
    auto *box = new WFTextSelectionView(r, this);
    // A child added to a parent already on screen stays hidden until it is shown.
    box->show();
    selectionsViews_ << box;
  }
  // Called last, when the boxes are already listed for removal, since the view may be gone
  // afterwards.
  if (delegate_) delegate_->clickWFCoretext(value, replyIndex_);
}

void WFTextView::removeSelections() {
  // The pointers turn null when a box is destroyed elsewhere, for example with its parent, so each
  // is tested before use.
  for (const auto &v : selectionsViews_)
    if (v) v->deleteLater();
  selectionsViews_.clear();
}

void WFTextView::addWholeTextView() {
  // One whole-text view at a time: a second tap within the 0.3 seconds reuses the first one.
  if (viewWithTag(kWholeTextTag)) return;
  auto *whole = new QWidget(this);
  whole->setProperty("tag", kWholeTextTag);
  whole->setGeometry(rect());
  whole->setAttribute(Qt::WA_TransparentForMouseEvents);
  whole->show();
}

void WFTextView::clickAllContext() {
  addWholeTextView();
  QPointer<WFTextView> self(this);
  if (delegate_) delegate_->clickWFCoretext(QString(), replyIndex_);
  if (!self) return;
  Dispatch::after(kHighlightSeconds, this, [this] {
    // Looked up again when the time is up, because the end of a long press may have deleted it by
    // then.
    if (QWidget *whole = viewWithTag(kWholeTextTag)) delete whole;
  });
}

void WFTextView::longClickAllContext() {
  addWholeTextView();
  // Set before the delegate is called, so no member is written after a call that may destroy the
  // view.
  longPressReported_ = true;
  if (delegate_) delegate_->longClickWFCoretext(oldString_, replyIndex_);
}

void WFTextView::removeLongClickArea() {
  if (QWidget *whole = viewWithTag(kWholeTextTag)) delete whole;
  if (longPressReported_) WFHudView::showMsg(QString::fromUtf8(kCopiedMessage), nullptr);
  longPressReported_ = false;
}
