#include "PersonShowDetailViewController.h"

#include <QLabel>

#include "ApiRequestHandle.h"
#include "HostConfig.h"
#include "ImageNamed.h"
#include "ImageView.h"
#include "NavigationItem.h"
#include "RemoteImage.h"
#include "Screen.h"
#include "Value.h"

namespace {

// A record value as a label shows it: missing and null show nothing.
QString textOf(const QVariant &v) {
  if (Value::isMissing(v) || Value::isNull(v)) return QString();
  return Value::str(v);
}
}  // namespace

PersonShowDetailViewController *PersonShowDetailViewController::initWithUserCRUID(const QString &cruid) {
  auto *page = new PersonShowDetailViewController;
  page->cruid_ = cruid;
  return page;
}

PersonShowDetailViewController::PersonShowDetailViewController(QObject *parent) : BaseRootViewController(parent) {
  // The content starts below the navigation bar.
  setEdgesForExtendedLayout(EdgeBottom);
}

PersonShowDetailViewController::~PersonShowDetailViewController() = default;

void PersonShowDetailViewController::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  setTitle(QString::fromUtf8("详细资料"));
  navigationItem()->setTitle(title());
  QWidget *v = view();
  v->setAutoFillBackground(true);
  const int w = int(ui::Screen::width());
  avatar_ = new ui::ImageView(ui::Image::named(QStringLiteral("moren"), QSize(70, 70)), v);
  avatar_->setContentMode(ui::ImageView::ContentMode::ScaleAspectFill);
  avatar_->setGeometry(15, 15, 70, 70);
  name_ = new QLabel(v);
  name_->setGeometry(100, 22, w - 115, 24);
  QFont nameFont = name_->font();
  nameFont.setPixelSize(17);
  name_->setFont(nameFont);
  signature_ = new QLabel(v);
  signature_->setGeometry(100, 52, w - 115, 36);
  signature_->setWordWrap(true);
  signature_->setStyleSheet(QStringLiteral("color:#888888;font-size:13px;"));
  requestPersonInformation();
}

void PersonShowDetailViewController::requestPersonInformation() {
  QPointer<PersonShowDetailViewController> self(this);
  HTTPRequest()->requestWithURL(QStringLiteral("API/GetUsersInfoByCRUID"), {{QStringLiteral("cruid"), cruid_}},
                                ApiRequestHandle::POST, QString(), QString::fromUtf8("请稍后"), QString(),
                                [self](const QVariant &reply, bool success) {
                                  if (!self || !success || !Value::isMap(reply)) return;
                                  const QVariantMap map = reply.toMap();
                                  if (Value::longLongValue(map.value(QStringLiteral("Result"))) != 1) return;
                                  const QVariant data = map.value(QStringLiteral("Data"));
                                  if (!Value::isMap(data)) return;
                                  self->showRecord(Value::nullsToEmpty(data).toMap());
                                });
}

void PersonShowDetailViewController::showRecord(const QVariantMap &record) {
  personalInfoDic_ = record;
  QString name = textOf(record.value(QStringLiteral("yl3")));
  if (name.isEmpty()) name = textOf(record.value(QStringLiteral("sName")));
  if (name_) name_->setText(name);
  if (signature_) signature_->setText(textOf(record.value(QStringLiteral("qm"))));
  const QString head = textOf(record.value(QStringLiteral("yl2")));
  if (avatar_ && !head.isEmpty())
    RemoteImage::setImage(avatar_.data(), HostConfig::apiHost() + head,
                          ui::Image::named(QStringLiteral("moren"), QSize(70, 70)));
}
