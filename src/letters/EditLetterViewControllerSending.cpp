#include "EditLetterViewController.h"
#include "BlankText.h"

#include "AlertController.h"
#include "ApiRequestHandle.h"
#include "Dispatch.h"
#include "LetterRecord.h"
#include "LettersShowDetailViewController.h"
#include "NavigationController.h"
#include "NSStringNow.h"
#include "OverlayHud.h"
#include "OverlayHudAdd.h"
#include "SessionStore.h"
#include "Value.h"
#include "ViewAnimator.h"

namespace {

// Each entry of the image host's "path" ("uploads/a.jpg#w#h,"), without
// the empty pieces it may end with.
QString letterUploadPath(const QVariant &path) {
  return Value::text(path).split(QLatin1Char(','), Qt::SkipEmptyParts).join(QLatin1Char(','));
}

}  // namespace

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
  // The delivery date travels beside the letter's own date ("SignatureTime",
  // the 日期 row), which stays as written.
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
