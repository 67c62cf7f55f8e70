#include "PublishSupplyAndDemandViewController.h"

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPolygonF>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include "AlertController.h"
#include "ApiHttpClient.h"
#include "Application.h"
#include "Dispatch.h"
#include "FitScreen.h"
#include "HostConfig.h"
#include "Keyboard.h"
#include "LocationReporter.h"
#include "MediaInfo.h"
#include "NSStringNow.h"
#include "NavigationController.h"
#include "NetWorkingManager.h"
#include "OverlayHud.h"
#include "OverlayHudAdd.h"
#include "PageOpener.h"
#include "RuleViewController.h"
#include "Screen.h"
#include "SelectedMyAddressViewController.h"
#include "SessionStore.h"
#include "TabBarController.h"
#include "UIAlertViewShow.h"
#include "UIImageImageScaleSize.h"
#include "Value.h"
#include "ViewAnimator.h"
#include "WebError.h"
#include "WebRequest.h"

namespace PublishSupplyForm {
const QString kContentHint = QString::fromUtf8("(200字以内)");
const QString kContentHintStem = QString::fromUtf8("(200字以内");
const QString kUnreadablePicture = QString::fromUtf8("图片无法读取,已略过");
const QColor kGreen(12, 176, 50);
const QColor kChipBlue(135, 185, 233);
const QString kHintStyle = QStringLiteral(
    "QPlainTextEdit { color: lightgray; border: 0.5px solid rgba(211,211,211,0.4); border-radius: 7px; }");
const QString kTextStyle = QStringLiteral(
    "QPlainTextEdit { color: black; border: 0.5px solid rgba(211,211,211,0.4); border-radius: 7px; }");
const QString kKindStyle = QStringLiteral(
    "QPushButton { border: 1px solid rgb(12,176,50); border-radius: 4px; color: rgb(12,176,50); background: white; }"
    "QPushButton:checked { background: rgb(12,176,50); color: white; }");

// A thumbnail keeps its 600-wide picture and, once made, its upload text.
const char *const kPictureKey = "picture";
const char *const kUploadTextKey = "uploadText";

QString fieldText(const QLineEdit *field) { return field ? field->text() : QString(); }

// The rules box: a green box with a white tick when ticked, an empty grey
// outline when not, so both states read at a glance.
QPixmap ruleBoxPixmap(bool ticked, qreal dpr) {
  const int side = PublishSupplyAndDemandViewController::kRuleBoxSide;
  QPixmap pixmap(QSize(side, side) * dpr);
  pixmap.setDevicePixelRatio(dpr);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box(1, 1, side - 2, side - 2);
  if (ticked) {
    p.setPen(Qt::NoPen);
    p.setBrush(kGreen);
    p.drawRoundedRect(box, 3, 3);
    QPen tick(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(tick);
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({QPointF(side * 0.24, side * 0.52), QPointF(side * 0.43, side * 0.7),
                              QPointF(side * 0.77, side * 0.3)}));
  } else {
    p.setPen(QPen(QColor(160, 160, 160), 1.5));
    p.setBrush(Qt::white);
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
  }
  return pixmap;
}
QImage storedPicture(const QPushButton *button) { return button->property(kPictureKey).value<QImage>(); }
}  // namespace PublishSupplyForm

PublishSupplyAndDemandViewController::PublishSupplyAndDemandViewController(QObject *parent)
    : ImageViewController(parent) {}

PublishSupplyAndDemandViewController::~PublishSupplyAndDemandViewController() {
  // Late upload replies must find nothing to write to.
  ++uploadSequence_;
  for (const QPointer<WebRequest> &r : uploads_)
    if (r) r->cancel();
  if (typeTextField_) ui::Keyboard::setInputView(typeTextField_, nullptr);
  delete typeInputView_.data();
}

PublishSupplyAndDemandViewController *PublishSupplyAndDemandViewController::initWithData(const QVariantList &categories) {
  auto *vc = new PublishSupplyAndDemandViewController;
  vc->pickerDataSource_ = categories;
  return vc;
}

void PublishSupplyAndDemandViewController::viewDidLoad() {
  ImageViewController::viewDidLoad();
  setEdgesForExtendedLayout(EdgeNone);
  setMaxNumber(kMaxPictures);
  items_.clear();
  imgPaths_.clear();
  imgButtons_.clear();
  itemLabels_.clear();
  LLstr_.clear();
  lng_.clear();
  lat_.clear();
  buildForm();
}

void PublishSupplyAndDemandViewController::viewWillAppear(bool animated) {
  ImageViewController::viewWillAppear(animated);
  if (ui::TabBarController *tabs = tabBarController()) tabs->tabBar()->setHidden(true);
}

void PublishSupplyAndDemandViewController::buildForm() {
  using namespace PublishSupplyForm;
  QWidget *root = view();
  root->setStyleSheet(QStringLiteral("background: white;"));
  auto makeButton = [&](const QString &caption, bool checkable) {
    auto *b = new QPushButton(caption, root);
    b->setCheckable(checkable);
    return b;
  };
  auto makeField = [&](const QString &placeholder) {
    auto *f = new QLineEdit(root);
    f->setPlaceholderText(placeholder);
    f->installEventFilter(this);
    return f;
  };
  supplyButton_ = makeButton(QString::fromUtf8("供给"), true);
  needButton_ = makeButton(QString::fromUtf8("需求"), true);
  supplyButton_->setStyleSheet(kKindStyle);
  needButton_->setStyleSheet(kKindStyle);
  connect(supplyButton_, &QPushButton::clicked, this, [this] { supplyOrNeedButtonPressed(supplyButton_); });
  connect(needButton_, &QPushButton::clicked, this, [this] { supplyOrNeedButtonPressed(needButton_); });
  titleTaextField_ = makeField(QString::fromUtf8("标题(15字以内)"));
  detailtextView_ = new QPlainTextEdit(root);
  detailtextView_->setPlainText(kContentHint);
  detailtextView_->setStyleSheet(kHintStyle);
  detailtextView_->installEventFilter(this);
  connect(detailtextView_, &QPlainTextEdit::textChanged, this, [this] {
    const QString text = detailtextView_->toPlainText();
    // Grey only while the hint is shown.
    detailtextView_->setStyleSheet(text == kContentHint ? kHintStyle : kTextStyle);
    // Typing into the untouched hint replaces it with what was typed.
    if (text.contains(kContentHintStem) && text != kContentHint) {
      QString typed = text;
      typed.remove(kContentHint);
      QSignalBlocker block(detailtextView_);
      detailtextView_->setPlainText(typed);
      detailtextView_->moveCursor(QTextCursor::End);
    }
  });
  phoneTextField_ = makeField(QString::fromUtf8("联系电话(选填)"));
  typeTextField_ = makeField(QString::fromUtf8("选择类别"));
  addressTextField_ = makeField(QString::fromUtf8("选择地址"));
  addressTextField_->setReadOnly(true);
  tagtextField_ = makeField(QString());
  tagtextField_->setReadOnly(true);
  tagtextField_->setPlaceholderText(QString::fromUtf8("添加关键字"));

  imgScrollView_ = new QScrollArea(root);
  imgScrollView_->setFrameShape(QFrame::NoFrame);
  imgScrollView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  imgScrollView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  stripContent_ = new QWidget;
  stripContent_->resize(0, kThumbSide);
  imgScrollView_->setWidget(stripContent_);
  // The first 55 points of the strip hold the add button.
  addImgButton_ = new QPushButton(QStringLiteral("+"), imgScrollView_);
  connect(addImgButton_, &QPushButton::clicked, this, [this] { showActionSheet(); });

  selectRuleButton_ = makeButton(QString::fromUtf8("我已阅读并同意"), true);
  {
    const qreal dpr = selectRuleButton_->devicePixelRatioF();
    QIcon box;
    box.addPixmap(ruleBoxPixmap(true, dpr), QIcon::Normal, QIcon::On);
    box.addPixmap(ruleBoxPixmap(false, dpr), QIcon::Normal, QIcon::Off);
    selectRuleButton_->setIcon(box);
    selectRuleButton_->setIconSize(QSize(kRuleBoxSide, kRuleBoxSide));
  }
  // The box alone shows the state; the button itself never looks pressed.
  selectRuleButton_->setStyleSheet(QStringLiteral(
      "QPushButton, QPushButton:checked, QPushButton:pressed { border: none; background: transparent;"
      " color: rgb(80,80,80); text-align: left; padding-left: 0px; }"));
  selectRuleButton_->setChecked(true);
  connect(selectRuleButton_, &QPushButton::clicked, this, [this] { ruleButtonPressed(); });
  ruleButton_ = makeButton(QString::fromUtf8("《发布规则》"), false);
  ruleButton_->setFlat(true);
  connect(ruleButton_, &QPushButton::clicked, this, [this] { showrule(); });
  submiteButton_ = makeButton(QString::fromUtf8("发布"), false);
  submiteButton_->setStyleSheet(QStringLiteral("QPushButton { background: rgb(12,176,50); color: white; border-radius: 8px; }"));
  connect(submiteButton_, &QPushButton::clicked, this, [this] { submiteButtonPressed(); });

  // The category picker takes the keyboard's place.
  const int w = int(ui::Screen::width());
  typeInputView_ = new QWidget;
  typeInputView_->setStyleSheet(QStringLiteral("background: white;"));
  typeInputView_->resize(w, 230);
  confirmTypeButton_ = new QPushButton(QString::fromUtf8("确定"), typeInputView_);
  confirmTypeButton_->setGeometry(0, 0, 80, 30);
  confirmTypeButton_->setStyleSheet(QStringLiteral("color: rgb(12,176,50); border: none;"));
  connect(confirmTypeButton_, &QPushButton::clicked, this, [this] { confirmType(); });
  picker_ = new ui::PickerView(typeInputView_);
  picker_->setGeometry(0, 30, w, 200);
  picker_->setDataSource(this);
  picker_->setDelegate(this);
  ui::Keyboard::setInputView(typeTextField_, typeInputView_);

  root->installEventFilter(this);
  layoutForm();
}

void PublishSupplyAndDemandViewController::layoutForm() {
  const int w = view()->width() > 0 ? view()->width() : int(ui::Screen::width());
  // Compact enough that the picture strip stays clear of the category
  // picker (230 high, the view lifted 30) on a 667-point screen.
  int y = 8;
  supplyButton_->setGeometry(10, y, (w - 30) / 2, 34);
  needButton_->setGeometry(20 + (w - 30) / 2, y, (w - 30) / 2, 34);
  y += 42;
  titleTaextField_->setGeometry(10, y, w - 20, 30);
  y += 38;
  detailtextView_->setGeometry(10, y, w - 20, 90);
  y += 98;
  for (QLineEdit *f : {phoneTextField_.data(), typeTextField_.data(), addressTextField_.data(), tagtextField_.data()}) {
    f->setGeometry(10, y, w - 20, 30);
    y += 38;
  }
  imgScrollView_->setGeometry(10, y, w - 20, kThumbSide);
  addImgButton_->setGeometry(0, 0, kThumbSide, kThumbSide);
  y += kThumbSide + 16;
  selectRuleButton_->setGeometry(10, y, 130, 30);
  ruleButton_->setGeometry(140, y, 110, 30);
  y += 40;
  submiteButton_->setGeometry(10, y, w - 20, 40);
}

bool PublishSupplyAndDemandViewController::eventFilter(QObject *watched, QEvent *event) {
  using namespace PublishSupplyForm;
  const QEvent::Type type = event->type();
  if (type == QEvent::FocusIn) {
    if (watched == addressTextField_) {
      Dispatch::mainAsync(this, [this] { openAddressPicker(); });
      return false;
    }
    if (watched == tagtextField_) {
      Dispatch::mainAsync(this, [this] { openTagEditor(); });
      return false;
    }
    if (watched == typeTextField_) moveView(-kCategoryLift, kCategoryLiftSeconds);
    if (watched == detailtextView_) {
      if (ui::Screen::width() == 320) moveView(-kContentLift, kContentLiftSeconds);
      if (detailtextView_->toPlainText() == kContentHint) {
        QSignalBlocker block(detailtextView_);
        detailtextView_->clear();
        detailtextView_->setStyleSheet(kTextStyle);
      }
    }
  } else if (type == QEvent::FocusOut) {
    if (watched == typeTextField_) moveView(kCategoryLift, kCategoryLiftSeconds);
    if (watched == detailtextView_) {
      if (ui::Screen::width() == 320) moveView(kContentLift, kContentLiftSeconds);
      if (detailtextView_->toPlainText().isEmpty()) {
        QSignalBlocker block(detailtextView_);
        detailtextView_->setPlainText(kContentHint);
        detailtextView_->setStyleSheet(kHintStyle);
      }
    }
  } else if (type == QEvent::KeyPress && qobject_cast<QLineEdit *>(watched)) {
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      hideKeyBoard();
      return true;
    }
  } else if (type == QEvent::MouseButtonPress && watched == view()) {
    hideKeyBoard();
  } else if (type == QEvent::Resize && watched == view()) {
    layoutForm();
  }
  return ImageViewController::eventFilter(watched, event);
}

void PublishSupplyAndDemandViewController::moveView(int dy, double seconds) {
  QWidget *v = view();
  if (!restingKnown_) {
    restingY_ = v->y();
    restingKnown_ = true;
  }
  viewLift_ += dy;
  QRect target = v->geometry();
  target.moveTop(restingY_ + viewLift_);
  // A newer shift replaces one still running, so begin/end pairs net out.
  ui::ViewAnimator::animateFrame(v, target, seconds);
}

void PublishSupplyAndDemandViewController::confirmType() {
  // The row the wheel shows is the one chosen, turned or not.
  const int row = picker_->selectedRowInComponent(0);
  if (row >= 0) typeTextField_->setText(titleForRow(picker_, row, 0));
  hideKeyBoard();
}

void PublishSupplyAndDemandViewController::hideKeyBoard() {
  if (QWidget *focus = QApplication::focusWidget())
    if (view()->isAncestorOf(focus) || focus == view()) focus->clearFocus();
}

QList<QPushButton *> PublishSupplyAndDemandViewController::imgButtons() const {
  QList<QPushButton *> out;
  for (const QPointer<QPushButton> &b : imgButtons_)
    if (b) out << b.data();
  return out;
}

QList<QLabel *> PublishSupplyAndDemandViewController::itemLabels() const {
  QList<QLabel *> out;
  for (const QPointer<QLabel> &l : itemLabels_)
    if (l) out << l.data();
  return out;
}

QList<QImage> PublishSupplyAndDemandViewController::thumbnailImages() const {
  QList<QImage> out;
  for (const QPointer<QPushButton> &b : imgButtons_)
    if (b) out << PublishSupplyForm::storedPicture(b);
  return out;
}

int PublishSupplyAndDemandViewController::stripContentWidth() const { return stripContent_ ? stripContent_->width() : 0; }

long PublishSupplyAndDemandViewController::albumLimit() const {
  return std::max<long>(0, kMaxPictures - long(imgButtons_.size()));
}

void PublishSupplyAndDemandViewController::supplyOrNeedButtonPressed(QPushButton *sender) {
  // QPushButton toggled itself already when clicked; only the other one changes here.
  QPushButton *other = sender == supplyButton_ ? needButton_.data() : supplyButton_.data();
  if (sender->isChecked()) other->setChecked(false);
}

void PublishSupplyAndDemandViewController::ruleButtonPressed() {}

void PublishSupplyAndDemandViewController::showrule() {
  auto *rules = RuleViewController::initWithURLStr(HostConfig::apiHost() + QStringLiteral("helper/index?t=ReleaseRules"));
  if (ui::NavigationController *nav = navigationController()) nav->pushViewController(rules, true);
}

void PublishSupplyAndDemandViewController::showActionSheet() {
  hideKeyBoard();
  auto *sheet = new ui::AlertController(QString(), QString(), ui::AlertController::Style::ActionSheet);
  QPointer<PublishSupplyAndDemandViewController> self(this);
  sheet->addAction(ui::AlertAction(QString::fromUtf8("照相"), ui::AlertAction::Style::Default, [self] {
    if (self) self->pickImageFromCamera();
  }));
  sheet->addAction(ui::AlertAction(QString::fromUtf8("相册"), ui::AlertAction::Style::Default, [self] {
    if (self) self->showImageControlWith(self->albumLimit());
  }));
  sheet->addAction(ui::AlertAction(QString::fromUtf8("取消"), ui::AlertAction::Style::Cancel));
  presentViewController(sheet, true);
}

void PublishSupplyAndDemandViewController::addThumbnail(const QImage &picture) {
  // A picture that could not be decoded has nothing to show or upload.
  if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0) return;
  auto *button = new QPushButton(stripContent_);
  imgButtons_ << button;
  const int n = int(imgButtons_.size());
  button->setGeometry(kStripStep * n, 0, kThumbSide, kThumbSide);
  QImage stored = UIImageImageScaleSize::imageCompressForSizeImage(
      picture, QSizeF(600, 600.0 * picture.height() / picture.width()));
  // A photo stays opaque: its PNG then carries no alpha channel to encode.
  if (!picture.hasAlphaChannel()) stored = std::move(stored).convertToFormat(QImage::Format_RGB32);
  button->setProperty(PublishSupplyForm::kPictureKey, QVariant::fromValue(stored));
  // The button draws a small copy; only the 600-wide picture is kept whole.
  const qreal dpr = button->devicePixelRatioF();
  QPixmap icon = QPixmap::fromImage(
      stored.scaled(QSize(kThumbSide, kThumbSide) * dpr, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  icon.setDevicePixelRatio(dpr);
  button->setIcon(QIcon(icon));
  button->setIconSize(QSize(kThumbSide, kThumbSide));
  connect(button, &QPushButton::clicked, this, [this] { showShowShowShow(); });
  button->show();
  // Its upload text is made now, so that a submit finds it ready.
  encodeThumbnail(button);
}

void PublishSupplyAndDemandViewController::setImages(const QList<QImage> &images) {
  for (const QPointer<QPushButton> &b : imgButtons_) delete b.data();
  imgButtons_.clear();
  for (const QImage &img : images) addThumbnail(img);
  stripContent_->resize(kStripStep * int(imgButtons_.size() + 1), kThumbSide);
}

void PublishSupplyAndDemandViewController::dropStoredPaths() {
  // Paths belong to the pictures they came from; new pictures upload anew.
  imgPaths_.clear();
}

void PublishSupplyAndDemandViewController::didFinishSelectedImages(const QVariantList &images) {
  const qsizetype before = imgButtons_.size();
  for (const QVariant &item : images) addThumbnail(MediaInfo::originalImage(item.toMap()));
  stripContent_->resize(kStripStep * int(imgButtons_.size() + 1), kThumbSide);
  const qsizetype added = imgButtons_.size() - before;
  if (added > 0) dropStoredPaths();
  if (added < images.size()) showHint(PublishSupplyForm::kUnreadablePicture);
  ImageViewController::didFinishSelectedImages(images);
  // The picker's full-size pictures are kept by the base page; nine photos
  // would hold hundreds of megabytes the form no longer needs.
  setSelectedImages(QVariantList());
}

void PublishSupplyAndDemandViewController::didCancelSelect() { ImageViewController::didCancelSelect(); }

void PublishSupplyAndDemandViewController::showShowShowShow() {
  if (ui::NavigationController *nav = navigationController()) nav->setNavigationBarHidden(true);
  ui::Application::shared().setStatusBarHidden(true);
  QVariantList pictures;
  for (const QImage &img : thumbnailImages()) pictures << QVariant::fromValue(img);
  ShowShowShow *viewer = ShowShowShow::initWithImages(pictures);
  viewer->setDelegate(this);
  viewer->setShouldDeleteDelegate(true);
  viewer->setParent(view());
  viewer->setGeometry(view()->rect());
  viewer->show();
  viewer->raise();
}

void PublishSupplyAndDemandViewController::yesButtonPressedWithImages(const QVariantList &images) {
  if (ui::NavigationController *nav = navigationController()) nav->setNavigationBarHidden(false);
  ui::Application::shared().setStatusBarHidden(false);
  QList<QImage> left;
  for (const QVariant &v : images) left << v.value<QImage>();
  const QList<QImage> before = thumbnailImages();
  setImages(left);
  if (left.size() != before.size()) dropStoredPaths();
}

void PublishSupplyAndDemandViewController::noButtonPressed() {
  if (ui::NavigationController *nav = navigationController()) nav->setNavigationBarHidden(false);
  ui::Application::shared().setStatusBarHidden(false);
}

int PublishSupplyAndDemandViewController::numberOfRowsInComponent(ui::PickerView *, int) {
  return int(pickerDataSource_.size());
}

QString PublishSupplyAndDemandViewController::titleForRow(ui::PickerView *, int row, int) {
  return Value::str(pickerDataSource_.value(row).toMap().value(QStringLiteral("name")));
}

void PublishSupplyAndDemandViewController::didSelectRow(ui::PickerView *picker, int row, int component) {
  typeTextField_->setText(titleForRow(picker, row, component));
}

QString PublishSupplyAndDemandViewController::getIDFromTypeString(const QString &name) const {
  for (const QVariant &entry : pickerDataSource_) {
    const QVariantMap map = entry.toMap();
    if (Value::str(map.value(QStringLiteral("name"))) == name) return Value::str(map.value(QStringLiteral("id")));
  }
  return QString();
}

void PublishSupplyAndDemandViewController::openAddressPicker() {
  hideKeyBoard();
  auto *picker = new SelectedMyAddressViewController;
  QPointer<PublishSupplyAndDemandViewController> self(this);
  picker->setTappedMapViewBlock([self](const QString &city, const QString &address, double latitude, double longitude) {
    if (self) self->didChooseAddress(city, address, latitude, longitude);
  });
  if (ui::NavigationController *nav = navigationController()) nav->pushViewController(picker, true);
}

void PublishSupplyAndDemandViewController::didChooseAddress(const QString &city, const QString &address, double latitude,
                                                            double longitude) {
  addressTextField_->setText(address);
  LLstr_ = QString::asprintf("%lf,%lf", longitude, latitude);
  lng_ = QString::asprintf("%lf", longitude);
  lat_ = QString::asprintf("%lf", latitude);
  cityName_ = city;
}

void PublishSupplyAndDemandViewController::openTagEditor() {
  hideKeyBoard();
  ui::ViewController *editor = pages::make(pages::TagEditor{items_, this});
  if (ui::NavigationController *nav = navigationController()) nav->pushViewController(editor, true);
  else delete editor;
}

QLabel *PublishSupplyAndDemandViewController::getALabel(const QString &text) {
  auto *label = new QLabel(text);
  label->setAlignment(Qt::AlignCenter);
  QFont font = label->font();
  font.setPixelSize(12);
  label->setFont(font);
  label->setStyleSheet(QStringLiteral("background: rgb(135,185,233); color: white; border-radius: 5px;"));
  return label;
}

void PublishSupplyAndDemandViewController::didFinishEditWithString(const QString &string) {
  // An empty result means the member removed every keyword.
  for (const QPointer<QLabel> &l : itemLabels_) delete l.data();
  itemLabels_.clear();
  items_.clear();
  tagtextField_->setPlaceholderText(string.isEmpty() ? QString::fromUtf8("添加关键字") : QString());
  if (string.isEmpty()) return;
  const int screenWidth = int(ui::Screen::width());
  int x = int(FitScreen::flexibleFloat(5));
  for (const QString &word : string.split(QLatin1Char(','))) {
    items_ << word;
    QLabel *chip = getALabel(word);
    const int width = int(NSStringNow::getLengthFromString(word, chip->font()).width() + 15);
    itemLabels_ << chip;
    if (x + width <= screenWidth - 20) {
      chip->setParent(tagtextField_);
      chip->setGeometry(x, 3, width, 24);
      chip->show();
      x += width + 5;
    }
  }
}

QString PublishSupplyAndDemandViewController::firstRefusal() const {
  const QString title = PublishSupplyForm::fieldText(titleTaextField_);
  const QString content = detailtextView_->toPlainText();
  const QString phone = PublishSupplyForm::fieldText(phoneTextField_);
  if (!supplyButton_->isChecked() && !needButton_->isChecked()) return QString::fromUtf8("请选择准确的供需类别");
  if (title.isEmpty()) return QString::fromUtf8("请输入标题");
  if (title.size() >= 16) return QString::fromUtf8("标题请控制在15字以内");
  if (content.size() > 200) return QString::fromUtf8("内容请控制在200字以内");
  if (content == PublishSupplyForm::kContentHint || content.isEmpty()) return QString::fromUtf8("请输入发布内容");
  if (!NSStringNow::stringIsCanPublish(content) || !NSStringNow::stringIsCanPublish(title))
    return QString::fromUtf8("文字内容首尾不能为空格");
  if (!phone.isEmpty() && (phone.size() != 11 || !phone.startsWith(QLatin1Char('1'))))
    return QString::fromUtf8("请输入正确的手机号");
  if (PublishSupplyForm::fieldText(typeTextField_).isEmpty()) return QString::fromUtf8("请选择发布类型");
  if (PublishSupplyForm::fieldText(addressTextField_).isEmpty()) return QString::fromUtf8("请选择发布地址");
  if (items_.isEmpty()) return QString::fromUtf8("请输入关键字");
  if (!selectRuleButton_->isChecked()) return QString::fromUtf8("请查看并遵循规则");
  return QString();
}

void PublishSupplyAndDemandViewController::submiteButtonPressed() {
  hideKeyBoard();
  const QString refusal = firstRefusal();
  if (!refusal.isEmpty()) return showHint(refusal);
  uploadMessages();
}

void PublishSupplyAndDemandViewController::uploadMessages() {
  if (imgPaths_.size() == imgButtons_.size()) {
    QPointer<PublishSupplyAndDemandViewController> self(this);
    Dispatch::mainAsync(this, [self] {
      if (self) self->sendPublishRequest();
    });
    return;
  }
  uploadImgsWithArray(thumbnailImages());
}

void PublishSupplyAndDemandViewController::uploadImgsWithArray(const QList<QImage> &images) {
  if (!overlayUp_) OverlayHudAdd::showWithMessage(QString::fromUtf8("稍后,发布中..."));
  overlayUp_ = true;
  const int sequence = ++uploadSequence_;
  imgPaths_.clear();
  pendingPaths_ = QStringList(images.size(), QString());
  pendingCount_ = 0;
  uploadsSent_ = 0;
  uploads_.clear();
  uploadButtons_.clear();
  QPointer<PublishSupplyAndDemandViewController> self(this);
  for (int i = 0; i < images.size(); ++i) {
    // A thumbnail's own picture has its text made (or being made) since it
    // was picked; any other picture is encoded now, off the main thread.
    QPushButton *button = imgButtons_.value(i).data();
    const bool own = button && PublishSupplyForm::storedPicture(button).cacheKey() == images.at(i).cacheKey();
    uploadButtons_ << QPointer<QPushButton>(own ? button : nullptr);
    if (own) {
      const QVariant text = button->property(PublishSupplyForm::kUploadTextKey);
      if (text.isValid()) sendUpload(sequence, i, text.toString());
      // Otherwise thumbnailEncoded sends it when its text is ready.
      continue;
    }
    Dispatch::globalAsync([self, sequence, i, picture = images.at(i)] {
      QString text = NSStringNow::imageStringFromImages({picture});
      Dispatch::mainAsync([self, sequence, i, text = std::move(text)] {
        if (self) self->sendUpload(sequence, i, text);
      });
    });
  }
}

void PublishSupplyAndDemandViewController::encodeThumbnail(QPushButton *button) {
  QPointer<PublishSupplyAndDemandViewController> self(this);
  QPointer<QPushButton> target(button);
  Dispatch::globalAsync([self, target, picture = PublishSupplyForm::storedPicture(button)] {
    QString text = NSStringNow::imageStringFromImages({picture});
    Dispatch::mainAsync([self, target, text = std::move(text)] {
      if (self && target) self->thumbnailEncoded(target, text);
    });
  });
}

void PublishSupplyAndDemandViewController::thumbnailEncoded(QPushButton *button, const QString &text) {
  button->setProperty(PublishSupplyForm::kUploadTextKey, text);
  // A running upload may be waiting for this very picture.
  const int index = int(uploadButtons_.indexOf(button));
  if (index >= 0) sendUpload(uploadSequence_, index, text);
}

void PublishSupplyAndDemandViewController::sendUpload(int sequence, int index, const QString &imgs) {
  // A failed, superseded or abandoned sequence sends nothing more.
  if (sequence != uploadSequence_ || !overlayUp_) return;
  // A picture that gave no text cannot be stored: the sequence fails now
  // rather than wait for a reply that never comes.
  if (imgs.isEmpty()) return failUpload();
  if (index < uploadButtons_.size()) uploadButtons_[index] = nullptr;
  const QVariantMap parameters{{QStringLiteral("imgs"), imgs}, {QStringLiteral("type"), QStringLiteral("6")}};
  QPointer<PublishSupplyAndDemandViewController> self(this);
  uploads_ << ApiHttpClient::sharedClient()->POST(
      HostConfig::imageHost() + QStringLiteral("home/Upload"), parameters,
      [self, sequence, index](const QVariant &reply, const WebResponse &, const WebError &error) {
        if (self) self->uploadFinished(sequence, index, reply, error);
      });
  ++uploadsSent_;
}

void PublishSupplyAndDemandViewController::uploadFinished(int sequence, int index, const QVariant &reply,
                                                          const WebError &error) {
  // A cancelled or superseded sequence: its late replies change nothing.
  if (sequence != uploadSequence_) return;
  const QVariantMap map = reply.toMap();
  const QVariant path = map.value(QStringLiteral("path"));
  // A success without a stored path would publish a broken picture entry.
  if (error || Value::longLongValue(map.value(QStringLiteral("Result"))) != 1 || !Value::isString(path) ||
      path.toString().isEmpty())
    return failUpload();
  // Each path keeps its picture's place, whatever order the replies come in.
  if (pendingPaths_.value(index).isEmpty()) ++pendingCount_;
  pendingPaths_[index] = path.toString();
  if (pendingCount_ < pendingPaths_.size()) return;
  imgPaths_ = pendingPaths_;
  uploads_.clear();
  uploadButtons_.clear();
  uploadMessages();
}

void PublishSupplyAndDemandViewController::failUpload() {
  hideOverlay();
  ++uploadSequence_;
  imgPaths_.clear();
  for (const QPointer<WebRequest> &r : uploads_)
    if (r) r->cancel();
  uploads_.clear();
  uploadButtons_.clear();
  showHint(QString::fromUtf8("上传图片失败"));
}

void PublishSupplyAndDemandViewController::sendPublishRequest() {
  const QVariantMap record = SessionStore::userInfoRecord();
  const QString kind = supplyButton_->isChecked() ? QStringLiteral("1") : QStringLiteral("2");
  ApiHttpClient::sharedClient()->setTimeoutInterval(uint(kUploadTimeoutSeconds));
  const QVariantMap parameters{
      {QStringLiteral("CRUID"), Value::text(record.value(QStringLiteral("cruID")))},
      {QStringLiteral("yl2"), phoneTextField_->text()},
      {QStringLiteral("Title"), titleTaextField_->text()},
      {QStringLiteral("sy_dq"), cityName_},
      {QStringLiteral("yl1"), kind},
      {QStringLiteral("yl3"), Value::text(record.value(QStringLiteral("sName")))},
      {QStringLiteral("yl5"), getIDFromTypeString(typeTextField_->text())},
      {QStringLiteral("Content"), detailtextView_->toPlainText()},
      {QStringLiteral("dataPublishPoint"), LLstr_},
      {QStringLiteral("lng"), lng_},
      {QStringLiteral("lat"), lat_},
      {QStringLiteral("keyword"), items_.join(QLatin1Char(','))},
      {QStringLiteral("dataSource"), QStringLiteral("IOS")},
      {QStringLiteral("Img"), imgPaths_.join(QLatin1Char(','))},
      {QStringLiteral("yl7"), QStringLiteral("0")},
      {QStringLiteral("dataPublishAddress"), addressTextField_->text()},
  };
  QPointer<PublishSupplyAndDemandViewController> self(this);
  NetWorkingManager::postWithURLString(
      HostConfig::apiHost() + QStringLiteral("api/ViewData/SupplyDemand_Add"), parameters,
      [self](const QVariant &reply) {
        if (!self) return ui::OverlayHud::dismiss();
        self->hideOverlay();
        self->finishPublish(reply);
      },
      [self](const WebError &) {
        if (!self) return ui::OverlayHud::dismiss();
        self->hideOverlay();
        self->showHint(QString::fromUtf8("网络故障"));
      });
}

void PublishSupplyAndDemandViewController::hideOverlay() {
  // Only the form's own overlay: a hint on the window stays.
  if (overlayUp_) ui::OverlayHud::dismiss();
  overlayUp_ = false;
}

void PublishSupplyAndDemandViewController::finishPublish(const QVariant &reply) {
  const QVariantMap map = reply.toMap();
  const qint64 result = Value::longLongValue(map.value(QStringLiteral("Result")));
  if (result >= 1) {
    showHint(QString::fromUtf8("发布成功"));
    // The app's one reporter: a reporter per post would each repeat for the
    // rest of the session.
    LocationReporter::shared()->updateLocationWithType(QStringLiteral("3"));
    if (ui::NavigationController *nav = navigationController()) nav->popViewController(true);
    return;
  }
  if (result == -23) return showHint(QString::fromUtf8("标题或内容或关键字包含敏感词汇，发布失败"));
  showHint(QString::fromUtf8("发布失败"));
  // A reply without "Message" (a body that was no JSON) gives an empty alert.
  const QVariant message = map.value(QStringLiteral("Message"));
  UIAlertViewShow::showAlertWithMessage(Value::isMissing(message) || Value::isNull(message) ? QString()
                                                                                            : Value::str(message));
}
