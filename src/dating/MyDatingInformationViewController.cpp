/*
 * Runs a five-row list page where the member collects pictures, writes about themselves and opens
 * editors for two cards. A pick goes from the sheet to the camera or album, comes back through
 * didFinishSelectedImages and is shown in a viewer. Only the viewer's yes call adds the pictures
 * to imagesArr_ and reloads the list. The same viewer also shows pictures already kept, and
 * shouldAddToImgsArr_ tells the two uses apart. The page holds the pictures in memory and hands
 * the picture row a fresh copy each time that row is asked for.
 */
#include "MyDatingInformationViewController.h"

#include <QApplication>
#include <QEvent>

#include "AlertController.h"
#include "ApiRequestHandle.h"
#include "Application.h"
#include "BarButtonItem.h"
#include "CameraOpener.h"
#include "EditMyInfoOrMyRequireViewController.h"
#include "LoginManager.h"
#include "MediaInfo.h"
#include "MyDatingInfoCells.h"
#include "NavigationBar.h"
#include "NavigationController.h"
#include "NavigationItem.h"
#include "Preferences.h"
#include "TabBar.h"
#include "TabBarController.h"

// The 9 is written out in the text, so it has to change together with kMaxPictures.
const QString MyDatingInformationViewController::kTooManyHint = QStringLiteral("最多只能选9张");

MyDatingInformationViewController::MyDatingInformationViewController(QObject *parent) : ImageViewController(parent) {
  setEdgesForExtendedLayout(EdgeBottom);
  setHidesBottomBarWhenPushed(true);
}

void MyDatingInformationViewController::viewDidLoad() {
  ImageViewController::viewDidLoad();
  setEdgesForExtendedLayout(EdgeBottom);
  shouldAddToImgsArr_ = true;
  setTitle(QStringLiteral("完善资料"));
  navigationItem()->setRightBarButtonItem(new ui::BarButtonItem(QStringLiteral("保存"), ui::BarButtonItem::Style::Plain,
                                                                [this] { rightItemPressed(); }, this));
  ui::Application::shared().setStatusBarStyle(ui::Application::StatusBarStyle::Default);
  if (ui::NavigationController *nav = navigationController()) {
    ui::NavigationBar *bar = nav->navigationBar();
    bar->setBarStyle(ui::NavigationBar::BarStyle::Black);
    bar->setBarTintColor(QColor(248, 248, 248));
    bar->setTintColor(QColor(255, 64, 129));
    bar->setTitleTextColor(Qt::black);
  }
  // Called for its effect: the first call builds the list and places it in the view.
  myInformationTable();
}

void MyDatingInformationViewController::viewDidLayoutSubviews() {
  // The list fills the page at every size.
  if (myInformationTable_) myInformationTable_->setGeometry(view()->rect());
}

// Builds the list on the first call and returns the same one afterwards. The view is its parent
// and deletes it; the QPointer then turns null, so a stale list is not handed out.
ui::TableView *MyDatingInformationViewController::myInformationTable() {
  if (!myInformationTable_) {
    auto *table = new ui::TableView(ui::TableView::Style::Plain, view());
    table->setSeparatorStyle(ui::TableView::SeparatorStyle::None);
    table->setAllowsSelection(false);
    table->setDataSource(this);
    table->setDelegate(this);
    table->show();
    myInformationTable_ = table;
  }
  return myInformationTable_;
}

// ---- Saving ----

void MyDatingInformationViewController::rightItemPressed() { requestSaveMyDescription(); }

void MyDatingInformationViewController::requestSaveMyDescription() {
  // No request stores the page's content yet; this one carries nothing.
  HTTPRequest()->requestWithURL(QString(""), QVariantMap(), ApiRequestHandle::POST, QString(), QStringLiteral("保存中"),
                                QString(), [](const QVariant &, bool) {});
}

// ---- Pictures ----

void MyDatingInformationViewController::endEditing() {
  // The focus widget belongs to the whole application, so it is cleared only when it sits inside
  // this page's view. A field being edited elsewhere keeps its focus.
  QWidget *focus = QApplication::focusWidget();
  if (focus && isViewLoaded() && view()->isAncestorOf(focus)) focus->clearFocus();
}

void MyDatingInformationViewController::addImgButtonPressed() {
  endEditing();
  // The album path goes in as a callback, so the picture limit is tested when that callback runs,
  // not when the sheet opens.
  presentPictureSourceSheet(QStringLiteral("图片"), QStringLiteral("返回"), [this] { pickImageFromAlbum(); });
}

void MyDatingInformationViewController::pickImageFromCamera() {
  CameraOpener::Options options;
  options.keeper = this;
  // Without a camera the opener says so and nothing waits for a picker.
  CameraPicker *picker = CameraOpener::open(this, this, options);
  if (!picker) return;
  setImagePicker(picker);
  // Holds the login page back while the picker is up. didFinishSelectedImages and didCancelSelect
  // both allow it again, so this must come after the early return, where no picker exists to end
  // in either.
  LoginManager::sharedManager()->setCanShowLoginViewControllerView(false);
}

void MyDatingInformationViewController::pickImageFromAlbum() {
  // Nine pictures leave the album no place: no picker with a maximum of zero or less.
  if (imagesArr_.size() >= kMaxPictures) return showHint(kTooManyHint);
  // The picker may give only what still fits: with 7 pictures kept, its maximum is 9 - 7 = 2.
  showImageControlWith(kMaxPictures - imagesArr_.size());
}

void MyDatingInformationViewController::didFinishSelectedImages(const QVariantList &images) {
  ImageViewController::didFinishSelectedImages(images);
  setSelectedImages(QVariantList());
  ui::Application::shared().setStatusBarHidden(true);
  Preferences::standard().setBool(QStringLiteral("isShowPicker"), false);
  LoginManager::sharedManager()->setCanShowLoginViewControllerView(true);
  QVariantList pictures;
  for (const QVariant &item : images) {
    // Each item is a map from which the full picture is taken. One that yields no image is
    // dropped, so the viewer gets only pictures it can draw.
    const QImage picture = MediaInfo::originalImage(item.toMap());
    if (!picture.isNull()) pictures << QVariant::fromValue(picture);
  }
  // With no usable picture no viewer opens, so no yes or no call would follow to bring back the
  // status bar hidden above. It is restored here instead.
  if (pictures.isEmpty()) return showBars();
  openViewer(pictures, false);
}

void MyDatingInformationViewController::didCancelSelect() {
  ImageViewController::didCancelSelect();
  ui::Application::shared().setStatusBarStyle(ui::Application::StatusBarStyle::LightContent, true);
  if (ui::NavigationController *nav = navigationController()) nav->setNavigationBarHidden(false);
  LoginManager::sharedManager()->setCanShowLoginViewControllerView(true);
}

// The index of the pressed picture is not used: the viewer gets the whole set, with deleting
// allowed.
void MyDatingInformationViewController::imgButtonPressedWithTag(long) {
  endEditing();
  // These pictures are already in imagesArr_. If yes added them again, 3 kept pictures would
  // become 6.
  shouldAddToImgsArr_ = false;
  QVariantList pictures;
  for (const QImage &image : imagesArr_) pictures << QVariant::fromValue(image);
  openViewer(pictures, true);
}

void MyDatingInformationViewController::openViewer(const QVariantList &pictures, bool deletable) {
  if (ui::NavigationController *nav = navigationController()) nav->setNavigationBarHidden(true);
  if (ui::TabBarController *tabs = tabBarController()) tabs->tabBar()->setHidden(true);
  // The page is the viewer's delegate, so its yes, no and delete calls arrive below. viewer_ is a
  // QPointer and turns null once the viewer is destroyed.
  viewer_ = ShowShowShow::initWithImages(pictures)->showOver(view(), this, deletable);
}

void MyDatingInformationViewController::showBars() {
  ui::Application::shared().setStatusBarHidden(false);
  if (ui::NavigationController *nav = navigationController()) nav->setNavigationBarHidden(false);
}

// Appends the confirmed pictures behind those already kept, but only when the viewer was showing a
// new pick. A value that holds no image converts to a null QImage and is skipped.
void MyDatingInformationViewController::yesButtonPressedWithImages(const QVariantList &images) {
  showBars();
  if (shouldAddToImgsArr_) {
    for (const QVariant &v : images) {
      const QImage picture = v.value<QImage>();
      if (!picture.isNull()) imagesArr_ << picture;
    }
    if (myInformationTable_) myInformationTable_->reloadData();
  }
  shouldAddToImgsArr_ = true;
}

void MyDatingInformationViewController::noButtonPressed() { showBars(); }

// The index counts in imagesArr_, whose order imgButtonPressedWithTag copied for the viewer. With
// 3 pictures 0 to 2 are accepted, and anything else is ignored.
void MyDatingInformationViewController::deleteImgWithIndex(long index) {
  if (index < 0 || index >= imagesArr_.size()) return;
  imagesArr_.removeAt(index);
  if (myInformationTable_) myInformationTable_->reloadData();
}

// ---- Cards ----

void MyDatingInformationViewController::openEditor(int type) {
  // The type tells the editor which card asked: 0 for the third-cell card, 1 for the last-cell
  // card. Without a navigation controller nothing takes the editor over, so it is deleted at once.
  auto *editor = new EditMyInfoOrMyRequireViewController;
  editor->setType(type);
  if (ui::NavigationController *nav = navigationController()) nav->pushViewController(editor, true);
  else delete editor;
}

void MyDatingInformationViewController::datingDetailThirdTableViewCellEditAction() { openEditor(0); }

void MyDatingInformationViewController::datingDetailLastTableViewCellEditAction() { openEditor(1); }

// ---- Table ----

int MyDatingInformationViewController::numberOfRowsInSection(ui::TableView *, int) { return 5; }

double MyDatingInformationViewController::heightForRowAtIndexPath(ui::TableView *tableView,
                                                                 const ui::IndexPath &indexPath) {
  // Rows are measured against the viewport, the width the cells really get, not the list's outer
  // width.
  const double width = tableView->viewport()->width();
  switch (indexPath.row) {
    case 0: return MyDatingInfoHeaderCell::cellHeight(width);
    case 1: return SendShuoShuoScrollCell::cellHeight(width);
    case 2: return MyInfoDescribeMyselfCell::cellHeight(width);
    // The two profile cards, rows 3 and 4, have a fixed height. The row numbers here must match
    // those in cellForRowAtIndexPath.
    default: return 150;
  }
}

// Each row has a reuse identifier of its own, and each identifier is given to one class only. The
// static_casts below depend on that: sharing an identifier between two classes would make them
// invalid.
ui::TableViewCell *MyDatingInformationViewController::cellForRowAtIndexPath(ui::TableView *tableView,
                                                                           const ui::IndexPath &indexPath) {
  switch (indexPath.row) {
    case 0: {
      ui::TableViewCell *cell = tableView->dequeueReusableCellWithIdentifier(QStringLiteral("HeaderCell"));
      return cell ? cell : new MyDatingInfoHeaderCell(QStringLiteral("HeaderCell"));
    }
    case 1: {
      auto *cell =
          static_cast<SendShuoShuoScrollCell *>(tableView->dequeueReusableCellWithIdentifier(QStringLiteral("ImgScrollViewCell")));
      if (!cell) {
        cell = new SendShuoShuoScrollCell(ui::TableViewCell::CellStyle::Default, QStringLiteral("ImgScrollViewCell"));
        cell->setBackgroundColor(QColor(227, 227, 227));
        cell->setDelegate(this);
      }
      // Set on every pass, not just on creation, because a reused cell still shows the pictures
      // from before the last add or delete.
      QVariantList pictures;
      for (const QImage &image : imagesArr_) pictures << QVariant::fromValue(image);
      cell->setImgsArr(pictures);
      return cell;
    }
    case 2: {
      auto *cell = static_cast<MyInfoDescribeMyselfCell *>(
          tableView->dequeueReusableCellWithIdentifier(QStringLiteral("DescrieMyselfCell")));
      if (!cell) {
        cell = new MyInfoDescribeMyselfCell(QStringLiteral("DescrieMyselfCell"));
        cell->contentView()->setObjectName(QStringLiteral("describeBox"));
        // The rule names the content view by its object name, so the border does not spread to the
        // title and text box inside it.
        cell->contentView()->setStyleSheet(
            QStringLiteral("#describeBox { border: 0.5px solid rgb(222,222,222); border-radius: 5px; }"));
      }
      return cell;
    }
    case 3: {
      auto *cell =
          static_cast<DatingDetailThirdTableViewCell *>(tableView->dequeueReusableCellWithIdentifier(QStringLiteral("MyInfoCell")));
      // The true turns editing on, which lets the card call back to open its editor.
      if (!cell) cell = new DatingDetailThirdTableViewCell(QStringLiteral("MyInfoCell"), true);
      cell->setDelegate(this);
      return cell;
    }
    default: {
      auto *cell = static_cast<DatingDetailLastTableViewCell *>(
          tableView->dequeueReusableCellWithIdentifier(QStringLiteral("MyVagetableCell")));
      if (!cell) cell = new DatingDetailLastTableViewCell(QStringLiteral("MyVagetableCell"), true);
      cell->setDelegate(this);
      return cell;
    }
  }
}

// Any scroll of the list ends editing, so a focused text box does not keep the keyboard up while
// its row moves away.
void MyDatingInformationViewController::scrollViewDidScroll(ui::TableView *) { endEditing(); }
