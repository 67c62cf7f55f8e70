/*
 * Opens a publish form on the hub's navigation stack for each test and offers the steps a member
 * takes on it, then reads back what the scripted host received. The base fixture has to be set up
 * first, because openForm pushes onto its hubNav. A test scripts its replies on host, fills the
 * form, submits, and waits either with pump, which leaves the clock alone, or with waitIdle, which
 * ends in settle.
 */
#pragma once
// The supply publish form on a real window offscreen, against a scripted
// host: the form opened as the hub opens it, filled in, with pictures.
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QPushButton>

#include "AlertController.h"
#include "MediaInfo.h"
#include "PublishSupplyAndDemandViewController.h"
#include "SupplyHomeFixture.h"

namespace supplypublish {

inline const QString kUploadPath = QStringLiteral("/img/home/Upload");
inline const QString kAddPath = QStringLiteral("/api/ViewData/SupplyDemand_Add");
inline const QString kReportPath = QStringLiteral("/API/RefrshUserPoint");

inline std::string json(const QJsonObject &o) { return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString(); }

// A single hue fills the picture, so pictures of different hues encode to different texts and a
// test can tell which upload carried which.
inline QImage picture(int hue) {
  QImage img(40, 30, QImage::Format_RGB32);
  img.fill(QColor::fromHsv(hue, 200, 200));
  return img;
}

}  // namespace supplypublish

class SupplyPublishTest : public SupplyHomeFixture {
 protected:
  void SetUp() override {
    SupplyHomeFixture::SetUp();
    openForm();
  }

  // Tests may call this again for another round; form then points at the new page. The old one is
  // not popped here, so they pop to the root first.
  void openForm() {
    form = PublishSupplyAndDemandViewController::initWithData(
        {QVariantMap{{"id", 1}, {"name", "农林牧渔"}}, QVariantMap{{"id", "7"}, {"name", "房产租赁"}}});
    form->setTitle(QStringLiteral("发布供需"));
    hubNav->pushViewController(form, false);
    form->loadViewIfNeeded();
    settle();
  }

  // A form every check passes.
  void fillValid() {
    form->supplyButton()->click();
    form->titleTaextField()->setText(QStringLiteral("供应茶叶"));
    form->detailtextView()->setPlainText(QStringLiteral("明前龙井，欢迎联系。"));
    form->phoneTextField()->setText(QStringLiteral("13912345678"));
    // Row 1 is the second category given in openForm, so its id "7" is what the publish sends as
    // yl5.
    form->didSelectRow(form->picker(), 1, 0);
    form->didChooseAddress(QStringLiteral("北京市"), QStringLiteral("北京市东城区东长安街"), 30.25, 120.5);
    form->didFinishEditWithString(QStringLiteral("茶叶,礼盒"));
  }

  void addPictures(const QList<QImage> &pictures) {
    QVariantList infos;
    for (const QImage &p : pictures) infos << MediaInfo::infoForCameraImage(p);
    form->didFinishSelectedImages(infos);
  }

  // Keeps the order of host.requests(), so a test can take a count first and index the later
  // requests from it.
  QList<TestHost::Request> requestsTo(const QString &path) const {
    QList<TestHost::Request> out;
    for (const TestHost::Request &r : host.requests())
      if (r.path == path) out << r;
    return out;
  }

  // Lets queued work run without moving the clock (hints last 2 seconds of it).
  static void pump() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  [[nodiscard]] bool waitIdle() {
    const bool idle = TestSupport::waitUntil([] { return networkIdle(); });
    settle();
    return idle;
  }

  static QStringList alertMessages() {
    QStringList out;
    for (ui::AlertController *a : ui::AlertController::visibleAlertControllers()) out << a->message();
    return out;
  }

  QPointer<PublishSupplyAndDemandViewController> form;
};
