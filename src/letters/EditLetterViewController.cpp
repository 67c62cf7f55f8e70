#include "EditLetterViewController.h"
#include "BlankText.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>

#include "AlertController.h"
#include "ApiRequestHandle.h"
#include "Application.h"
#include "Clock.h"
#include "Dispatch.h"
#include "LetterRecord.h"
#include "LetterTypeCell.h"
#include "LettersShowDetailViewController.h"
#include "LoginManager.h"
#include "MediaInfo.h"
#include "NSStringNow.h"
#include "NavigationController.h"
#include "NotificationCenter.h"
#include "OverlayHud.h"
#include "OverlayHudAdd.h"
#include "Preferences.h"
#include "SessionStore.h"
#include "Util.h"
#include "Value.h"
#include "ViewAnimator.h"

namespace {

const QString kLetterPicsCell = QStringLiteral("LetterPicsCell");
const QString kLetterCommonId = QStringLiteral("LetterCommonCell");
const QString kLetterTypeId = QStringLiteral("LetterTypeCell");
const QString kLetterBodyId = QStringLiteral("LetterMainMessageCell");
const QString kLetterCommitId = QStringLiteral("LetterCommitCell");
const QColor kLetterBackground(232, 232, 232);

QString letterDateText(const QDateTime &date) { return date.toString(QStringLiteral("yyyy-MM-dd")); }

// Each entry of the image host's "path" ("uploads/a.jpg#w#h,"), without
// the empty pieces it may end with.
QString letterUploadPath(const QVariant &path) {
  return Value::text(path).split(QLatin1Char(','), Qt::SkipEmptyParts).join(QLatin1Char(','));
}

}  // namespace

EditLetterViewController::EditLetterViewController(QObject *parent) : ImageViewController(parent) {
  setHidesBottomBarWhenPushed(true);
}

EditLetterViewController::~EditLetterViewController() {
  ++uploadSequence_;
  delete typeWindow_.data();
  if (shownAlert_) {
    shownAlert_->setDelegate(nullptr);
    shownAlert_->dismissWithClickedButtonIndex(-1, false);
  }
}

QString EditLetterViewController::valueAt(int group, int entry) const {
  return Value::text(inputMessageArr_.value(group).toList().value(entry));
}

void EditLetterViewController::setValueAt(int group, int entry, const QVariant &value) {
  if (group < 0 || group >= inputMessageArr_.size()) return;
  QVariantList values = inputMessageArr_.at(group).toList();
  while (values.size() <= entry) values.append(QString());
  values[entry] = value;
  inputMessageArr_[group] = values;
}

void EditLetterViewController::setInputMessageArr(const QVariantList &values) {
  inputMessageArr_ = values;
  while (inputMessageArr_.size() < 4) inputMessageArr_.append(QVariantList());
  // A draft's stored pictures: its picture list text split at ",".
  urlImagesArr_.clear();
  for (const QString &path : valueAt(2, 1).split(QLatin1Char(','))) {
    if (!path.trimmed().isEmpty()) urlImagesArr_ << path;
  }
  if (urlImagesArr_.isEmpty()) setValueAt(2, 1, QStringLiteral(" "));
  selectedRow_ = LetterRecord::selectedRowForTypeName(valueAt(1, 0));
}

// ---- set-up ----

void EditLetterViewController::viewDidLoad() {
  ImageViewController::viewDidLoad();
  setTitle(QStringLiteral("写信"));
  view()->setAutoFillBackground(true);
  QPalette pal = view()->palette();
  pal.setColor(QPalette::Window, kLetterBackground);
  view()->setPalette(pal);
  writeDate_ = Clock::instance().currentDateTime();
  initData();

  tableView_ = new ui::TableView(ui::TableView::Style::Plain, view());
  tableView_->setBackgroundColor(kLetterBackground);
  tableView_->setSeparatorStyle(ui::TableView::SeparatorStyle::None);
  tableView_->setDataSource(this);
  tableView_->setDelegate(this);
  tableViewport_ = tableView_->viewport();
  tableViewport_->installEventFilter(this);

  datePickerView_ = LetterDatePickerView::initWithFrame(QRect(), view());
  datePickerView_->setDelegate(this);
  datePickerView_->setMinDate(Clock::instance().currentDateTime());
  // Below the page it rests hidden; it shows while it slides in and stays.
  datePickerView_->hide();
  datePickerView_->raise();
  tableView_->reloadData();
}

void EditLetterViewController::viewDidLayoutSubviews() {
  if (!tableView_) return;
  // The page lies under the navigation bar: the form from below it to 10
  // points above the page's bottom, the date panel at the bottom or below.
  if (keyboardHeight_ <= 0) {
    ui::ViewAnimator::cancel(tableAnimation_);
    tableView_->setGeometry(tableRestFrame());
  }
  ui::ViewAnimator::cancel(pickerAnimation_);
  datePickerView_->setGeometry(datePickerFrame(datePickerUp_));
  datePickerView_->setVisible(datePickerUp_);
}

QRect EditLetterViewController::tableRestFrame() {
  return QRect(0, 64, view()->width(), view()->height() - 74);
}

QRect EditLetterViewController::datePickerFrame(bool up) {
  const int W = view()->width(), H = view()->height();
  const int h = qRound(LetterDatePickerView::cellHeight(W));
  return QRect(0, up ? H - h : H, W, h);
}

void EditLetterViewController::viewWillAppear(bool animated) {
  ImageViewController::viewWillAppear(animated);
  if (!appeared_) writeDate_ = Clock::instance().currentDateTime();
}

void EditLetterViewController::viewDidAppear(bool animated) {
  ImageViewController::viewDidAppear(animated);
  if (appeared_) return;
  appeared_ = true;
  NotificationCenter &nc = NotificationCenter::defaultCenter();
  nc.addObserver(this, QStringLiteral("UIKeyboardDidShowNotification"),
                 [this](const Notification &n) { keyboardWasShown(n.userInfo); });
  nc.addObserver(this, QStringLiteral("UIKeyboardWillHideNotification"),
                 [this](const Notification &n) { keyboardWillBeHidden(n.userInfo); });
}

void EditLetterViewController::initData() {
  titleArray_ = QStringList{QStringLiteral("收信人："), QStringLiteral("电话号："), QStringLiteral("书信类型"),
                            QStringLiteral("主题："),   QStringLiteral("称呼："),   QStringLiteral("问候："),
                            QStringLiteral("祝福："),   QStringLiteral("落款："),   QStringLiteral("日期：")};
  placeholderArr_ = QVariantList{
      QVariantList{receverName_, receverTel_},
      QVariantList{QString(), QStringLiteral("请填写本封书信的主题"), QStringLiteral("如：尊敬的王老师"),
                   QStringLiteral("如：您好！")},
      QVariantList{QStringLiteral("编辑书信正文"), QString()},
      QVariantList{QStringLiteral("如：身体健康！"), QStringLiteral("如：学生小明"), QString()}};
  letterTypeArray_ = LetterRecord::typeNames();
  if (type_ == 1 || inputMessageArr_.isEmpty()) {
    setInputMessageArr(QVariantList{QVariantList{receverName_, receverTel_},
                                    QVariantList{letterTypeArray_.at(0), QString(), QString(), QString()},
                                    QVariantList{QString(), QStringLiteral(" ")},
                                    QVariantList{QString(), QString(), letterDateText(writeDate_)}});
  }
  handlePara();
}

// ---- the table ----

int EditLetterViewController::numberOfRowsInSection(ui::TableView *, int section) {
  static const int rows[] = {2, 4, 2, 3, 1};
  return section >= 0 && section < 5 ? rows[section] : 0;
}

double EditLetterViewController::heightForRowAtIndexPath(ui::TableView *table, const ui::IndexPath &path) {
  // Every height for the form's own width.
  const double w = table->viewport()->width();
  if (path.section == 2)
    return path.row == 0 ? LetterMainMessageCell::cellHeight(w) : SendShuoShuoScrollCell::cellHeight(w);
  if (path.section == 4) return LetterCommitCell::cellHeight(w);
  return LetterCommonCell::cellHeight(w);
}

QWidget *EditLetterViewController::viewForHeaderInSection(ui::TableView *, int) {
  auto *header = new QWidget;
  header->setAutoFillBackground(true);
  QPalette pal = header->palette();
  pal.setColor(QPalette::Window, kLetterBackground);
  header->setPalette(pal);
  return header;
}

ui::TableViewCell *EditLetterViewController::cellForRowAtIndexPath(ui::TableView *table, const ui::IndexPath &path) {
  const bool typeRow = (path.section == 1 && path.row == 0) || (path.section == 3 && path.row == 2);
  if (typeRow) {
    auto *cell = static_cast<LetterTypeCell *>(table->dequeueReusableCellWithIdentifier(kLetterTypeId));
    if (!cell) cell = new LetterTypeCell(ui::TableViewCell::CellStyle::Default, kLetterTypeId);
    const bool isType = path.section == 1;
    cell->setTitleString(isType ? titleArray_.at(2) : titleArray_.at(8));
    cell->setTypeString(isType ? valueAt(1, 0) : valueAt(3, 2));
    cell->typeLabel()->setAlignment((isType ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    return cell;
  }
  if (path.section == 2 && path.row == 0) {
    auto *cell = static_cast<LetterMainMessageCell *>(table->dequeueReusableCellWithIdentifier(kLetterBodyId));
    if (!cell) cell = new LetterMainMessageCell(ui::TableViewCell::CellStyle::Default, kLetterBodyId);
    cell->setDelegate(this);
    cell->setIndex(path);
    cell->setTVTextString(valueAt(2, 0));
    cell->setPlaceholderString(placeholderArr_.value(2).toList().value(0).toString());
    return cell;
  }
  if (path.section == 2) {
    auto *cell = static_cast<SendShuoShuoScrollCell *>(table->dequeueReusableCellWithIdentifier(kLetterPicsCell));
    if (!cell) cell = new SendShuoShuoScrollCell(ui::TableViewCell::CellStyle::Default, kLetterPicsCell);
    cell->setDelegate(this);
    QVariantList pictures;
    for (const QUrl &url : Util::getSupplyImageUrl(urlImagesArr_.join(QLatin1Char(',')))) pictures << url;
    for (const QImage &image : imagesArr_) pictures << QVariant::fromValue(image);
    cell->setImgsArr(pictures);
    return cell;
  }
  if (path.section == 4) {
    auto *cell = static_cast<LetterCommitCell *>(table->dequeueReusableCellWithIdentifier(kLetterCommitId));
    if (!cell) cell = new LetterCommitCell(ui::TableViewCell::CellStyle::Default, kLetterCommitId);
    cell->setDelegate(this);
    cell->setCommitButtonString(QStringLiteral("保存"));
    return cell;
  }
  auto *cell = static_cast<LetterCommonCell *>(table->dequeueReusableCellWithIdentifier(kLetterCommonId));
  if (!cell) cell = new LetterCommonCell(ui::TableViewCell::CellStyle::Default, kLetterCommonId);
  cell->setDelegate(this);
  cell->setIndex(path);
  const int title = path.section == 0 ? path.row : path.section == 1 ? 2 + path.row : 6 + path.row;
  cell->setTitleString(titleArray_.at(title));
  cell->setPlaceholderString(placeholderArr_.value(path.section).toList().value(path.row).toString());
  cell->setValueString(valueAt(path.section == 3 ? 3 : path.section, path.row));
  cell->setIsShowButton(false);
  cell->setEditable(path.section != 0);
  return cell;
}

void EditLetterViewController::didSelectRowAtIndexPath(ui::TableView *, const ui::IndexPath &path) {
  if (path.section == 1 && path.row == 0) {
    endEditing();
    if (!typeWindow_) {
      typeWindow_ = ActionWindow::initWithFrame(view()->window()->rect());
      typeWindow_->setDelegate(this);
      typeWindow_->setTitleString(QStringLiteral("请选择书信类型"));
    }
    typeWindow_->setSelectedRow(0);
    typeWindow_->showWithData(letterTypeArray_);
  } else if (path.section == 3 && path.row == 2) {
    endEditing();
    index_ = path;
    datePickerView_->setTitleString(QStringLiteral("请选择写信日期"));
    datePickerView_->setOkButtonString(LetterDatePickerView::kLetterDateOk);
    datePickerView_->setMinDate(Clock::instance().currentDateTime());
    slideDatePicker(true, kSlideSeconds);
  }
}

bool EditLetterViewController::eventFilter(QObject *watched, QEvent *event) {
  // A tap on the table puts the keyboard away (a desktop shows none, so any
  // text input of the page that has the focus counts as one).
  // The viewport is compared as it was stored: while the table is being
  // destroyed it is no table any more.
  if (event->type() == QEvent::MouseButtonPress && watched == tableViewport_.data()) {
    QWidget *focus = QApplication::focusWidget();
    if (keyboardHeight_ > 0 || (focus && view()->isAncestorOf(focus))) endEditing();
  }
  return ImageViewController::eventFilter(watched, event);
}

void EditLetterViewController::endEditing() {
  QWidget *focus = QApplication::focusWidget();
  if (focus && isViewLoaded() && view()->isAncestorOf(focus)) focus->clearFocus();
}

// ---- rows ----

void EditLetterViewController::inputMessageShouldEditingWithIndex(const ui::IndexPath &index) { index_ = index; }
void EditLetterViewController::textFieldDidBeginEditing() { slideDatePicker(false, kSlideSeconds); }
void EditLetterViewController::textViewDidBeginEditing() { slideDatePicker(false, kSlideSeconds); }

void EditLetterViewController::inputMessageDidEditEndWithString(const QString &text, const ui::IndexPath &index) {
  setValueAt(index.section, index.row, text);
}

void EditLetterViewController::textviewDidEndEditingWithString(const QString &text, const ui::IndexPath &) {
  setValueAt(2, 0, text);
}

void EditLetterViewController::selectedRow(int row) {
  if (row < 0 || row >= letterTypeArray_.size()) return;
  selectedRow_ = row == 3 ? 4 : row;
  setValueAt(1, 0, letterTypeArray_.at(row));
  if (tableView_) tableView_->reloadRowsAtIndexPaths({ui::IndexPath{1, 0}});
}

// ---- the date picker ----

void EditLetterViewController::slideDatePicker(bool up, double seconds) {
  if (!datePickerView_) return;
  datePickerUp_ = up;
  const QRect target = datePickerFrame(up);
  ui::ViewAnimator::cancel(pickerAnimation_);
  QPointer<LetterDatePickerView> picker = datePickerView_;
  if (up) {
    // It slides in from where it rests.
    if (picker->isHidden()) picker->setGeometry(datePickerFrame(false));
    picker->show();
  }
  picker->raise();
  if (seconds <= 0) {
    picker->setGeometry(target);
    picker->setVisible(up);
    return;
  }
  QPointer<EditLetterViewController> self(this);
  pickerAnimation_ = ui::ViewAnimator::animateFrame(picker, target, seconds, [self, picker] {
    // Slid out of sight: hidden, unless it was called up again meanwhile.
    if (self && picker && !self->datePickerUp_) picker->hide();
  });
}

void EditLetterViewController::cancelButtonPressed() {
  setTouchesEnabled(true);
  slideDatePicker(false, kSlideSeconds);
}

void EditLetterViewController::okButtonPressedWithDateString(const QString &dateString, const QDateTime &date) {
  if (datePickerView_->okButtonString() == LetterDatePickerView::kLetterDateOk) {
    setValueAt(3, 2, dateString);
    writeDate_ = date;
    if (tableView_) tableView_->reloadRowsAtIndexPaths({ui::IndexPath{3, 2}});
    slideDatePicker(false, kSlideSeconds);
    return;
  }
  // The delivery date: every value but the wishes must be there. A letter to
  // a member goes by his member id: a declaration's owner who is no pen
  // friend yet does not hand his phone to a stranger.
  for (int group = 0; group < inputMessageArr_.size(); ++group) {
    const QVariantList values = inputMessageArr_.at(group).toList();
    for (int entry = 0; entry < values.size(); ++entry) {
      if (group == 3 && entry == 0) continue;
      if (group == 0 && entry == 1 && !Cruid_.isEmpty()) continue;
      // The picture entry holds " " for no picture; the texts must hold more than blanks.
      const QString value = valueAt(group, entry);
      if (group == 2 && entry == 1 ? value.isEmpty() : isBlankText(value)) return showHint(QStringLiteral("信息不完整哦!"));
    }
  }
  para_.insert(QStringLiteral("sendTime"), dateString);
  para_.insert(QStringLiteral("actionType"), LetterRecord::kActionSend);
  // The letter goes out dated the day it is sent: the 日期 row and the record
  // say the date the confirmation says, not the one picked before.
  setValueAt(3, 2, dateString);
  para_.insert(QStringLiteral("SignatureTime"), dateString);
  if (tableView_) tableView_->reloadRowsAtIndexPaths({ui::IndexPath{3, 2}});
  sendTimeString_ = dateString;
  showSendConfirmation(dateString);
  slideDatePicker(false, kSlideSeconds);
}

QString EditLetterViewController::shownPhone() const {
  const QString tel = receverTel_;
  // A number too short to mask shows as it is rather than read past its end.
  if (Cruid_.isEmpty() || tel.size() < 11) return tel;
  return QStringLiteral("%1****%2").arg(tel.left(3), tel.mid(7, 4));
}

void EditLetterViewController::showSendConfirmation(const QString &dateString) {
  setTouchesEnabled(false);
  const QString message = QStringLiteral("收件人:%1\n收件人电话:%2\n发件日期:%3").arg(receverName_, shownPhone(), dateString);
  auto *alert = new ui::AlertView(QStringLiteral("温馨提示"), message, this, QStringLiteral("取消"),
                                  {QStringLiteral("发送")});
  alert->setTag(kSendAlertTag);
  shownAlert_ = alert;
  alert->show();
}

// ---- saving ----

QString EditLetterViewController::firstRefusal() const {
  const QString subject = valueAt(1, 1), salutation = valueAt(1, 2), greeting = valueAt(1, 3);
  const QString body = valueAt(2, 0), wishes = valueAt(3, 0), signature = valueAt(3, 1);
  if (salutation.size() > 10) return QStringLiteral("称呼不能超过10个字");
  if (greeting.size() > 20) return QStringLiteral("问候语不能超过20个字");
  if (wishes.size() > 20) return QStringLiteral("祝福语不能超过20个字");
  if (signature.size() > 10) return QStringLiteral("落款不能超过10个字");
  if (body.size() > kMaxBodyChars) return QStringLiteral("书信正文不能超过%1个字").arg(kMaxBodyChars);
  if (isBlankText(subject)) return QStringLiteral("主题不能为空");
  if (isBlankText(salutation)) return QStringLiteral("称呼不能为空");
  if (isBlankText(greeting)) return QStringLiteral("问候语不能为空");
  if (isBlankText(body)) return QStringLiteral("书信正文不能为空");
  if (isBlankText(signature)) return QStringLiteral("落款不能为空");
  return QString();
}

void EditLetterViewController::handlePara() {
  const QVariantMap me = SessionStore::userInfoRecord();
  para_ = QVariantMap{
      {QStringLiteral("AddresseeCRUID"), Cruid_},
      {QStringLiteral("AddresseeName"), receverName_},
      {QStringLiteral("AddresseePhone"), receverTel_},
      {QStringLiteral("Blessing"), valueAt(3, 0)},
      {QStringLiteral("CRUID"), Value::text(me.value(QStringLiteral("cruID")))},
      {QStringLiteral("Greetings"), valueAt(1, 3)},
      {QStringLiteral("ID"), QString()},
      {QStringLiteral("Image"), QString()},
      {QStringLiteral("RecoveryCoding"), QString()},
      {QStringLiteral("SecurityRules"), QString()},
      {QStringLiteral("Signature"), valueAt(3, 1)},
      {QStringLiteral("SignatureTime"), valueAt(3, 2)},
      {QStringLiteral("Title"), valueAt(1, 1)},
      {QStringLiteral("actionType"), LetterRecord::kActionNew},
      {QStringLiteral("content"), valueAt(2, 0)},
      {QStringLiteral("formName"), Value::text(me.value(QStringLiteral("sName")))},
      {QStringLiteral("invoke"), valueAt(1, 2)},
      {QStringLiteral("k"), QString()},
      {QStringLiteral("k_"), QString()},
      {QStringLiteral("sState"), LetterRecord::kStateDraft},
      {QStringLiteral("sendTime"), QString()},
      {QStringLiteral("tType"), selectedRow_ + 1},
  };
  // A draft, and a new letter once stored, are changed in place: a second
  // "保存" must not store a second draft.
  const QString stored = type_ == 0 ? ID_ : letterId_;
  if (type_ == 0 || !stored.isEmpty()) {
    para_.insert(QStringLiteral("actionType"), LetterRecord::kActionUpdate);
    para_.insert(QStringLiteral("ID"), stored);
  }
}

int EditLetterViewController::storedPictureCount() const { return int(urlImagesArr_.size()); }

void EditLetterViewController::setTouchesEnabled(bool enabled) {
  if (isViewLoaded()) view()->setEnabled(enabled);
}

void EditLetterViewController::commitButtonPressed() {
  endEditing();
  const QString refusal = firstRefusal();
  if (!refusal.isEmpty()) return showHint(refusal);
  setTouchesEnabled(false);
  handlePara();
  datePickerView_->setMinDate(writeDate_.addSecs(kDaySeconds));
  if (!imagesArr_.isEmpty()) return requestPostImgsUrl();
  QString image = urlImagesArr_.join(QLatin1Char(','));
  if (!urlImagesArr_.isEmpty() && image.isEmpty()) image = QStringLiteral(" ");
  para_.insert(QStringLiteral("Image"), image);
  requestLetterActionWithPara(para_, LetterActions::kSaving);
}

void EditLetterViewController::requestPostImgsUrl() {
  OverlayHudAdd::showMessag(LetterActions::kSaving, nullptr);
  flag_ = false;
  const int sequence = ++uploadSequence_;
  uploadPaths_ = QStringList(imagesArr_.size(), QString());
  uploadsOut_ = int(imagesArr_.size());
  uploadFailed_ = false;
  uploadWaiting_.clear();
  // Texts made since the pictures were added go out at once; the others as they are ready.
  for (int i = 0; i < imagesArr_.size(); ++i) {
    if (imageTexts_.at(i).isNull()) uploadWaiting_ << imageKeys_.at(i);
    else uploadEncoded(sequence, i, imageTexts_.at(i));
  }
}

void EditLetterViewController::prepareUpload(int index) {
  // Scaling and PNG texts of camera-size pictures take long: made off the
  // main thread as soon as a picture is added, all at once. The scaled copy
  // then replaces the picture, so the page keeps no camera-size pictures.
  QPointer<EditLetterViewController> self(this);
  Dispatch::globalAsync([self, key = imageKeys_.at(index), picture = imagesArr_.at(index)] {
    const QImage scaled = NSStringNow::imageScaledForUpload(picture);
    QString text = NSStringNow::imageStringFromImages({scaled});
    Dispatch::mainAsync([self, key, scaled, text = std::move(text)] {
      if (self) self->uploadPrepared(key, scaled, text);
    });
  });
}

void EditLetterViewController::uploadPrepared(qint64 key, const QImage &scaled, const QString &text) {
  const int index = int(imageKeys_.indexOf(key));
  if (index < 0) return;  // deleted meanwhile
  imagesArr_[index] = scaled;
  imageTexts_[index] = text.isNull() ? QStringLiteral("") : text;
  // The strip shows the added pictures once all are at their upload size:
  // drawing camera-size pictures would hold the main thread and their memory.
  if (tableView_ && preparedUploadCount() == imagesArr_.size())
    tableView_->reloadRowsAtIndexPaths({ui::IndexPath{2, 1}});
  if (uploadWaiting_.removeAll(key) > 0) uploadEncoded(uploadSequence_, index, imageTexts_.at(index));
}

int EditLetterViewController::preparedUploadCount() const {
  int n = 0;
  for (const QString &text : imageTexts_) n += text.isNull() ? 0 : 1;
  return n;
}

void EditLetterViewController::uploadEncoded(int sequence, int index, const QString &imgs) {
  if (sequence != uploadSequence_) return;
  if (imgs.isEmpty()) return uploadFinished(sequence, index, QVariant(), false);
  const QVariantMap parameters{{QStringLiteral("imgs"), imgs}, {QStringLiteral("type"), QStringLiteral("7")}};
  QPointer<EditLetterViewController> self(this);
  HTTPRequest()->requestImgsUrlWithURL(QStringLiteral("/home/Upload"), parameters, ApiRequestHandle::POST, QString(),
                                       QString(), QString(), [self, sequence, index](const QVariant &reply, bool ok) {
                                         if (self) self->uploadFinished(sequence, index, reply, ok);
                                       });
}

void EditLetterViewController::uploadFinished(int sequence, int index, const QVariant &reply, bool success) {
  if (sequence != uploadSequence_) return;
  --uploadsOut_;
  const QVariantMap map = reply.toMap();
  const QString path = letterUploadPath(map.value(QStringLiteral("path")));
  if (success && Value::longLongValue(map.value(QStringLiteral("Result"))) == 1 && !path.isEmpty()) {
    uploadPaths_[index] = path;
  } else if (!uploadFailed_) {
    uploadFailed_ = true;
    ui::OverlayHud::dismiss();
    showHint(QStringLiteral("图片上传失败"));
  }
  // Touches stay off until every upload has answered, so "保存" cannot start a second round mid-way.
  if (uploadsOut_ > 0) return;
  if (uploadFailed_) return setTouchesEnabled(true);
  flag_ = true;
  ui::OverlayHud::dismiss();
  // Stored pictures first, then the added ones in the order they were picked.
  const QStringList paths = QStringList(urlImagesArr_) + uploadPaths_;
  para_.insert(QStringLiteral("Image"), paths.join(QLatin1Char(',')));
  requestLetterActionWithPara(para_, LetterActions::kSaving);
}

void EditLetterViewController::requestLetterActionWithPara(const QVariantMap &para, const QString &loadingString) {
  QPointer<EditLetterViewController> self(this);
  const bool saving = loadingString == LetterActions::kSaving;
  LetterActions::requestLetterActionWithPara(HTTPRequest(), para, loadingString,
                                             [self, saving](const LetterActions::Reply &reply) {
                                               if (!self) return;
                                               // No save or send fails without a word; a send's
                                               // stays until the member closes it. The editor
                                               // sends only a letter it saved as a draft.
                                               if (!reply.ok && saving) self->showHint(reply.failure);
                                               if (!reply.ok && !saving) LetterActions::showSendFailure(reply, true);
                                               if (saving) self->saveFinished(reply.reply, reply.ok);
                                               else self->sendFinished(reply.reply, reply.ok);
                                             });
}

void EditLetterViewController::saveFinished(const QVariant &reply, bool success) {
  setTouchesEnabled(true);
  if (!success) return;
  letterId_ = Value::text(reply.toMap().value(QStringLiteral("Tag")));
  auto *alert = new ui::AlertView(QStringLiteral("温馨提示"), QStringLiteral("保存成功"), this, QString(),
                                  {QStringLiteral("预览"), QStringLiteral("发送")});
  alert->setTag(kSavedAlertTag);
  shownAlert_ = alert;
  alert->show();
}

void EditLetterViewController::clickedButtonAtIndex(ui::AlertView *alert, int index) {
  const QString button = alert->buttonTitleAtIndex(index);
  if (alert->tag() == kSavedAlertTag) {
    if (button == QStringLiteral("预览")) return previewLetter();
    if (button != QStringLiteral("发送")) return;
    datePickerView_->setTitleString(QStringLiteral("请选择送达日期"));
    datePickerView_->setOkButtonString(LetterDatePickerView::kDeliveryOk);
    slideDatePicker(true, 0);
    return;
  }
  if (alert->tag() != kSendAlertTag) return;
  if (button != QStringLiteral("发送")) return setTouchesEnabled(true);
  if (type_ == 1) para_.insert(QStringLiteral("ID"), letterId_);
  para_.insert(QStringLiteral("sState"), LetterRecord::kStateSent);
  requestLetterActionWithPara(para_, LetterActions::kSending);
}

void EditLetterViewController::sendFinished(const QVariant &, bool success) {
  if (!success) return setTouchesEnabled(true);
  showHint(QStringLiteral("发送成功"));
  QPointer<EditLetterViewController> self(this);
  Dispatch::after(kPopDelaySeconds, this, [self] {
    ui::NavigationController *nav = self ? self->navigationController() : nullptr;
    if (!nav) return;
    const QList<ui::ViewController *> stack = nav->viewControllers();
    // Back to the letters home, the second screen; the editor leaves with it.
    if (stack.size() > 2 && stack.indexOf(self.data()) > 1) nav->popToViewController(stack.at(1), true);
    else nav->popViewController(true);
  });
}

void EditLetterViewController::previewLetter() {
  auto *reader = new LettersShowDetailViewController;
  reader->setData(para_);
  reader->setPara(para_);
  reader->setWriteDate(writeDate_);
  reader->setType(type_);
  reader->setEdited(true);
  reader->setLetterId(letterId_);
  reader->setReceverName(receverName_);
  reader->setReceverTel(receverTel_);
  if (ui::NavigationController *nav = navigationController()) nav->pushViewController(reader, true);
  else delete reader;
}

// ---- pictures ----

void EditLetterViewController::addImgButtonPressed() {
  endEditing();
  if (storedPictureCount() + imagesArr_.size() >= kMaxPictures) return showHint(QStringLiteral("最多只能选9张"));
  presentPictureSourceSheet(QStringLiteral("图片"), QStringLiteral("返回"), [this] { pickImageFromAlbum(); });
}

void EditLetterViewController::pickImageFromCamera() {
  LoginManager::sharedManager()->setCanShowLoginViewControllerView(false);
  ImageViewController::pickImageFromCamera();
}

void EditLetterViewController::pickImageFromAlbum() {
  showImageControlWith(kMaxPictures - storedPictureCount() - imagesArr_.size());
}

void EditLetterViewController::didFinishSelectedImages(const QVariantList &images) {
  ImageViewController::didFinishSelectedImages(images);
  setSelectedImages(QVariantList());
  Preferences::standard().setBool(QStringLiteral("isShowPicker"), false);
  QVariantList pictures = picturesOf(images);
  if (pictures.isEmpty()) return;
  // Never more than the places left, whatever the picker handed back.
  while (storedPictureCount() + imagesArr_.size() + pictures.size() > kMaxPictures) pictures.removeLast();
  ui::Application::shared().setStatusBarHidden(true);
  shouldAddToImgsArr_ = true;
  openPictureViewer(pictures, true, false);
}

void EditLetterViewController::didCancelSelect() {
  ImageViewController::didCancelSelect();
  ui::Application::shared().setStatusBarStyle(ui::Application::StatusBarStyle::LightContent);
  restoreBars();
}

void EditLetterViewController::imgButtonPressedWithTag(long index) {
  Q_UNUSED(index);
  endEditing();
  QVariantList pictures;
  for (const QUrl &url : Util::getSupplyImageUrl(urlImagesArr_.join(QLatin1Char(',')))) pictures << url;
  for (const QImage &image : imagesArr_) pictures << QVariant::fromValue(image);
  if (pictures.isEmpty()) return;
  shouldAddToImgsArr_ = false;
  openPictureViewer(pictures, false, true);
}

void EditLetterViewController::openPictureViewer(const QVariantList &pictures, bool onWindow, bool deletable) {
  Q_UNUSED(onWindow);
  if (ui::NavigationController *nav = navigationController()) nav->setNavigationBarHidden(true);
  viewer_ = ShowShowShow::initWithImages(pictures)->showOver(view(), this, deletable);
}

void EditLetterViewController::restoreBars() {
  if (ui::NavigationController *nav = navigationController()) nav->setNavigationBarHidden(false);
  ui::Application::shared().setStatusBarHidden(false);
}

void EditLetterViewController::yesButtonPressedWithImages(const QVariantList &images) {
  if (shouldAddToImgsArr_) {
    for (const QVariant &v : images) {
      const QImage picture = v.value<QImage>();
      if (picture.isNull() || storedPictureCount() + imagesArr_.size() >= kMaxPictures) continue;
      imagesArr_ << picture;
      imageTexts_ << QString();
      imageKeys_ << ++nextImageKey_;
      prepareUpload(int(imagesArr_.size()) - 1);
    }
    shouldAddToImgsArr_ = false;
  }
  restoreBars();
}

void EditLetterViewController::noButtonPressed() {
  shouldAddToImgsArr_ = false;
  restoreBars();
}

void EditLetterViewController::deleteImgWithIndex(long index) {
  const int stored = storedPictureCount();
  if (index < 0) return;
  if (index < stored) urlImagesArr_.removeAt(index);
  else if (index - stored < imagesArr_.size()) {
    imagesArr_.removeAt(index - stored);
    imageTexts_.removeAt(index - stored);
    imageKeys_.removeAt(index - stored);
  }
  if (tableView_) tableView_->reloadData();
}

// ---- keyboard ----

void EditLetterViewController::keyboardWasShown(const QVariantMap &info) {
  keyboardHeight_ = info.value(QStringLiteral("UIKeyboardFrameEndUserInfoKey")).toRectF().height();
  // A desktop's keyboard covers nothing: the rows stay where they are.
  if (!tableView_ || keyboardHeight_ <= 0) return;
  const double w = view()->width(), h = view()->height();
  const double common = LetterCommonCell::cellHeight(w);
  double y = 64;
  if (index_.section == 2 && h == 568) {
    y = -(80 * w / 320) - 2 * common;
  } else if (index_.section == 3) {
    const double k = h == 568 ? 100 : 50;
    y = -(k * w / 320) - index_.row * common - SendShuoShuoScrollCell::cellHeight(w) - 2 * common;
  } else {
    return;
  }
  ui::ViewAnimator::cancel(tableAnimation_);
  tableAnimation_ = ui::ViewAnimator::animateFrame(tableView_, QRect(0, qRound(y), qRound(w), qRound(h)), kSlideSeconds);
}

void EditLetterViewController::keyboardWillBeHidden(const QVariantMap &) {
  keyboardHeight_ = 0;
  if (!tableView_) return;
  ui::ViewAnimator::cancel(tableAnimation_);
  tableAnimation_ = ui::ViewAnimator::animateFrame(tableView_, tableRestFrame(), kSlideSeconds);
}
