/*
 * Builds a form with a title, a long text and an optional place, and sends it to the host.
 * viewDidLoad creates the widgets once and viewDidLayoutSubviews places them from the page's size.
 * Input then arrives by three ways: the text view's delegate call, the event filter for taps, and
 * the two bar buttons. getLocation fills addressStr_ in the background, and publish reads it
 * together with the two fields when it is pressed. Both replies come later, so their callbacks
 * hold the page through a QPointer and do nothing to it once it is gone.
 */
#include "PublishMessageViewController.h"
#include "BlankText.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>

#include "BarButtonItem.h"
#include "ImageNamed.h"
#include "ImageView.h"
#include "LocationGeocoder.h"
#include "LocationStart.h"
#include "LocationManager.h"
#include "NavigationController.h"
#include "NavigationItem.h"
#include "PenPalLook.h"
#include "PenPalRequests.h"
#include "Screen.h"
#include "UIAlertViewShow.h"

namespace {
// Bare declarations without a selector, because each field wraps them in its own rule. The closing
// semicolon matters: the text view appends its padding right after them.
constexpr const char *kPublishBorder = "border: 0.65px solid rgb(204,204,204); border-radius: 6px; background: transparent;";
}

PublishMessageViewController::PublishMessageViewController(QObject *parent) : BaseRootViewController(parent) {}

// The location manager may still hold this page as its delegate. The link is cut here, before the
// members and base classes are torn down, so no position report reaches a half-destroyed page. The
// pointer stays null when the place was never asked for.
PublishMessageViewController::~PublishMessageViewController() {
  if (locationManager_) locationManager_->setDelegate(nullptr);
}

void PublishMessageViewController::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  setEdgesForExtendedLayout(EdgeBottom);
  setTitle(QStringLiteral("发布宣言"));
  QPointer<PublishMessageViewController> self(this);
  // Despite its name, rightItemPressed serves this left button: it leaves the page without sending
  // or keeping anything.
  navigationItem()->setLeftBarButtonItem(new ui::BarButtonItem(QStringLiteral("取消"), ui::BarButtonItem::Style::Plain, [self] {
    if (self) self->rightItemPressed();
  }));

  QWidget *v = view();
  titleView_ = new QLineEdit(v);
  titleView_->setFont(penpallook::systemFont(14));
  titleView_->setPlaceholderText(QStringLiteral(" 请输入标题(30)字以内"));
  // The empty left view of 5 points is the field's inner margin.
  titleView_->setTextMargins(5, 0, 0, 0);
  titleView_->setStyleSheet(QString::fromLatin1("QLineEdit { %1 }").arg(QLatin1String(kPublishBorder)));

  detailView_ = new HintTextView(QRect(), v);
  detailView_->setFont(penpallook::systemFont(14));
  detailView_->setHintText(QStringLiteral("请输入您的交友宣言"));
  // The counter lies over the lower edge: the text keeps 30 points clear of it.
  detailView_->setStyleSheet(
      QString::fromLatin1("QTextEdit { %1 padding-bottom: 30px; }").arg(QLatin1String(kPublishBorder)));
  // From here on edits reach textviewChanged, which rewrites the counter; the text set below
  // covers the time before the first edit.
  detailView_->setDelegate1(this);

  sumLabel_ = penpallook::label(v, 10, penpallook::kGrey);
  sumLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  sumLabel_->setText(QStringLiteral("当前0字，最多2000字"));

  addressView_ = new QWidget(v);
  // The object name limits the style sheet to the pill, so the icon and label inside it don't get
  // the grey background too. WA_StyledBackground lets a plain QWidget paint that background.
  addressView_->setObjectName(QStringLiteral("addressPill"));
  addressView_->setAttribute(Qt::WA_StyledBackground, true);
  addressView_->setStyleSheet(QStringLiteral("#addressPill { background: rgba(230,230,230,230); border-radius: 4px; }"));
  auto *icon = new ui::ImageView(ui::Image::named(QStringLiteral("local_gray")), addressView_);
  icon->setGeometry(10, 5, 12, 16);
  addressLabel_ = penpallook::label(addressView_, 13, penpallook::kGrey);
  addressLabel_->setGeometry(QRectF(10, 2.5, 150, 20).toRect());
  addressLabel_->setAlignment(Qt::AlignCenter);
  addressLabel_->setText(QStringLiteral("添加地理位置"));
  // A tap may land on the pill, its label or its icon, so all three are watched; eventFilter tells
  // them from the page by their parent.
  addressView_->installEventFilter(this);
  addressLabel_->installEventFilter(this);
  icon->installEventFilter(this);
  // The counter is a sibling of the text view, not its child, so it has to be raised to stay
  // visible over it.
  sumLabel_->raise();

  v->installEventFilter(this);
  navigationItem()->setRightBarButtonItem(new ui::BarButtonItem(QStringLiteral("发布"), ui::BarButtonItem::Style::Plain, [self] {
    if (self) self->publish();
  }));
}

// A layout pass may come before viewDidLoad has made the widgets, hence the null test. With a page
// 375 wide and 603 high, H is 667 and the text view gets 166.75, rounded to 167 points, from y 46
// to 213. The pill then starts at 223, and at scale 1 the counter covers 198 to 208.
void PublishMessageViewController::viewDidLayoutSubviews() {
  if (!titleView_) return;
  // From the page's own size: the text a quarter of the screen high (the
  // page plus the 64-point bar above it), the counter over its lower edge,
  // the place below it.
  const double W = view()->width(), H = view()->height() + 64, s = ui::Screen::scaledFor(W);
  titleView_->setGeometry(QRectF(10, 5, W - 20, 36).toRect());
  detailView_->setGeometry(QRectF(10, 46, W - 20, H * 0.25).toRect());
  const QRect text = detailView_->geometry();
  sumLabel_->setFont(penpallook::systemFont(10 * s));
  // QRect::bottom() is one less than the real lower edge, so 1 is added back. The label's height
  // and its offset both grow with s, which keeps it 5 points above the edge at any scale.
  sumLabel_->setGeometry(QRectF(0, text.bottom() + 1 - 10 * s - 5, text.width() - 5, 10 * s).toRect());
  addressView_->setGeometry(10, text.bottom() + 1 + 10, 170, 25);
}

// Acts on the release of the left button only, and still passes the event to the base class, so
// the watched widgets go on handling their own input.
bool PublishMessageViewController::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
    if (watched == view()) tapGesture();
    else if (addressView_ && (watched == addressView_ || watched->parent() == addressView_)) getLocation();
  }
  return BaseRootViewController::eventFilter(watched, event);
}

// Takes the focus away only from a widget inside this page; a field focused elsewhere in the
// application keeps it.
void PublishMessageViewController::tapGesture() {
  if (QWidget *focus = QApplication::focusWidget(); focus && view()->isAncestorOf(focus)) focus->clearFocus();
}

void PublishMessageViewController::rightItemPressed() {
  if (navigationController()) navigationController()->popViewController(true);
}

// size() counts UTF-16 units, the same measure publish checks, so the counter and the limit agree.
// An emoji outside the basic plane counts as 2.
void PublishMessageViewController::textviewChanged(const QString &text) {
  sumLabel_->setText(QStringLiteral("当前%1字，最多2000字").arg(text.size()));
}

// With location services off, the user gets a hint and the label keeps its text. Otherwise the
// label shows the waiting text until the geocoder answers. A repeated tap doesn't cancel the
// earlier lookup, so the label shows whichever answer arrives last.
void PublishMessageViewController::getLocation() {
  if (!LocationManager::locationServicesEnabled()) {
    UIAlertViewShow::showAlertWithMessage(kServicesOff);
    return;
  }
  addressLabel_->setText(kLocating);
  const std::optional<DeviceLocation> fix = LocationStart::start(locationManager_, this);
  // Each tap has its own geocoder, so an earlier lookup still answers.
  auto *geocoder = new LocationGeocoder(this);
  QPointer<PublishMessageViewController> self(this);
  geocoder->reverseGeocodeLocation(fix, [self, geocoder](const QList<Placemark> &places, int error) {
    geocoder->deleteLater();
    if (!self) return;
    if (error != LocationGeocoder::kErrorNone) self->addressLabel_->setText(kLocateFailed);
    // An empty list becomes a blank Placemark, which fails the test below and so ends in the retry
    // text like an error does.
    const Placemark place = places.isEmpty() ? Placemark{} : places.first();
    // Both parts are required: "四川" and "成都" give "四川成都", while a province without a city counts
    // as a failure.
    if (!place.administrativeArea.isEmpty() && !place.locality.isEmpty()) {
      self->addressStr_ = QStringLiteral("%1%2").arg(place.administrativeArea, place.locality);
      self->addressLabel_->setText(self->addressStr_);
    } else {
      self->addressLabel_->setText(kLocateFailed);
    }
  });
}

// The checks run from title to text and stop at the first failure, so one hint shows at a time.
// The limits are inclusive: a title of 30 units passes, 31 is refused. The place isn't checked,
// since a declaration may go out without one.
void PublishMessageViewController::publish() {
  const QString title = titleView_->text();
  const QString text = detailView_->toPlainText();
  if (isBlankText(title)) return showHint(QStringLiteral("请输入标题"));
  if (title.size() > kMaxTitle) return showHint(QStringLiteral("请输入30字以内的的标题"));
  if (isBlankText(text)) return showHint(QStringLiteral("请输入留言内容"));
  if (text.size() > kMaxText) return showHint(QStringLiteral("交友宣言最多2000字"));
  // The gate gets the whole content as one key and can turn the call down, in which case nothing
  // is sent. The separator 0x1f keeps the parts apart: "ab" with "c" and "a" with "bc" would
  // otherwise give the same key.
  if (!publishing_.begin(QStringList{title, text, addressStr_}.join(QChar(0x1f)))) return;
  QPointer<PublishMessageViewController> self(this);
  PenPalRequests::publish(PenPalRequests::publishParameters(title, text, addressStr_), [self](bool ok) {
    if (!self) return;
    // The gate is closed on success and on failure alike, before anything else, so that every
    // begin has its end.
    self->publishing_.end(ok);
    if (!ok) return self->showHint(PenPalRequests::kPublishFailed);
    // The opener's callback runs while this page is still on the stack; the pop comes last. A
    // failure returns above and leaves the entered text in place for another try.
    if (self->actionBlock_) self->actionBlock_();
    self->showHint(PenPalRequests::kPublished);
    if (self->navigationController()) self->navigationController()->popViewController(true);
  });
}
