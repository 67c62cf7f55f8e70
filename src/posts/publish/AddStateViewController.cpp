/*
 * Builds a scrolling form, keeps its state in plain fields and turns that state into one web
 * request. Taps, the picture viewer, the visibility page and the reverse lookup each write their
 * result into those fields and then refresh the rows or the strip. A tap on the publish button
 * checks the fields and runs releaseButtonPressed, send, encodeImages, sendWithImages and then
 * finishSend or failSend, with sending_ set from the checks to the reply. Callbacks that may
 * outlive the page hold it through a QPointer and test it first. The widgets exist only once
 * viewDidLoad has run buildForm.
 */
#include "AddStateViewController.h"
#include "BlankText.h"

#include <QSignalBlocker>
#include <QTextCursor>

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>

#include "PageScroll.h"
#include <QScrollBar>
#include <memory>

#include "Application.h"
#include "BarButtonItem.h"
#include "Dispatch.h"
#include "HostConfig.h"
#include "ImageNamed.h"
#include "LocationGeocoder.h"
#include "LocationStart.h"
#include "LocationReporter.h"
#include "LoginManager.h"
#include "MediaInfo.h"
#include "NSStringNow.h"
#include "NavigationController.h"
#include "NavigationItem.h"
#include "NetWorkingManager.h"
#include "NotificationCenter.h"
#include "OverlayHud.h"
#include "OverlayHudAdd.h"
#include "Preferences.h"
#include "SessionStore.h"
#include "UIAlertControllerShow.h"
#include "UIAlertViewShow.h"
#include "Value.h"

// The hint is put into the text box as ordinary text, not as a placeholder. Code that reads the
// box as the member's words therefore has to look at showingHint_ first, as firstTextRefusal and
// sixteenKeyRecord do.
const QString AddStateViewController::kHint = QStringLiteral("说点什么吧...");

namespace {
// These two texts are also compared with the choice handed to cellDidClickedWithString. Rewording
// one here alone would make that choice fall through to code "2".
const QString kEveryone = QStringLiteral("所有人员可见");
const QString kAllFriends = QStringLiteral("所有好友可见");
const QString kLocating = QStringLiteral("获取位置中...");
const QString kLocateRow = QStringLiteral("点击获取位置");
const QString kLocateFailed = QStringLiteral("获取失败,点击重试");
const QColor kLightGrey(170, 170, 170);
const QColor kRed(220, 40, 40);

// Joins the "cruID" of each person with commas: two people with ids 7 and 9 give "7,9", and an
// empty list gives an empty string.
QString addStateIds(const QVariantList &people) {
  QStringList ids;
  for (const QVariant &v : people) ids << Value::text(v.toMap().value(QStringLiteral("cruID")));
  return ids.join(QLatin1Char(','));
}
}  // namespace

AddStateViewController::AddStateViewController(QObject *parent) : ImageViewController(parent) {
  setHidesBottomBarWhenPushed(true);
}

AddStateViewController::~AddStateViewController() {
  // The manager calls back into this page, so the link is cut before the members are destroyed.
  if (locationManager_) locationManager_->setDelegate(nullptr);
}

AddStateViewController *AddStateViewController::initWithisAll(bool isAll) {
  auto *page = new AddStateViewController;
  page->isAll_ = isAll;
  page->circleID_ = QString();
  page->circleName_ = QString();
  return page;
}

// Name and id work as a pair. Only when both are non-empty does the form drop its visibility row
// and completedParameters send the circle's keys; with either one empty the page behaves like an
// ordinary post.
AddStateViewController *AddStateViewController::initWithCircleName(const QString &circleName, const QString &circleID) {
  auto *page = new AddStateViewController;
  page->circleName_ = circleName;
  page->circleID_ = circleID;
  return page;
}

// Once the view is loaded, this changes only the title. The starting visibility is derived from
// the type in viewDidLoad, so the type has to be set before the view loads for the two to agree.
void AddStateViewController::setPublishType(int type) {
  publishType_ = type;
  if (isViewLoaded()) setTitle(type == 1 ? QStringLiteral("发布好友动态") : QStringLiteral("发布圈友动态"));
}

void AddStateViewController::viewDidLoad() {
  ImageViewController::viewDidLoad();
  // The form starts below the navigation bar; only a full-screen viewer
  // (the bar hidden) covers it.
  setEdgesForExtendedLayout(EdgeNone);
  navigationItem()->setBackBarButtonItem(new ui::BarButtonItem(QString()));
  setTitle(publishType_ == 1 ? QStringLiteral("发布好友动态") : QStringLiteral("发布圈友动态"));
  qx_Dic_.clear();
  AT_Dic_.clear();
  locationText_ = kLocateRow;
  // The visibility is kept as its code; the row only shows it.
  visibilityRed_ = publishType_ == 0;
  // Text, colour and code are set together: type 0 starts as everyone, in red, with code "1"; any
  // other type starts as all friends, in grey, with code "5".
  visibilityText_ = visibilityRed_ ? kEveryone : kAllFriends;
  visibilityCode_ = visibilityRed_ ? QStringLiteral("1") : QStringLiteral("5");
  buildForm();
}

void AddStateViewController::viewWillAppear(bool animated) {
  ImageViewController::viewWillAppear(animated);
  viewDidLayoutSubviews();
}

// This can run before buildForm has made the scroller, hence the test. layoutForm is evaluated as
// an argument, so the parts are placed first and the height it returns becomes the height of the
// scrolled content.
void AddStateViewController::viewDidLayoutSubviews() {
  if (formScroller_) PageScroll::placePageScroller(formScroller_, view()->rect(), layoutForm());
}

void AddStateViewController::buildForm() {
  QWidget *root = view();
  root->setAutoFillBackground(true);
  QPalette pal = root->palette();
  pal.setColor(QPalette::Window, QColor(240, 240, 240));
  root->setPalette(pal);
  formContent_ = new QWidget;
  formScroller_ = PageScroll::createPageScroller(root, formContent_);
  // From here on root means the scrolled content, so the parts created below become its children
  // and move with it.
  root = formContent_;

  textView_ = new QPlainTextEdit(root);
  textView_->setFrameShape(QFrame::NoFrame);
  textView_->setTabChangesFocus(true);
  // Only a tap starts editing, as on the phone: the window's first focus
  // would take the hint away before the member has seen it.
  textView_->setFocusPolicy(Qt::ClickFocus);
  QFont font = textView_->font();
  font.setPixelSize(15);
  textView_->setFont(font);
  // The filter sits on the edit widget itself, which is where focus and key events arrive;
  // eventFilter uses them to swap the hint and to stop a Return beyond the limit.
  textView_->installEventFilter(this);
  showHintText(true);
  // Runs on each unblocked change of the text. It leaves early while the hint is shown, so the
  // hint is neither counted nor kept as accepted text.
  connect(textView_, &QPlainTextEdit::textChanged, this, [this] {
    if (showingHint_) return;
    // The line limit holds for every change, however it came (a paste, an
    // input method), not only for a typed Return: too many lines put the
    // text back as it was.
    const QString now = textView_->toPlainText();
    // Ten breaks, that is eleven lines, still pass; a paste that brings the count to eleven is
    // undone. The key check in shouldChangeTextInRange uses >= because it runs before the break is
    // inserted, so both stop at the same limit.
    if (now.count(QLatin1Char('\n')) > kMaxLineBreaks) {
      // The cursor position is read before the text is put back, because setPlainText moves the
      // cursor to the start. It is limited to the length of the accepted text, since the refused
      // text may have been longer and setting a position past the end would fail.
      const int at = qMin(textView_->textCursor().position(), int(acceptedText_.size()));
      {
        // Without the blocker, putting the old text back would emit textChanged and enter this
        // handler again from inside itself.
        const QSignalBlocker quiet(textView_);
        textView_->setPlainText(acceptedText_);
        QTextCursor c = textView_->textCursor();
        c.setPosition(qMin(at, int(acceptedText_.size())));
        textView_->setTextCursor(c);
      }
      showHint(QStringLiteral("不能再换行啦"));
    } else {
      acceptedText_ = now;
    }
    updateCounter();
  });

  contentSum_ = new QLabel(root);
  contentSum_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  QFont small = contentSum_->font();
  small.setPixelSize(12);
  contentSum_->setFont(small);
  contentSum_->setStyleSheet(QStringLiteral("color: rgb(140,140,140);"));
  contentSum_->setText(QStringLiteral("当前0字, 最多300字"));

  scrollView_ = new QScrollArea(root);
  scrollView_->setFrameShape(QFrame::NoFrame);
  scrollView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scrollView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scrollView_->setStyleSheet(QStringLiteral("background: white;"));
  // Made without a parent because setWidget hands it to the scroll area, which then owns it. The
  // width of 70 is what setStripImages computes for no pictures: 65 * 0 + 70.
  stripContent_ = new QWidget;
  stripContent_->resize(70, 70);
  scrollView_->setWidget(stripContent_);
  imageButton_ = new QPushButton(stripContent_);
  imageButton_->setGeometry(5, 5, kStripSide, kStripSide);
  imageButton_->setFlat(true);
  imageButton_->setIcon(QIcon(QPixmap::fromImage(ui::Image::named(QStringLiteral("addimg"), QSize(kStripSide, kStripSide)))));
  imageButton_->setIconSize(QSize(kStripSide, kStripSide));
  imageButton_->setStyleSheet(QStringLiteral("border: none;"));
  connect(imageButton_, &QPushButton::clicked, this, [this] { addPictureTile(); });

  tableView_ = new ui::TableView(ui::TableView::Style::Grouped, root);
  tableView_->setDataSource(this);
  tableView_->setDelegate(this);
  tableView_->setTableFooterView(new QWidget);
  tableView_->setBackgroundColor(QColor(240, 240, 240));

  releaseButton_ = new QPushButton(QStringLiteral("发布"), root);
  releaseButton_->setStyleSheet(QStringLiteral(
      "QPushButton { background: rgb(12,176,50); color: white; border-radius: 7px; font-size: 16px; }"
      "QPushButton:pressed { background: rgb(10,150,42); }"));
  connect(releaseButton_, &QPushButton::clicked, this, [this] { releaseButtonPressed(); });

  // A touch on the form's background ends editing.
  view()->installEventFilter(this);
  root->installEventFilter(this);
  // Has to stay after the last part is created: layoutForm tests only textView_ and then uses the
  // counter, the strip, the table and the publish button without a check.
  viewDidLayoutSubviews();
  tableView_->reloadData();
}

// Stacks the parts from top to bottom at fixed heights, with a width of at least 320. With two
// rows the table is 15 + 88 + 5 = 108 high and ends at 334, the button runs from 359 to 401, and
// the returned height is 421. With one row it is 377.
int AddStateViewController::layoutForm() {
  if (!textView_) return 0;
  const int W = qMax(320, view()->width());
  textView_->setGeometry(0, 0, W, 130);
  contentSum_->setGeometry(10, 132, W - 20, 20);
  scrollView_->setGeometry(0, 156, W, 70);
  const int rows = numberOfRowsInSection(tableView_, 0);
  // The 15, 44 and 5 repeat what the header, row and footer height methods return. A change to one
  // of those has to be made here too, or the table is cut off or leaves a gap.
  tableView_->setGeometry(0, 226, W, 15 + 44 * rows + 5);
  releaseButton_->setGeometry(20, tableView_->y() + tableView_->height() + 25, W - 40, 42);
  return releaseButton_->geometry().bottom() + 1 + 20;
}

bool AddStateViewController::eventFilter(QObject *watched, QEvent *event) {
  // Only the live text box: one being destroyed still reaches the filter
  // (its focus going) and is no text box any more.
  if (qobject_cast<QPlainTextEdit *>(watched) && watched == textView_) {
    // The hint goes when editing starts and comes back only if the box is left empty. While it is
    // shown the box is not empty, so a focus loss then changes nothing.
    if (event->type() == QEvent::FocusIn && showingHint_) showHintText(false);
    if (event->type() == QEvent::FocusOut && textView_->toPlainText().isEmpty()) showHintText(true);
    if (event->type() == QEvent::KeyPress) {
      auto *key = static_cast<QKeyEvent *>(event);
      const bool lineBreak = (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter);
      if (lineBreak) {
        const QTextCursor c = textView_->textCursor();
        // Returning true swallows the key, so the box never sees a refused Return. Other keys, and
        // an accepted Return, go on to the base class and then to the box.
        if (!shouldChangeTextInRange(c.selectionStart(), c.selectionEnd() - c.selectionStart(), QStringLiteral("\n")))
          return true;
      }
    }
  } else if (watched == view() || watched == formContent_) {
    // A touch on the page background ends editing.
    if (event->type() == QEvent::MouseButtonRelease) endEditing();
  }
  return ImageViewController::eventFilter(watched, event);
}

// Switches between grey hint and empty black box. Either way the member has no text at that
// moment, which is why acceptedText_ is emptied as well. Signals are blocked while the text is
// set, so the counter is not touched and keeps showing 0.
void AddStateViewController::showHintText(bool hint) {
  showingHint_ = hint;
  acceptedText_.clear();
  QPalette pal = textView_->palette();
  pal.setColor(QPalette::Text, hint ? kLightGrey : QColor(Qt::black));
  textView_->setPalette(pal);
  QSignalBlocker quiet(textView_);
  textView_->setPlainText(hint ? kHint : QString());
}

// Judges only a single line break, by the number of breaks already in the box; location and length
// play no part. Any other text is accepted here, and pasted breaks are caught afterwards by the
// textChanged handler.
bool AddStateViewController::shouldChangeTextInRange(int location, int length, const QString &text) {
  const QString now = textView_ ? textView_->toPlainText() : QString();
  if (text == QStringLiteral("\n") && now.count(QLatin1Char('\n')) >= kMaxLineBreaks) {
    endEditing();
    showHint(QStringLiteral("不能再换行啦"));
    return false;
  }
  Q_UNUSED(location);
  Q_UNUSED(length);
  return true;
}

// The count is in UTF-16 units, the same measure firstTextRefusal applies, so a character outside
// the basic plane, such as many emoji, counts as two in both places.
void AddStateViewController::updateCounter() {
  if (contentSum_) contentSum_->setText(QStringLiteral("当前%1字, 最多300字").arg(textView_->toPlainText().size()));
}

// Clearing the focus sends a FocusOut through eventFilter, which brings the hint back when the box
// is empty. The focus then goes to the page's view so that no other part picks it up.
void AddStateViewController::endEditing() {
  if (textView_ && textView_->hasFocus()) textView_->clearFocus();
  if (view()) view()->setFocus();
}

// ---- Option rows ----

int AddStateViewController::numberOfRowsInSection(ui::TableView *, int) {
  return !circleID_.isEmpty() && !circleName_.isEmpty() ? 1 : 2;
}

ui::TableViewCell *AddStateViewController::cellForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) {
  const QString identifier = QStringLiteral("AddStateOptionCell");
  ui::TableViewCell *cell = tableView->dequeueReusableCellWithIdentifier(identifier);
  if (!cell) {
    cell = new ui::TableViewCell(ui::TableViewCell::CellStyle::Value1, identifier);
    cell->setSelectionStyle(ui::TableViewCell::SelectionStyle::None);
  }
  QFont font = cell->textLabel()->font();
  font.setPixelSize(14);
  cell->textLabel()->setFont(font);
  // A reused cell may last have shown the other row, so both branches set both texts and the left
  // label's colour instead of relying on a fresh cell.
  if (indexPath.row == 0) {
    cell->textLabel()->setText(locationText_);
    cell->textLabel()->setStyleSheet(QStringLiteral("color: rgb(150,150,150);"));
    cell->detailTextLabel()->setText(QString());
  } else {
    cell->textLabel()->setText(QStringLiteral("公开程度"));
    cell->textLabel()->setStyleSheet(QString());
    cell->detailTextLabel()->setText(visibilityText_);
    const QColor c = visibilityRed_ ? kRed : kLightGrey;
    // QColor::name gives the "#rrggbb" form that a style sheet accepts; kRed becomes "#dc2828".
    cell->detailTextLabel()->setStyleSheet(QStringLiteral("color: %1;").arg(c.name()));
  }
  return cell;
}

void AddStateViewController::didSelectRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath) {
  endEditing();
  if (indexPath.row == 0) return getLocation();
  auto *who = new WhoCanSeeViewController;
  who->setDelegate(this);
  if (ui::NavigationController *nav = navigationController()) nav->pushViewController(who, true);
  else delete who;
}

void AddStateViewController::reloadRows() {
  if (tableView_) tableView_->reloadData();
}

// ---- Visibility ----

void AddStateViewController::cellDidClickedWithString(const QString &text) {
  visibilityText_ = text;
  visibilityRed_ = text == kEveryone;
  setTitle(visibilityRed_ ? QStringLiteral("发布圈友动态") : QStringLiteral("发布好友动态"));
  visibilityCode_ = text == kEveryone ? QStringLiteral("1") : text == kAllFriends ? QStringLiteral("5") : QStringLiteral("2");
  // A plain choice replaces an earlier list: its friends are not sent with it.
  qx_Dic_.clear();
  reloadRows();
}

void AddStateViewController::cellDidClickedWIthPersons(const QVariantMap &choice) {
  const QVariantList people = choice.value(QStringLiteral("data")).toList();
  // Nobody chosen: the earlier choice stands.
  if (people.isEmpty()) return;
  // The whole choice is kept, not only its people, because sixteenKeyRecord reads both "flag" and
  // "data" from it. Flag "1" with A and B chosen gives code "3" and the row text "A等人可见", and
  // their ids later go into "bf_CRUIDs".
  qx_Dic_ = choice;
  const bool only = Value::text(choice.value(QStringLiteral("flag"))) == QStringLiteral("1");
  visibilityCode_ = only ? QStringLiteral("3") : QStringLiteral("4");
  visibilityText_ = Value::text(people.first().toMap().value(QStringLiteral("name"))) +
                    (only ? QStringLiteral("等人可见") : QStringLiteral("等人不可见"));
  reloadRows();
}

// ---- Place ----

void AddStateViewController::getLocation() {
  if (!LocationManager::locationServicesEnabled()) {
    UIAlertViewShow::showAlertWithMessage(QStringLiteral("定位服务未打开，请前往设置-隐私-定位服务中打开"));
    return;
  }
  locationText_ = kLocating;
  reloadRows();
  const std::optional<DeviceLocation> fix = LocationStart::start(locationManager_, this);
  // Without a fix both coordinates become 0, which completedParameters takes as no position, so an
  // address from an earlier lookup is not sent either.
  latitude_ = fix ? fix->latitude : 0;
  longitude_ = fix ? fix->longitude : 0;
  // deleteLater keeps the old geocoder alive until the event loop runs, so it can still exist when
  // a late answer arrives. The comparison with geocoder_ in the callback is what drops that
  // answer.
  if (geocoder_) {
    geocoder_->cancelGeocode();
    geocoder_->deleteLater();
  }
  // The member is set before the lookup starts, so the callback finds its own geocoder there even
  // if the answer comes at once.
  geocoder_ = new LocationGeocoder(this);
  QPointer<AddStateViewController> self(this);
  QPointer<LocationGeocoder> mine = geocoder_;
  geocoder_->reverseGeocodeLocation(fix, [self, mine](const QList<Placemark> &places, int error) {
    // An answer of a geocoder replaced since says nothing about the row.
    if (!self || !mine || self->geocoder_ != mine) return;
    if (error != LocationGeocoder::kErrorNone) {
      self->locationText_ = kLocateFailed;
      return self->reloadRows();
    }
    self->takePlacemarks(places);
  });
}

void AddStateViewController::takePlacemarks(const QList<Placemark> &places) {
  // A province and a district make a place; the city may be missing (a
  // city under the province itself). A result without them says the lookup
  // failed rather than leaving "获取位置中..." for good.
  const Placemark p = places.value(0);
  // An empty list gives a default Placemark through value(0), whose empty names lead to the
  // failure text as well.
  if (p.administrativeArea.isEmpty() || p.subLocality.isEmpty()) {
    locationText_ = kLocateFailed;
    return reloadRows();
  }
  // With province P, no city and district D the address is "PD". completedParameters still sends
  // that address, but leaves out the three region keys because they need all three names.
  address_ = p.administrativeArea + p.locality + p.subLocality;
  province_ = p.administrativeArea;
  city_ = p.locality;
  area_ = p.subLocality;
  locationText_ = address_;
  reloadRows();
}

// ---- Pictures ----

QList<QWidget *> AddStateViewController::pictureViews() const {
  QList<QWidget *> out;
  for (const QPointer<QWidget> &v : pictureViews_)
    if (v) out << v.data();
  return out;
}

void AddStateViewController::addPictureTile() {
  endEditing();
  QPointer<AddStateViewController> self(this);
  presentPictureSourceSheet(QStringLiteral("图片"), QStringLiteral("返回"), [self] {
    if (self) self->showImageControlWith(kMaxPictures - self->imagesNumber_);
  });
}

void AddStateViewController::pickImageFromCamera() {
  // The flag is lowered before the base class opens the camera, and didFinishSelectedImages raises
  // it again when the pictures arrive.
  LoginManager::sharedManager()->setCanShowLoginViewControllerView(false);
  ImageViewController::pickImageFromCamera();
  // No camera opened (the alert said why): a forced log-off need not wait.
  if (!presentedViewController()) LoginManager::sharedManager()->setCanShowLoginViewControllerView(true);
}

void AddStateViewController::imagePickerController(QObject *picker, const QVariant &info) {
  // An album pick arrives as a list, anything else counts as a camera picture. This is noted
  // before the base class handles the pick, because didFinishSelectedImages uses it to choose how
  // the viewer is shown.
  lastPickFromCamera_ = info.typeId() != QMetaType::QVariantList;
  ImageViewController::imagePickerController(picker, info);
}

void AddStateViewController::didFinishSelectedImages(const QVariantList &images) {
  ui::Application::shared().setStatusBarHidden(true);
  QList<QImage> pictures;
  for (const QVariant &item : images) {
    const QImage img = MediaInfo::originalImage(item.toMap());
    // Entries without a readable picture are dropped. If none remains, no viewer opens, so the
    // status bar hidden above has to be shown again here; otherwise the viewer's two answers,
    // yesButtonPressedWithImages and noButtonPressed, do that.
    if (!img.isNull()) pictures << img;
  }
  // The base page would keep the picker's full-size pictures for the form's life.
  setSelectedImages(QVariantList());
  LoginManager::sharedManager()->setCanShowLoginViewControllerView(true);
  if (pictures.isEmpty()) {
    ui::Application::shared().setStatusBarHidden(false);
    return;
  }
  if (lastPickFromCamera_) {
    Preferences::standard().setBool(QStringLiteral("isShowPicker"), false);
    if (ui::NavigationController *nav = navigationController()) nav->setNavigationBarHidden(true);
    showViewer(pictures, view(), false);
  } else {
    showViewer(pictures, view()->window(), false);
  }
}

void AddStateViewController::didCancelSelect() {
  if (ui::NavigationController *nav = navigationController()) nav->setNavigationBarHidden(false);
  ImageViewController::didCancelSelect();
}

// The viewer gets this page along with the pictures and reports back through
// yesButtonPressedWithImages or noButtonPressed; the strip stays as it is until the first of these
// is called.
void AddStateViewController::showViewer(const QList<QImage> &images, QWidget *parent, bool deletable) {
  QVariantList list;
  for (const QImage &img : images) list << QVariant::fromValue(img);
  ShowShowShow::initWithImages(list)->showOver(parent, this, deletable);
}

void AddStateViewController::showStripViewer() {
  if (stripImages_.isEmpty()) return;
  if (ui::NavigationController *nav = navigationController()) nav->setNavigationBarHidden(true);
  showViewer(stripImages_, view(), true);
}

void AddStateViewController::yesButtonPressedWithImages(const QVariantList &images) {
  ui::Application::shared().setStatusBarHidden(false);
  if (ui::NavigationController *nav = navigationController()) nav->setNavigationBarHidden(false);
  QList<QImage> pictures;
  for (const QVariant &v : images)
    if (v.canConvert<QImage>() && !v.value<QImage>().isNull()) pictures << v.value<QImage>();
  // The strip holds what the viewer confirmed, nothing of an earlier pick.
  setStripImages(pictures);
}

void AddStateViewController::noButtonPressed() {
  if (ui::NavigationController *nav = navigationController()) nav->setNavigationBarHidden(false);
  ui::Application::shared().setStatusBarHidden(false);
}

// Rebuilds the strip from nothing and keeps pictureViews_, stripImages_ and imagesNumber_ in step.
// The checks read the count while the upload reads the list, so the strip should be changed only
// through here.
void AddStateViewController::setStripImages(const QList<QImage> &images) {
  for (const QPointer<QWidget> &v : pictureViews_) delete v.data();
  pictureViews_.clear();
  stripImages_ = images;
  const int n = int(images.size());
  const qreal dpr = stripContent_->devicePixelRatioF();
  for (int i = 0; i < n; ++i) {
    auto *button = new QPushButton(stripContent_);
    // Tiles are 60 wide at steps of 65 from x = 5. With three pictures they start at 5, 70 and
    // 135, the add button moves to 200, and the content is 265 wide, which leaves a margin of 5 at
    // the end.
    button->setGeometry(5 + kStripStep * i, 5, kStripSide, kStripSide);
    button->setStyleSheet(QStringLiteral("border: none;"));
    // Only a small copy is drawn; the picture itself is encoded on publishing.
    QPixmap icon = QPixmap::fromImage(images[i].scaled(QSize(kStripSide, kStripSide) * dpr, Qt::KeepAspectRatioByExpanding,
                                                       Qt::SmoothTransformation));
    // The copy was scaled in device pixels, 120 on a side for a ratio of 2. Setting the ratio
    // makes it draw at 60 again, only sharper.
    icon.setDevicePixelRatio(dpr);
    button->setIcon(QIcon(icon));
    button->setIconSize(QSize(kStripSide, kStripSide));
    connect(button, &QPushButton::clicked, this, [this] { showStripViewer(); });
    // A child added to a parent that is already visible stays hidden until it is shown explicitly.
    button->show();
    pictureViews_ << button;
  }
  imageButton_->move(5 + kStripStep * n, 5);
  stripContent_->resize(kStripStep * n + 70, 70);
  imagesNumber_ = n;
  // Scrolls to the end so that the add button stays in sight. On a width of 320 this starts with
  // the fourth picture, when the content is 330 wide.
  if (stripContent_->width() > scrollView_->width())
    scrollView_->horizontalScrollBar()->setValue(scrollView_->horizontalScrollBar()->maximum());
}

// ---- Publishing ----

QString AddStateViewController::firstTextRefusal() const {
  const QString text = showingHint_ ? kHint : textView_->toPlainText();
  if (isBlankText(text) || text == kHint) return QStringLiteral("总要说点什么吧");
  if (text.startsWith(QLatin1Char(' ')) || text.endsWith(QLatin1Char(' '))) return QStringLiteral("发布内容首尾不能为空格");
  if (text.size() > kMaxLength) return QStringLiteral("字数太多啦，目前最多300字哦");
  if (text.size() < kMinLength) return QStringLiteral("太少啦，多说点话吧");
  return {};
}

QString AddStateViewController::firstPictureRefusal() const {
  if (imagesNumber_ == 0) return QStringLiteral("无图无真相，请至少上传一张图片哦");
  if (imagesNumber_ > kMaxPictures) return QStringLiteral("最多只能传九张哦");
  return {};
}

void AddStateViewController::releaseButtonPressed() {
  // The position report comes before the checks, so a refused tap reports too. sending_ is set
  // only after both checks pass, which leaves the button usable after a refusal.
  if (sending_) return;
  LocationReporter::shared()->updateLocationWithType(QStringLiteral("2"));
  const QString text = firstTextRefusal();
  if (!text.isEmpty()) return UIAlertControllerShow::showWithMessage(text, this, [] {});
  const QString pictures = firstPictureRefusal();
  if (!pictures.isEmpty()) return UIAlertViewShow::showAlertWithMessage(pictures);
  sending_ = true;
  QPointer<ui::OverlayHud> hud = OverlayHudAdd::showMessag(QStringLiteral("发布中..."), nullptr);
  endEditing();
  // The text box is read only after the pictures are encoded, in sixteenKeyRecord. Disabling the
  // page keeps the checked text and strip from being edited in between; finishSend and failSend
  // enable it again.
  view()->setEnabled(false);
  // Queued, so that the HUD is up before the pictures are encoded.
  QPointer<AddStateViewController> self(this);
  Dispatch::mainAsync(this, [self, hud] {
    // repaint draws at once, whereas update would wait for the event loop.
    if (hud && hud->isVisible()) hud->repaint();
    if (self) self->send();
  });
}

// An empty list calls done immediately, before this method returns; otherwise done runs later.
void AddStateViewController::encodeImages(const QList<QImage> &pictures, std::function<void(const QString &)> done) {
  if (pictures.isEmpty()) return done(QString());
  auto pieces = std::make_shared<QStringList>();
  // Each job owns the slot of its picture's index, so the order holds whichever finishes first.
  // Slots and counter are touched only in the main-thread step, so they need no lock. With three
  // pictures the counter goes 2, 1, 0, and the last step joins the pieces, skipping empty ones.
  pieces->resize(pictures.size());
  auto left = std::make_shared<int>(int(pictures.size()));
  auto finish = std::make_shared<std::function<void(const QString &)>>(std::move(done));
  for (int i = 0; i < pictures.size(); ++i) {
    const QImage one = pictures[i];
    Dispatch::globalAsync([one, i, pieces, left, finish] {
      const QString text = NSStringNow::imageStringInsteadedFromImages({one});
      Dispatch::mainAsync([text, i, pieces, left, finish] {
        (*pieces)[i] = text;
        if (--*left > 0) return;
        QStringList made;
        for (const QString &piece : *pieces)
          if (!piece.isEmpty()) made << piece;
        (*finish)(made.join(QLatin1Char(',')));
      });
    });
  }
}

// Keys without a value are still present with an empty string, and completedParameters fills some
// of them in later. "tType" is "1" with pictures and "2" without.
QVariantMap AddStateViewController::sixteenKeyRecord(const QString &imgs) const {
  const QVariantMap me = SessionStore::userInfoRecord();
  const QVariantList shownOrHidden = qx_Dic_.value(QStringLiteral("data")).toList();
  const QString flag = Value::text(qx_Dic_.value(QStringLiteral("flag")));
  QVariantMap p;
  p.insert(QStringLiteral("fbz_ID"), Value::str(me.value(QStringLiteral("cruID"))));
  p.insert(QStringLiteral("fbz_Name"), Value::str(me.value(QStringLiteral("sName"))));
  p.insert(QStringLiteral("Content"), showingHint_ ? QString() : textView_->toPlainText());
  p.insert(QStringLiteral("tType"), stripImages_.isEmpty() ? QStringLiteral("2") : QStringLiteral("1"));
  p.insert(QStringLiteral("Imgs"), imgs);
  p.insert(QStringLiteral("Point"), QString());
  p.insert(QStringLiteral("Addresss"), QString());
  p.insert(QStringLiteral("qxState"), visibilityCode_);
  p.insert(QStringLiteral("tx_CRUIDs"), addStateIds(AT_Dic_));
  // The lists follow the kept choice: a list goes only with its own code.
  p.insert(QStringLiteral("bf_CRUIDs"),
           visibilityCode_ == QStringLiteral("3") && flag == QStringLiteral("1") ? addStateIds(shownOrHidden) : QString());
  p.insert(QStringLiteral("bzk_CRUIDs"),
           visibilityCode_ == QStringLiteral("4") && flag == QStringLiteral("0") ? addStateIds(shownOrHidden) : QString());
  for (const char *key : {"yl2", "yl3", "yl9", "yl8", "yl0"}) p.insert(QString::fromLatin1(key), QString());
  return p;
}

QVariantMap AddStateViewController::completedParameters(const QVariantMap &record) const {
  QVariantMap p = record;
  if (longitude_ != 0 && latitude_ != 0) {
    // Longitude comes first, with six decimals: 116.397 and 39.908 give "116.397000,39.908000". A
    // coordinate of 0 counts as no position, and then the address and region stay empty too.
    p.insert(QStringLiteral("Point"), QString::asprintf("%lf,%lf", longitude_, latitude_));
    if (!address_.isEmpty()) p.insert(QStringLiteral("Addresss"), address_);
    if (!province_.isEmpty() && !city_.isEmpty() && !area_.isEmpty()) {
      p.insert(QStringLiteral("yl0"), province_);
      p.insert(QStringLiteral("yl9"), city_);
      p.insert(QStringLiteral("yl8"), area_);
    }
  }
  if (!circleName_.isEmpty() && !circleID_.isEmpty()) {
    p.insert(QStringLiteral("yl3"), circleName_);
    p.insert(QStringLiteral("yl2"), circleID_);
    p.insert(QStringLiteral("yl1"), QStringLiteral("2"));
  } else {
    p.insert(QStringLiteral("yl1"), QStringLiteral("1"));
  }
  return p;
}

void AddStateViewController::send() {
  QPointer<AddStateViewController> self(this);
  encodeImages(stripImages_, [self](const QString &imgs) {
    // With the page gone, neither finishSend nor failSend will run, so the HUD has to be taken
    // down here. The two reply callbacks below do the same.
    if (!self) return ui::OverlayHud::dismiss();
    self->sendWithImages(imgs);
  });
}

void AddStateViewController::sendWithImages(const QString &imgs) {
  // The record is kept apart from the completed parameters because finishSend passes it on once
  // the server has accepted the post.
  const QVariantMap record = sixteenKeyRecord(imgs);
  QPointer<AddStateViewController> self(this);
  NetWorkingManager::postWithURLString(
      HostConfig::apiHost() + QStringLiteral("API/AddSincerityring2"), completedParameters(record),
      [self, record](const QVariant &reply) {
        if (self) self->finishSend(reply, record);
        else ui::OverlayHud::dismiss();
      },
      [self](const WebError &error) {
        if (self) self->failSend(error);
        else ui::OverlayHud::dismiss();
      });
}

void AddStateViewController::finishSend(const QVariant &reply, const QVariantMap &record) {
  sending_ = false;
  ui::OverlayHud::dismiss();
  view()->setEnabled(true);
  const QVariantMap r = reply.toMap();
  const int result = Value::intValue(r.value(QStringLiteral("Result")));
  if (result >= 1) {
    // Observers get the sixteen-key record, not the parameters as sent, so "Point", "Addresss" and
    // the region keys are empty in it and "yl1" is absent.
    NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("didAddNewState"), QVariant(record));
    NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("addControllerDidSendSeccess"));
    QPointer<AddStateViewController> self(this);
    // The page is popped from the alert's callback, not straight away. The position report there
    // does not need the page, so it runs before the test for it.
    UIAlertControllerShow::showWithMessage(QStringLiteral("发布成功"), this, [self] {
      LocationReporter::shared()->updateLocationWithType(QStringLiteral("3"));
      if (!self) return;
      if (ui::NavigationController *nav = self->navigationController()) nav->popViewController(true);
    });
    return;
  }
  // For these three results the server's own message is shown; any other result below 1 gets the
  // general failure text.
  if (result == -22 || result == -23 || result == -24)
    return UIAlertViewShow::showAlertWithMessage(Value::text(r.value(QStringLiteral("Message"))));
  UIAlertControllerShow::showWithMessage(QStringLiteral("发布失败"), this, [] {});
}

// The text, strip and visibility are left as they are, so the member can tap publish again with
// the same post.
void AddStateViewController::failSend(const WebError &error) {
  sending_ = false;
  view()->setEnabled(true);
  ui::OverlayHud::dismiss();
  UIAlertControllerShow::showWithMessage(error.description(), this, [] {});
}
