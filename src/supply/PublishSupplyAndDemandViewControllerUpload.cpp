// The publish page sending: checking the form, uploading the pictures and publishing.
#include "PublishSupplyAndDemandViewController.h"
#include "BlankText.h"
#include "PublishSupplyAndDemandViewControllerKit.h"

#include <QPushButton>

#include "ApiHttpClient.h"
#include "Dispatch.h"
#include "HostConfig.h"
#include "LocationReporter.h"
#include "NavigationController.h"
#include "NetWorkingManager.h"
#include "NSStringNow.h"
#include "OverlayHud.h"
#include "OverlayHudAdd.h"
#include "SessionStore.h"
#include "UIAlertViewShow.h"
#include "Value.h"
#include "WebError.h"
#include "WebRequest.h"

namespace PublishSupplyForm {
QString fieldText(const QLineEdit *field) { return field ? field->text() : QString(); }
// The host's refusal of a post naming pictures it no longer holds for the
// member (swept after their hour, or never his).
const QString kPicturesGone = QString::fromUtf8("图片已过期，请重新上传");
}  // namespace PublishSupplyForm

QString PublishSupplyAndDemandViewController::firstRefusal() const {
  const QString title = PublishSupplyForm::fieldText(titleTaextField_);
  const QString content = detailtextView_->toPlainText();
  const QString phone = PublishSupplyForm::fieldText(phoneTextField_);
  if (!supplyButton_->isChecked() && !needButton_->isChecked()) return QString::fromUtf8("请选择准确的供需类别");
  if (isBlankText(title)) return QString::fromUtf8("请输入标题");
  if (title.size() >= 16) return QString::fromUtf8("标题请控制在15字以内");
  if (content.size() > 200) return QString::fromUtf8("内容请控制在200字以内");
  if (content == PublishSupplyForm::kContentHint || isBlankText(content)) return QString::fromUtf8("请输入发布内容");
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
  if (!publishing_.begin()) return;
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
  publishing_.end();
}

void PublishSupplyAndDemandViewController::finishPublish(const QVariant &reply) {
  const QVariantMap map = reply.toMap();
  const qint64 result = Value::longLongValue(map.value(QStringLiteral("Result")));
  if (result >= 1) {
    // Published: the button sends nothing more while the page goes.
    publishing_.end(true);
    showHint(QString::fromUtf8("发布成功"));
    // The app's one reporter: a reporter per post would each repeat for the
    // rest of the session.
    LocationReporter::shared()->updateLocationWithType(QStringLiteral("3"));
    if (ui::NavigationController *nav = navigationController()) nav->popViewController(true);
    return;
  }
  // A refused post's pictures stay the member's on the host until its sweep,
  // so the next 发布 names the same paths; only when the host says they are
  // gone does it upload them again.
  if (result == -23) return showHint(QString::fromUtf8("标题或内容或关键字包含敏感词汇，发布失败"));
  showHint(QString::fromUtf8("发布失败"));
  // A reply without "Message" (a body that was no JSON) gives an empty alert.
  const QVariant message = map.value(QStringLiteral("Message"));
  if (Value::isString(message) && message.toString().trimmed() == PublishSupplyForm::kPicturesGone) dropStoredPaths();
  UIAlertViewShow::showAlertWithMessage(Value::isMissing(message) || Value::isNull(message) ? QString()
                                                                                            : Value::str(message));
}
