/*
 * Builds a pager over a list of pictures and carries out confirming, cancelling and deleting on
 * it. images_ holds the data and imageViews_ the matching widgets by index; a deletion takes the
 * entry out of images_ at once but the widget only when its animation ends, and deleting_ blocks a
 * second deletion in between. Positions are set in layoutParts on each resize, while event and
 * eventFilter keep the viewer at its parent's size. Delegate callbacks may destroy the viewer, so
 * the closing paths check a weak pointer to it before they go on to removeFromSuperview.
 */
#include "ShowShowShow.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QUrl>

#include "Application.h"
#include "ImageNamed.h"
#include "ImageView.h"
#include "NavigationController.h"
#include "PageScroll.h"
#include "RemoteImage.h"
#include "ViewAnimation.h"
#include "ViewController.h"

namespace {
bool isImage(const QVariant &v) { return v.typeId() == QMetaType::QImage; }
QString addressOf(const QVariant &v) { return v.typeId() == QMetaType::QUrl ? v.toUrl().toString() : v.toString(); }
QPalette blackPalette() {
  QPalette pal;
  pal.setColor(QPalette::Window, Qt::black);
  return pal;
}
}  // namespace

ShowShowShow::ShowShowShow(const QVariantList &images, QWidget *parent) : QWidget(parent), images_(images) {
  isShow_ = true;
  // Hidden from construction on, even before the viewer is shown; confirming, cancelling and
  // deleting the last picture show it again.
  ui::Application::shared().setStatusBarHidden(true);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::black);
  setPalette(pal);
  initUI();
}

// The flick gesture registers a recognizer with the application; only an
// ungrab gives it back.
ShowShowShow::~ShowShowShow() {
  // Child widgets are deleted later, by the base destructor, so the viewport still exists here.
  if (scrollView_) QScroller::ungrabGesture(scrollView_->viewport());
}

ShowShowShow *ShowShowShow::initWithImage(const QImage &image) { return new ShowShowShow(QVariantList{image}); }

ShowShowShow *ShowShowShow::initWithImages(const QVariantList &images) { return new ShowShowShow(images); }

// setParent leaves the widget hidden, hence show() after it; the parent change also makes event()
// take over the host's size.
ShowShowShow *ShowShowShow::showOver(QWidget *host, ShowShowShowDelegate *delegate, bool deletable) {
  setDelegate(delegate);
  setShouldDeleteDelegate(deletable);
  setParent(host);
  show();
  raise();
  return this;
}

ShowShowShowDelegate *ShowShowShow::delegate() const {
  // Tells a QObject delegate that has died from a plain one. A plain delegate can't be tracked, so
  // it must outlive the viewer or be replaced through setDelegate.
  if (delegateIsObject_ && !delegateObject_) return nullptr;
  return delegate_;
}

void ShowShowShow::setDelegate(ShowShowShowDelegate *delegate) {
  delegate_ = delegate;
  // Held weakly: a page that goes away is not called afterwards.
  delegateObject_ = dynamic_cast<QObject *>(delegate);
  // Remembered apart because delegateObject_ turns null by itself when the object dies, which
  // would then look like a plain delegate.
  delegateIsObject_ = delegateObject_ != nullptr;
}

QPushButton *ShowShowShow::barButton(const QString &title, QWidget *parent) {
  auto *b = new QPushButton(title, parent);
  b->setFlat(true);
  b->setFocusPolicy(Qt::NoFocus);
  b->setStyleSheet(
      QStringLiteral("QPushButton{color:white;font-size:20px;border:none;border-radius:6px;background:transparent;}"));
  return b;
}

void ShowShowShow::initUI() {
  const int n = images_.size();
  content_ = new QWidget;
  scrollView_ = PageScroll::createPager(this, rect(), content_);

  const QImage placeholder = ui::Image::named(QStringLiteral("moren"));
  for (int i = 0; i < n; ++i) {
    auto *view = new ui::ImageView(content_);
    const QVariant &e = images_[i];
    if (isImage(e)) view->setImage(e.value<QImage>());
    else RemoteImage::setImage(view, addressOf(e), placeholder);
    // Clicks on a picture reach tapGesture through this filter.
    view->installEventFilter(this);
    imageViews_ << view;
  }
  // With no pictures there is nothing to delete: upView_ and deleteButton_ stay null, and
  // layoutParts and tapGesture check for that.
  if (n >= 1) {
    upView_ = new QWidget(this);
    upView_->setAutoFillBackground(true);
    upView_->setPalette(blackPalette());
    deleteButton_ = barButton(QStringLiteral("删除"), upView_);
    connect(deleteButton_, &QPushButton::clicked, this, &ShowShowShow::deleteButtonPressed);
  }
  downView_ = new QWidget(this);
  downView_->setAutoFillBackground(true);
  downView_->setPalette(blackPalette());
  noButton_ = barButton(QStringLiteral("取消"), downView_);
  connect(noButton_, &QPushButton::clicked, this, &ShowShowShow::noButtonPressed);
  yesButton_ = barButton(QStringLiteral("确认"), downView_);
  connect(yesButton_, &QPushButton::clicked, this, &ShowShowShow::yesButtonPressed);
}

// The viewer covers whatever holds it, at that one's size now.
bool ShowShowShow::event(QEvent *event) {
  // parentWidget() is still the old host at this point; left in place, the filter would go on
  // reacting to a host that no longer holds the viewer.
  if (event->type() == QEvent::ParentAboutToChange && parentWidget()) parentWidget()->removeEventFilter(this);
  const bool done = QWidget::event(event);
  if (event->type() == QEvent::ParentChange && parentWidget()) {
    parentWidget()->installEventFilter(this);
    setGeometry(parentWidget()->rect());
  }
  return done;
}

void ShowShowShow::resizeEvent(QResizeEvent *) { layoutParts(); }

// One page per picture, each picture as wide as the viewer and as high as its
// proportions make it, in the middle; the bars on the top and bottom edges.
// The picture shown stays the one shown.
void ShowShowShow::layoutParts() {
  const int W = width(), H = height();
  // The page is read with the old width, before pageWidth_ changes. At width 400 an offset of 800
  // is page 2; divided by a new width of 600 it would come out as page 1. The first layout has no
  // old width and starts at page 0, and the inner max keeps the upper bound at 0 when there are no
  // pictures.
  const int page = pageWidth_ > 0 ? qBound(0, PageScroll::currentPage(scrollView_, pageWidth_), std::max(0, int(imageViews_.size()) - 1)) : 0;
  pageWidth_ = W;
  content_->resize(int(imageViews_.size()) * W, H);
  scrollView_->setGeometry(rect());
  PageScroll::setUp(scrollView_, int(imageViews_.size()), W);
  for (int i = 0; i < imageViews_.size(); ++i) {
    ui::ImageView *view = imageViews_[i];
    if (!view) continue;
    const QImage shown = view->image();
    // An 800 x 600 picture in a 400 wide viewer becomes 600 * 400 / 800 = 300 high. A view without
    // an image gets height 0, which also avoids dividing by zero.
    const int h = shown.isNull() || shown.width() <= 0 ? 0 : int(double(shown.height()) * W / shown.width());
    view->resize(W, h);
    // The centre of page i less half the size. With W = 400, H = 640 and h = 300, picture 1 lands
    // at x = 600 - 200 = 400 and y = 320 - 150 = 170.
    view->move((2 * i + 1) * W / 2 - W / 2, H / 2 - h / 2);
  }
  if (upView_) upView_->setGeometry(0, 0, W, 40);
  // 70 x 30 centred on (W - 40, 25): at W = 400 it spans x 325 to 395 and ends at y = 40, the
  // bar's lower edge.
  if (deleteButton_) deleteButton_->setGeometry(W - 40 - 35, 25 - 15, 70, 30);
  downView_->setGeometry(0, H - 50, W, 50);
  noButton_->setGeometry(0, 5, 100, 40);
  yesButton_->setGeometry(W - 100, 5, 100, 40);
  // Comes last, once content and pager have the new width, so that the same page number maps to
  // the new offset.
  PageScroll::scrollToPage(scrollView_, page, W);
}

// Views that are gone are left out, so an index in this list need not match one in images_.
QList<ui::ImageView *> ShowShowShow::imageViews() const {
  QList<ui::ImageView *> out;
  for (const auto &v : imageViews_)
    if (v) out << v;
  return out;
}

int ShowShowShow::contentWidth() const { return content_->width(); }

int ShowShowShow::currentPage() const { return PageScroll::currentPage(scrollView_, width()); }

void ShowShowShow::scrollToPage(int page) { PageScroll::scrollToPage(scrollView_, page, width()); }

bool ShowShowShow::eventFilter(QObject *watched, QEvent *event) {
  // The filter sits on the parent as well as on the pictures; this branch follows the parent's
  // size and lets the event travel on.
  if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
  if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
    for (const auto &v : imageViews_)
      if (v == watched) {
        tapGesture();
        return true;
      }
  }
  return QWidget::eventFilter(watched, event);
}

void ShowShowShow::tapGesture() {
  const bool wasShown = isShow_;
  // The state flips when the fade starts, not when it ends, so a tap during a fade turns it round.
  isShow_ = !isShow_;
  const double target = wasShown ? 0.0 : 1.0;
  QPointer<ShowShowShow> self(this);
  for (QWidget *bar : {upView_, downView_}) {
    if (!bar) continue;
    // A faded-out bar takes no taps, as an invisible one would.
    if (!wasShown) bar->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    QPointer<QWidget> b(bar);
    // The completion looks at isShow_ as it is then. After a quick second tap the bars are coming
    // back, and the end of the earlier fade must not block their clicks.
    ViewAnimation::fadeTo(bar, target, kFadeSeconds, [self, b] {
      if (self && b && !self->isShow_) b->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    });
  }
}

void ShowShowShow::yesButtonPressed() {
  auto &app = ui::Application::shared();
  app.setStatusBarHidden(false);
  app.setStatusBarStyle(ui::Application::StatusBarStyle::LightContent, true);
  QPointer<ShowShowShow> self(this);
  // The callbacks get references into this copy, which stays valid even if one of them deletes the
  // viewer. The delegate is also asked for afresh before each call, as it may have gone meanwhile.
  const QVariantList images = images_;
  // A page may let the viewer go from inside a callback.
  if (auto *d = delegate()) d->yesButtonPressed();
  if (!self) return;
  // An empty viewer has no first picture to report.
  if (auto *d = delegate(); d && !images.isEmpty()) d->yesButtonPressedWithImage(images.first());
  if (!self) return;
  if (auto *d = delegate()) d->yesButtonPressedWithImages(images);
  if (!self) return;
  removeFromSuperview();
}

void ShowShowShow::noButtonPressed() {
  ui::Application::shared().setStatusBarHidden(false);
  QPointer<ShowShowShow> self(this);
  if (auto *d = delegate()) d->noButtonPressed();
  if (!self) return;
  removeFromSuperview();
}

void ShowShowShow::deleteButtonPressed() {
  // One deletion at a time: pages and views stay in step.
  if (images_.isEmpty() || deleting_) return;
  const int W = width();
  const int p = qBound(0, currentPage(), int(images_.size()) - 1);
  // Dropped before the animation starts, so confirming while the picture still flies off no longer
  // reports it.
  images_.removeAt(p);
  content_->resize(content_->width() - W, content_->height());
  ui::ImageView *view = p < imageViews_.size() ? imageViews_[p].data() : nullptr;
  if (!view) {
    if (images_.isEmpty()) closeAfterLastDelete();
    return;
  }
  deleting_ = true;
  QPointer<ShowShowShow> self(this);
  QPointer<ui::ImageView> gone(view);
  // The page number is captured now, so scrolling during the animation doesn't change which
  // picture is removed.
  ViewAnimation::moveTo(view, view->pos() - QPoint(0, 500), kDeleteSeconds, [self, p, gone] {
    if (self) self->finishDelete(p, gone);
  });
}

// Second half of a deletion. With pictures A, B, C and page 1 the delegate hears index 1, B's view
// goes, and C slides from x = 2W to W, filling the content that deleteButtonPressed already
// shortened by one page.
void ShowShowShow::finishDelete(int page, ui::ImageView *gone) {
  deleting_ = false;
  QPointer<ShowShowShow> self(this);
  if (shouldDeleteDelegate_)
    if (auto *d = delegate()) d->deleteImgWithIndex(page);
  if (!self) return;
  const int W = width();
  if (page < imageViews_.size()) imageViews_.removeAt(page);
  if (gone) gone->deleteLater();
  for (int i = page; i < imageViews_.size(); ++i)
    if (ui::ImageView *v = imageViews_[i]) ViewAnimation::moveTo(v, v->pos() - QPoint(W, 0), kSlideSeconds);
  if (images_.isEmpty() || imageViews().isEmpty()) closeAfterLastDelete();
}

void ShowShowShow::closeAfterLastDelete() {
  if (ui::ViewController *vc = ui::ViewController::currentViewController())
    if (ui::NavigationController *nav = vc->navigationController()) nav->setNavigationBarHidden(false, false);
  // The bars are restored before the delegate is called, because the viewer may not survive that
  // call.
  auto &app = ui::Application::shared();
  app.setStatusBarHidden(false, true);
  app.setStatusBarStyle(ui::Application::StatusBarStyle::LightContent, true);
  // The page still holds the pictures it handed over: tell it the final,
  // empty list so that nothing deleted comes back.
  QPointer<ShowShowShow> self(this);
  if (auto *d = delegate()) d->yesButtonPressedWithImages(images_);
  if (!self) return;
  removeFromSuperview();
}

void ShowShowShow::removeFromSuperview() {
  hide();
  setParent(nullptr);
  // Deferred, since this runs inside a click of the viewer's own button or an animation's
  // completion; deleting at once would pull the object from under the code still running. Clearing
  // the parent takes it off the host right away.
  deleteLater();
}
