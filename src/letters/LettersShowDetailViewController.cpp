/*
 * Shows one letter as a row of horizontal pages, text on a paper background and then a page per
 * attached picture, and sends it when it may be sent. viewDidLoad prepares the record and builds
 * the views; the text is broken into pages later by nana, once paper and pager have their sizes,
 * and broken again by viewDidLayoutSubviews when the size changes. Sending runs from the bar
 * button through the date panel and the confirming alert to requestLetterActionWithPara, with
 * para_ gathering the fields on the way. Scrolling, taps and sending meet in isFullScreen_, which
 * decides whether the bars and the page number show.
 */
#include "LettersShowDetailViewController.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QInputDevice>
#include <QScroller>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <cmath>
#include <algorithm>

#include "Application.h"
#include "BarButtonItem.h"
#include "Clock.h"
#include "Dispatch.h"
#include "EditLetterViewController.h"
#include "HostConfig.h"
#include "ImageNamed.h"
#include "ImageView.h"
#include "LetterContentCoding.h"
#include "LetterPaper.h"
#include "LetterRecord.h"
#include "MessageReadManager.h"
#include "NavigationController.h"
#include "NavigationItem.h"
#include "OverlayHud.h"
#include "OverlayHudAdd.h"
#include "PageScroll.h"
#include "RemoteImage.h"
#include "TapGestureRecognizer.h"
#include "TextPageLayout.h"
#include "Value.h"
#include "ViewAnimator.h"
#include "YMTapGestureRecongnizer.h"

namespace {
// The paper of each letter type; any other type keeps "beijin".
QString readerPaperName(const QVariant &tType) {
  switch (Value::intValue(tType)) {
    case 1: return QStringLiteral("通用");
    case 2: return QStringLiteral("亲情");
    case 3: return QStringLiteral("友情");
    case 4: return QStringLiteral("zhongqing");
    case 5: return QStringLiteral("爱情");
    default: return QStringLiteral("beijin");
  }
}

// Tests the stored type without converting, so a number is not text here, while an empty string
// is.
bool readerIsText(const QVariant &v) { return v.typeId() == QMetaType::QString; }

QString readerTextOrEmpty(const QVariant &v) { return readerIsText(v) ? v.toString() : QString(); }
}  // namespace

LettersShowDetailViewController::LettersShowDetailViewController(QObject *parent) : BaseRootViewController(parent) {
  setTitle(QStringLiteral("信件详情"));
  setHidesBottomBarWhenPushed(true);
}

LettersShowDetailViewController::~LettersShowDetailViewController() = default;

// Qt takes the second family where the first is not installed. The size is rounded and held at 1
// or more, because a pixel size of zero or less is refused.
QFont LettersShowDetailViewController::letterFont(double size) {
  QFont font;
  font.setFamilies({kBrushFont, kStandInFont});
  font.setPixelSize(qMax(1, qRound(size)));
  return font;
}

// Names the family letterFont will really draw with: the first installed one in the same order, or
// an empty string when neither is there.
QString LettersShowDetailViewController::letterFontFamily() {
  const QStringList installed = QFontDatabase::families();
  for (const QString &family : {kBrushFont, kStandInFont})
    if (installed.contains(family)) return family;
  return QString();
}

// Places signature and date with leading spaces, not alignment, so the result fits just the widths
// passed in: W the page, s one space, a the signature, d the date. With s at 0 or less the
// computed padding is dropped, which also avoids dividing by zero. For W 375 and s 5 the first
// line gets 335 / 5 = 67 spaces.
QString LettersShowDetailViewController::letterText(const QString &salutation, const QString &greeting,
                                                    const QString &body, const QString &wishes,
                                                    const QString &signature, const QString &date, double W,
                                                    double s, double a, double d) {
  const QChar space(' ');
  QString text;
  // A line of spaces, so the salutation starts on the second line.
  if (s > 0) text += QString(int(std::ceil((W - 40) / s)), space);
  text += salutation + QStringLiteral(":");
  text += QStringLiteral("\n") + greeting;
  text += QStringLiteral("\n") + body;
  // These eight spaces are a fixed indent, unlike the padding below, which is worked out from the
  // widths.
  text += QStringLiteral("\n\n") + QString(8, space) + QStringLiteral("此致\n");
  text += QStringLiteral("敬礼");
  if (!wishes.isEmpty()) text += QStringLiteral("\n\n") + wishes;
  text += QStringLiteral("\n\n");
  // Counts the spaces that fit beside the signature, then leaves about 14 of them free on its
  // right. With W 375, s 5 and a 60, y is 275 / 5 = 55, so 41 spaces go in front. A signature too
  // wide gives a small or negative y and starts at the left edge.
  const long long y = s > 0 ? (long long)std::trunc((W - 40 - a) / s) : 0;
  if (y >= 15) text += QString(int(y - 14), space);
  text += signature + QStringLiteral("\n");
  // The same sum for the date, with 15 spaces kept free: for d 100, z is 235 / 5 = 47 and 32
  // spaces go in front.
  const long long z = s > 0 ? (long long)std::trunc((W - 40 - d) / s) : 0;
  if (z > 15) text += QString(int(z - 15), space);
  text += date;
  return text;
}

void LettersShowDetailViewController::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  setTitle(QStringLiteral("信件详情"));
  // Callbacks here hold a QPointer, which turns null when the controller is destroyed, so a late
  // one does nothing.
  QPointer<LettersShowDetailViewController> self(this);
  navigationItem()->setLeftBarButtonItem(new ui::BarButtonItem(
      QIcon(QPixmap::fromImage(ui::Image::named(QStringLiteral("fanhui")))), ui::BarButtonItem::Style::Bordered,
      [self] {
        if (self) self->backBarButtonItemPressed();
      },
      this));
  // Must come before initDetailUI, which reads writeDate_ for the earliest send date. Other types
  // skip it and keep the para_, letterId_ and receiver fields they already hold.
  if (type_ == 0) dealData();
  initDetailUI();
}

void LettersShowDetailViewController::viewWillDisappear(bool animated) {
  // The bars come back for the screen below, whatever mode the pages left.
  setIsFullScreen(false);
  BaseRootViewController::viewWillDisappear(animated);
}

void LettersShowDetailViewController::dealData() {
  const QDateTime now = Clock::instance().currentDateTime();
  // The date is read as midnight in the clock's own zone, so a letter signed today is already past
  // and counts from now. Signed two days ahead, it counts from that day's midnight.
  const QDateTime signed_ =
      QDateTime(QDate::fromString(Value::text(data_.value(QStringLiteral("SignatureTime"))), QStringLiteral("yyyy-MM-dd")),
                QTime(0, 0), now.timeZone());
  // An unreadable date counts from now, so the earliest send date is defined.
  writeDate_ = signed_.isValid() && signed_ > now ? signed_ : now;
  // Emptied first so no key of an earlier record stays behind; nulls then become empty strings,
  // since this map is what gets sent.
  para_.clear();
  for (auto it = data_.cbegin(); it != data_.cend(); ++it)
    para_.insert(it.key(), Value::isNull(it.value()) ? QVariant(QString()) : it.value());
  letterId_ = Value::text(data_.value(QStringLiteral("ID")));
  receverName_ = Value::text(data_.value(QStringLiteral("AddresseeName")));
  receverTel_ = Value::text(data_.value(QStringLiteral("AddresseePhone")));
}

// Builds the reader from nothing, both on load and when the envelope's button is pressed. The
// order matters: the views are made, then placed, and the text is broken last.
void LettersShowDetailViewController::initDetailUI() {
  QWidget *root = view();
  // deleteLater and not delete, because the envelope's button may be among these children and
  // still be delivering the click that led here.
  for (QWidget *child : root->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) child->deleteLater();
  // The old widgets live on until the event loop runs, so the members are cleared now to keep the
  // layout pass below from touching them.
  envelopeImg_ = nullptr;
  envelopeButton_ = nullptr;
  imgUrls_.clear();
  pictureViews_.clear();
  pictureTaps_.clear();

  backgroundName_ = QStringLiteral("beijin");
  backgroundImg_ = new ui::ImageView(root);
  backgroundImg_->setImage(ui::Image::named(backgroundName_));
  if (const QString paper = readerPaperName(data_.value(QStringLiteral("tType"))); paper != backgroundName_) {
    backgroundName_ = paper;
    backgroundImg_->setImage(ui::Image::named(paper));
  }
  backgroundImg_->show();

  pages_ = new QWidget;
  pages_->setAttribute(Qt::WA_TranslucentBackground);
  pages_->resize(root->size());
  // An empty built size marks the new pages widget as not yet filled, so the layout pass starts
  // from page 0 and does not work out a page from the old width.
  builtSize_ = QSize();
  scrollView_ = PageScroll::createPager(root, root->rect(), pages_, Qt::transparent);
  scrollView_->show();
  QPointer<LettersShowDetailViewController> self(this);
  // Fires on each change of the scroll position, by finger, mouse or code, and so keeps the page
  // number in step.
  connect(scrollView_->horizontalScrollBar(), &QScrollBar::valueChanged, this, [self] {
    if (self) self->scrollViewDidScroll();
  });
  new ui::TapGestureRecognizer(scrollView_, [self](ui::TapGestureRecognizer *tap) {
    if (!self || !self->pages_) return;
    // A picture's own tap opens the browser instead.
    QWidget *hit = self->pages_->childAt(tap->locationInView(self->pages_));
    for (const QPointer<ui::ImageView> &picture : self->pictureViews_)
      if (picture && hit == picture) return;
    self->fullScrennTap();
  });

  pageNumberLabel_ = new QLabel(root);
  pageNumberLabel_->setTextFormat(Qt::PlainText);
  pageNumberLabel_->setAlignment(Qt::AlignCenter);
  QFont small = pageNumberLabel_->font();
  small.setPixelSize(15);
  pageNumberLabel_->setFont(small);
  pageNumberLabel_->show();

  datePickerView_ = LetterDatePickerView::initWithFrame(QRect(), root);
  datePickerView_->setDelegate(this);
  // writeDate_ is filled by dealData, which runs for type 0; without a valid one the earliest date
  // is counted from the current time.
  const QDateTime from = writeDate_.isValid() ? writeDate_ : Clock::instance().currentDateTime();
  datePickerView_->setMinDate(from.addSecs(kDaySeconds));
  // Below the page it rests hidden; it shows while it slides in and stays.
  datePickerView_->hide();
  datePickerUp_ = false;
  // Called by hand so the paper has its geometry before nana runs: the text frame is measured from
  // it.
  viewDidLayoutSubviews();

  OverlayHudAdd::showWithMessage(QStringLiteral("加载中..."));
  // The HUD is drawn before the layout starts.
  Dispatch::mainAsync(this, [self] {
    if (!self) return;
    self->nana();
    ui::OverlayHud::dismiss();
  });
}

// Does more than return the text: it also sets the right bar button and the title. buildPages
// calls it on each rebuild, so these steps must bear repeating.
QString LettersShowDetailViewController::getTextString() {
  QPointer<LettersShowDetailViewController> self(this);
  if (type_ == 2)
    navigationItem()->setRightBarButtonItem(new ui::BarButtonItem(QStringLiteral("回信"), ui::BarButtonItem::Style::Plain,
                                                                  [self] {
                                                                    if (self) self->request_();
                                                                  },
                                                                  this));
  const QVariant k = data_.value(QStringLiteral("k"));
  // Comes after the reply button on purpose or not, it wins: a letter that meets both conditions
  // ends up with the send button. A string under "k", even an empty one, is enough.
  if (readerIsText(k) || Value::intValue(data_.value(QStringLiteral("sState"))) == 1) {
    navigationItem()->setRightBarButtonItem(new ui::BarButtonItem(QStringLiteral("发送"), ui::BarButtonItem::Style::Plain,
                                                                  [self] {
                                                                    if (self) self->rightItemPressed();
                                                                  },
                                                                  this));
    setTitle(QStringLiteral("预览"));
  }

  const QString body = LetterContentCoding::decodedContent(data_);
  const QString salutation = Value::text(data_.value(QStringLiteral("invoke")));
  const QString greeting = Value::text(data_.value(QStringLiteral("Greetings")));
  const QString wishes = Value::text(data_.value(QStringLiteral("Blessing")));
  const QString signature = Value::text(data_.value(QStringLiteral("Signature")));
  const QString date = readerTextOrEmpty(data_.value(QStringLiteral("SignatureTime")));

  // Spaces are counted against these widths, so each is the exact advance:
  // a space counted at the whole pixel above what it draws leaves the first
  // line short of the salutation and the signature short of its place.
  const QFontMetricsF metrics(letterFont());
  // The formula's page is as wide as the text's lines and 40 more.
  const double W = currentTextFrame().container.width() + 40;
  const double s = metrics.horizontalAdvance(QLatin1Char(' '));
  const double a = metrics.horizontalAdvance(signature);
  const double d = metrics.horizontalAdvance(date);
  return letterText(salutation, greeting, body, wishes, signature, date, W, s, a, d);
}

void LettersShowDetailViewController::viewDidLayoutSubviews() {
  // Everything from the page's own size: the paper, the pager and its
  // number, the date panel, and the pages themselves broken again for a
  // new size, still at the page the member reads.
  QWidget *root = view();
  const QSize size = root->size();
  if (envelopeImg_) {
    // The envelope is a square as wide as the page, centred in height: on 375 by 667 its top is at
    // (667 - 375) / 2 = 146. The button follows 20 below it.
    const double W = size.width();
    envelopeImg_->setGeometry(QRectF((size.width() - W) / 2, (size.height() - W) / 2, W, W).toRect());
    if (envelopeButton_)
      envelopeButton_->setGeometry(
          QRectF((size.width() - 80) / 2, envelopeImg_->geometry().bottom() + 1 + 20, 80, 20).toRect());
  }
  if (backgroundImg_) backgroundImg_->setGeometry(root->rect());
  if (pageNumberLabel_) pageNumberLabel_->setGeometry(0, size.height() - 30, size.width(), 20);
  if (datePickerView_) {
    // A slide under way aims at a frame worked out for the old size, so it is stopped and the
    // panel put straight at its end position.
    ui::ViewAnimator::cancel(pickerAnimation_);
    datePickerView_->setGeometry(datePickerFrame(datePickerUp_));
    datePickerView_->setVisible(datePickerUp_);
  }
  if (!scrollView_ || !pages_) return;
  // Read before the pager is resized and the pages are rebuilt, as either can move the scroll bar.
  // It divides by the width the pages were built for: 750 at width 375 is page 2, counted from 0,
  // and that page is sought again at the new width.
  const int shownPage = size.width() > 0 && builtSize_.width() > 0
                            ? qRound(scrollView_->horizontalScrollBar()->value() / double(builtSize_.width()))
                            : 0;
  scrollView_->setGeometry(root->rect());
  // Needs a layout to exist, so nothing is broken into pages before nana has run; until then the
  // empty pages widget just takes the new size.
  if (layout_ && builtSize_ != size) {
    buildPages();
    PageScroll::scrollToPage(scrollView_, shownPage, size.width());
    // Called directly because the scroll bar sends no signal when its value stays the same, as on
    // the first page, though the page count may have changed.
    scrollViewPageNumber();
  } else if (!layout_) {
    pages_->resize(size);
  }
}

// For a page 667 high and a panel of 250, the top is at 417 when up and at 667, just out of sight,
// at rest.
QRect LettersShowDetailViewController::datePickerFrame(bool up) {
  // Its bottom on the page's bottom when up; just below the page at rest.
  const int W = view()->width(), H = view()->height();
  const int h = qRound(LetterDatePickerView::cellHeight(W));
  return QRect(0, up ? H - h : H, W, h);
}

// The first page build, run after the HUD has had its chance to draw. It leaves layout_ set, and
// from then on a change of size rebuilds the pages.
void LettersShowDetailViewController::nana() {
  if (!pages_ || !scrollView_) return;
  buildPages();
  pageNumberLabel_->setText(QStringLiteral("1/%1").arg(textPages_ + pictures_));
  isFullScreen_ = true;  // so the next line acts
  setIsFullScreen(false);
}

// Rebuilds text and picture pages for the current view size. The paper's geometry and the pager's
// height must be up to date before it is called, since both are read here.
void LettersShowDetailViewController::buildPages() {
  // Pages broken before (another size) go.
  for (QWidget *old : pages_->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) delete old;
  imgUrls_.clear();
  pictureViews_.clear();
  pictureTaps_.clear();
  // Records the width the pages stand on; scrollViewPageNumber and the next layout pass divide
  // scroll offsets by it.
  builtSize_ = view()->size();
  const double W = builtSize_.width(), H = builtSize_.height();
  const QString text = getTextString();
  const LetterPaper::TextFrame frame = currentTextFrame();
  layout_ = std::make_shared<ui::TextPageLayout>(text, letterFont(), frame.style);
  textPages_ = 0;
  // Adds one container at a time until the laid-out range reaches the end of the text. The test
  // follows the adding, so there is at least one page.
  for (int i = 0;; ++i) {
    const int container = layout_->addTextContainer(frame.container);
    auto *page = new ui::TextPageView(layout_, container, pages_);
    page->setGeometry(frame.page.translated(i * W, 0).toRect());
    page->setFont(letterFont());
    page->show();
    ++textPages_;
    if (layout_->glyphRangeForTextContainer(container).end() >= text.size()) break;
  }

  QStringList entries;
  const QVariant image = data_.value(QStringLiteral("Image"));
  // The pictures are a comma-separated list, and pieces of one character or none are dropped:
  // "a.jpg,,b.jpg" gives two pages, not three.
  if (!Value::isNull(image) && image.isValid())
    for (const QString &entry : Value::text(image).split(QLatin1Char(',')))
      if (entry.size() > 1) entries << entry;
  pictures_ = int(entries.size());

  const int scrollH = scrollView_->height();
  const int pageCount = textPages_ + pictures_;
  // The page count is later read back from this width, so it must stay a whole number of pages: 3
  // of text and 2 of pictures at 375 make 1875.
  pages_->resize(int(pageCount * W), scrollH);
  QPointer<LettersShowDetailViewController> self(this);
  for (int k = 0; k < pictures_; ++k) {
    const int p = textPages_ + k;
    const QPointF centre(p * W + W / 2, scrollH / 2.0);
    auto *picture = new ui::ImageView(pages_);
    // A small 36 by 30 placeholder in the middle of the page until the picture arrives.
    picture->setGeometry(QRectF(centre.x() - 18, centre.y() - 15, 36, 30).toRect());
    picture->show();
    const QString url = HostConfig::imageHost() + entries.at(k);
    imgUrls_ << url;
    // A rebuild may delete this view before its picture has loaded; the guard then lets the reply
    // pass without effect.
    QPointer<ui::ImageView> guard(picture);
    RemoteImage::setImage(picture, url, ui::Image::named(QStringLiteral("xiangce")),
                          [guard, centre, W, H](const QImage &img, bool ok) {
                            // On failure the placeholder keeps its small size.
                            if (!guard || !ok || img.isNull()) return;
                            const double w = img.width(), h = img.height();
                            // Shrinks to fit the page but does not enlarge. A 1500 by 1000 picture
                            // on 375 by 667 gets 0.25 and shows at 375 by 250; one of 100 by 80
                            // stays as it is.
                            const double f = std::min({1.0, W / w, H / h});
                            const QSizeF size(w * f, h * f);
                            guard->setGeometry(QRectF(centre - QPointF(size.width() / 2, size.height() / 2), size)
                                                   .toRect());
                          });
    auto *tap = new YMTapGestureRecongnizer(picture, [self](YMTapGestureRecongnizer *t) {
      if (self) self->tapGesture(t);
    });
    // The stamp is the picture's place in imgUrls_, not its page number, because tapGesture hands
    // it to the browser together with that list.
    tap->setStamp(k);
    pictureViews_ << picture;
    pictureTaps_ << tap;
  }
  PageScroll::setUp(scrollView_, pageCount, int(W));
  // Without a touch screen (the desktop window) the pages turn with a drag
  // of the mouse; the same snap positions hold.
  bool touchScreen = false;
  for (const QInputDevice *device : QInputDevice::devices())
    touchScreen = touchScreen || device->type() == QInputDevice::DeviceType::TouchScreen;
  if (!touchScreen && !flingGuarded_) QScroller::grabGesture(scrollView_->viewport(), QScroller::LeftMouseButtonGesture);
  // buildPages runs again for a new size; the flag keeps the handler from being connected a second
  // time.
  if (!flingGuarded_) {
    flingGuarded_ = true;
    QPointer<LettersShowDetailViewController> guard(this);
    connect(QScroller::scroller(scrollView_->viewport()), &QScroller::stateChanged, this,
            [guard](QScroller::State state) {
              if (guard) guard->keepFlingToOnePage(int(state));
            });
  }
}

// Measures from where the paper lies now and from its image's own size, so the paper must be
// placed first. With no paper it passes an empty rectangle and size.
LetterPaper::TextFrame LettersShowDetailViewController::currentTextFrame() {
  const QSize size = view()->size();
  if (!backgroundImg_) return LetterPaper::textFrame(size, QRectF(), QSizeF());
  return LetterPaper::textFrame(size, backgroundImg_->geometry(), backgroundImg_->image().size());
}

// Skips views already deleted, so a position in this list need not match a picture's stamp.
QList<ui::ImageView *> LettersShowDetailViewController::pictureViews() const {
  QList<ui::ImageView *> out;
  for (const auto &v : pictureViews_)
    if (v) out << v;
  return out;
}

QList<YMTapGestureRecongnizer *> LettersShowDetailViewController::pictureTaps() const {
  QList<YMTapGestureRecongnizer *> out;
  for (const auto &t : pictureTaps_)
    if (t) out << t;
  return out;
}

// Holds a fling to one page from where the drag began. At width 375, pressed on page 2 (offset
// 750) and heading for 1875, it is sent to page 3, offset 1125.
void LettersShowDetailViewController::keepFlingToOnePage(int state) {
  if (!scrollView_) return;
  const double W = scrollView_->width();
  if (W <= 0) return;
  QScroller *scroller = QScroller::scroller(scrollView_->viewport());
  // The start page is noted at the press, because by the time the fling begins the drag has
  // already moved the offset.
  if (state == QScroller::Pressed) {
    dragStartPage_ = qRound(scrollView_->horizontalScrollBar()->value() / W);
    return;
  }
  if (state != QScroller::Scrolling) return;
  const double finalX = scroller->finalPosition().x();
  const double startX = dragStartPage_ * W;
  // A move of one page or less is left alone. This also ends the matter if scrollTo below reports
  // Scrolling again, as its target is at most one page away.
  if (std::abs(finalX - startX) <= W) return;
  // Clamped to the pages that exist, so a fling off either end stays on the first or last page.
  const int last = qMax(0, qRound(pages_ ? pages_->width() / W : 1) - 1);
  const int target = std::clamp(dragStartPage_ + (finalX > startX ? 1 : -1), 0, last);
  scroller->scrollTo(QPointF(target * W, 0), 300);
}

// Any movement of the pages hides the bars. setIsFullScreen returns at once when they are hidden
// already, so being called for each pixel costs little.
void LettersShowDetailViewController::scrollViewDidScroll() {
  if (!scrollViewPageNumber()) return;
  setIsFullScreen(true);
}

bool LettersShowDetailViewController::scrollViewPageNumber() {
  if (!scrollView_ || !pages_ || !pageNumberLabel_) return false;
  // Prefers the width the pages were built for, since during a resize the pager may already be
  // wider or narrower than they are.
  const double W = builtSize_.width() > 0 ? builtSize_.width() : scrollView_->width();
  if (W <= 0) return false;
  const double offset = scrollView_->horizontalScrollBar()->value();
  const double pages = pages_->width() / W;
  // The format rounds, so the number changes about halfway through a turn: offset 200 at width 375
  // is 1.53 and reads as 2.
  pageNumberLabel_->setText(QString::asprintf("%.f/%.f", offset / W + 1, pages));
  // The left side is the number of pages still to come. With 5 pages and 2 pictures, the last text
  // page leaves 2 and keeps the paper; the least move further falls below 2 and hides it.
  backgroundImg_->setHidden(pages - offset / W - 1 < pictures_);
  return true;
}

void LettersShowDetailViewController::fullScrennTap() { setIsFullScreen(!isFullScreen_); }

void LettersShowDetailViewController::setIsFullScreen(bool fullScreen) {
  // Nothing happens when the mode is unchanged, which is why nana sets the opposite value first to
  // force the initial state through.
  if (fullScreen == isFullScreen_) return;
  isFullScreen_ = fullScreen;
  // The navigation bar is touched just while this screen is on top, so a screen pushed above keeps
  // its own setting.
  if (ui::NavigationController *nav = navigationController(); nav && nav->topViewController() == this)
    nav->setNavigationBarHidden(fullScreen, true);
  ui::Application::shared().setStatusBarHidden(fullScreen, true);
  if (!pageNumberLabel_) return;
  QPointer<QLabel> label = pageNumberLabel_;
  if (!fullScreen) label->show();
  // A later change replaces one still under way.
  ui::ViewAnimator::cancel(labelAnimation_);
  // The label was shown before the animation when the bars return, but when they go it is hidden
  // at the end, once t reaches 1.
  labelAnimation_ = ui::ViewAnimator::animate(label, kFullScreenSeconds, [label, fullScreen](double t) {
    if (!label) return;
    if (t >= 1) label->setVisible(!fullScreen);
  });
}

void LettersShowDetailViewController::tapGesture(YMTapGestureRecongnizer *tap) {
  if (imgUrls_.isEmpty() || !tap) return;
  // The bars are brought back first, so they are showing again when the browser closes.
  setIsFullScreen(false);
  QVariantList urls;
  for (const QString &url : imgUrls_) urls << url;
  MessageReadManager::defaultManager().showBrowserWithImages(urls, tap->stamp());
}

// Answers the letter by turning it round: its sender's name and phone become the receiver of a new
// letter in the editor.
void LettersShowDetailViewController::request_() {
  auto *editor = new EditLetterViewController;
  editor->setReceverName(Value::text(data_.value(QStringLiteral("formName"))));
  editor->setReceverTel(Value::text(data_.value(QStringLiteral("SenderPhone"))));
  editor->setCruid(Value::text(data_.value(QStringLiteral("CRUID"))));
  editor->setType(1);
  // The editor is made without a parent, so with no navigation controller to take it, it is
  // deleted here.
  if (ui::NavigationController *nav = navigationController()) nav->pushViewController(editor, true);
  else delete editor;
}

// The flag is set before anything moves, because the layout pass and the end of the animation both
// read it. A panel caught halfway turns back from where it is; just a hidden one is first put at
// its resting place.
void LettersShowDetailViewController::slideDatePicker(bool up) {
  if (!datePickerView_) return;
  datePickerUp_ = up;
  ui::ViewAnimator::cancel(pickerAnimation_);
  QPointer<LetterDatePickerView> picker = datePickerView_;
  if (up) {
    // It slides in from where it rests.
    if (picker->isHidden()) picker->setGeometry(datePickerFrame(false));
    picker->show();
  }
  picker->raise();
  QPointer<LettersShowDetailViewController> self(this);
  pickerAnimation_ = ui::ViewAnimator::animateFrame(picker, datePickerFrame(up), kSlideSeconds, [self, picker] {
    // Slid out of sight: hidden, unless it was called up again meanwhile.
    if (self && picker && !self->datePickerUp_) picker->hide();
  });
}

void LettersShowDetailViewController::rightItemPressed() {
  if (!datePickerView_) return;
  datePickerView_->setTitleString(QStringLiteral("请选择发送日期"));
  // The button's text also serves as the mode: okButtonPressedWithDateString compares it to decide
  // between closing the panel and going on to send.
  datePickerView_->setOkButtonString(LetterDatePickerView::kSendOk);
  slideDatePicker(true);
}

void LettersShowDetailViewController::cancelButtonPressed() { slideDatePicker(false); }

void LettersShowDetailViewController::okButtonPressedWithDateString(const QString &dateString, const QDateTime &) {
  if (datePickerView_->okButtonString() == LetterDatePickerView::kLetterDateOk) return slideDatePicker(false);
  // The fields go in before the alert is answered. If it is cancelled they stay in para_, and the
  // next chosen date overwrites them.
  para_.insert(QStringLiteral("sendTime"), dateString);
  para_.insert(QStringLiteral("actionType"), LetterRecord::kActionSend);
  // For type 0 the ID is already there, copied from the record by dealData.
  if (type_ == 1) para_.insert(QStringLiteral("ID"), letterId_);
  para_.insert(QStringLiteral("sState"), LetterRecord::kStateSent);
  // The three values are filled in by one arg call, so a "%1" inside a name is not taken for a
  // placeholder.
  const QString message =
      QStringLiteral("收件人:%1\n收件人电话:%2\n发件日期:%3").arg(receverName_, receverTel_, dateString);
  auto *alert =
      new ui::AlertView(QStringLiteral("温馨提示"), message, this, QStringLiteral("取消"), {QStringLiteral("发送")});
  shownAlert_ = alert;
  alert->show();
  slideDatePicker(false);
}

void LettersShowDetailViewController::clickedButtonAtIndex(ui::AlertView *alert, int index) {
  // Goes by the button's title, not its index, so this text must match the one given to the alert;
  // another button leaves the letter unsent.
  if (alert->buttonTitleAtIndex(index) != QStringLiteral("发送")) return;
  requestLetterActionWithPara(para_, LetterActions::kSending);
}

QVariantMap LettersShowDetailViewController::codingWithPara(const QVariantMap &para) {
  return LetterContentCoding::codingWithPara(para);
}

QString LettersShowDetailViewController::ret32bitString() { return LetterContentCoding::ret32bitString(); }

void LettersShowDetailViewController::requestLetterActionWithPara(const QVariantMap &para,
                                                                  const QString &loadingString) {
  // A box record not edited is sent as it holds it: its body is coded already.
  const bool recode = type_ != 0 || edited_;
  // A preview was saved by the editor first; a box letter is a draft by its state.
  const bool inDrafts =
      edited_ || Value::text(data_.value(QStringLiteral("sState"))) == LetterRecord::kStateDraft;
  // The view takes no input until sendFinished enables it again, so a reply must reach that method
  // whether it succeeded or failed.
  view()->setEnabled(false);
  QPointer<LettersShowDetailViewController> self(this);
  LetterActions::requestLetterActionWithPara(HTTPRequest(), para, loadingString, recode,
                                             [self, inDrafts](const LetterActions::Reply &reply) {
                                               if (!self) return;
                                               if (!reply.ok) LetterActions::showSendFailure(reply, inDrafts);
                                               self->sendFinished(reply.ok);
                                             });
}

void LettersShowDetailViewController::sendFinished(bool ok) {
  view()->setEnabled(true);
  // After a failure the letter stays open with its view enabled, ready for another try.
  if (!ok) return;
  showHint(QStringLiteral("发送成功"));
  QPointer<LettersShowDetailViewController> self(this);
  // The wait leaves the hint on screen for a moment; the screen may be gone by then, hence the
  // check inside.
  Dispatch::after(kCloseDelaySeconds, this, [self] {
    if (!self) return;
    if (self->type_ == 1 || self->edited_) return self->popToLettersHome();
    if (self->isNeedReloadDataBlock_) self->isNeedReloadDataBlock_(true);
    if (ui::NavigationController *nav = self->navigationController()) nav->popViewController(true);
  });
}

// Returns to the second screen of the stack, passing over those between. With root, letters,
// editor and this one it lands on letters; when this is itself the second, it pops a single step.
void LettersShowDetailViewController::popToLettersHome() {
  ui::NavigationController *nav = navigationController();
  if (!nav) return;
  const QList<ui::ViewController *> stack = nav->viewControllers();
  if (stack.size() > 2 && stack.indexOf(this) > 1) nav->popToViewController(stack.at(1), true);
  else nav->popViewController(true);
}

void LettersShowDetailViewController::backBarButtonItemPressed() {
  if (type_ == 1) return popToLettersHome();
  if (ui::NavigationController *nav = navigationController()) nav->popViewController(true);
}

// The closed-envelope state shown before the letter. Pressing its button runs initDetailUI, which
// removes the envelope and builds the reader in its place.
void LettersShowDetailViewController::initBaseUI() {
  QWidget *root = view();
  envelopeImg_ = new ui::ImageView(root);
  envelopeImg_->setImage(ui::Image::named(QStringLiteral("moren")));
  envelopeImg_->show();
  envelopeButton_ = new QPushButton(QStringLiteral("查看"), root);
  envelopeButton_->setStyleSheet(QStringLiteral("QPushButton{background:rgb(211,211,211);border:none;}"));
  envelopeButton_->show();
  viewDidLayoutSubviews();
  QPointer<LettersShowDetailViewController> self(this);
  connect(envelopeButton_, &QPushButton::clicked, this, [self] {
    if (self) self->initDetailUI();
  });
}
