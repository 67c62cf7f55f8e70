/*
 * Turns a member's record and the host's replies into what the pages show, and runs the avatar's
 * steps: a sheet of choices, a preview of the picture and an alert on refusal. The functions keep
 * no state; a page passes in what must last, such as its preview pointer.
 */
#include "ProfilePageKit.h"

#include <QWidget>

#include "AlertController.h"
#include "MediaInfo.h"
#include "PersonalInformationCell.h"
#include "PhoneText.h"
#include "ShowShowShow.h"
#include "UIAlertViewShow.h"
#include "Value.h"
#include "ViewController.h"

namespace ProfilePageKit {

QString maskedPhone(const QString &phone) { return PhoneText::masked(phone); }

QStringList recordRows(const QVariantMap &record) {
  const QVariant code = record.value(QStringLiteral("sCode"));
  const QString created = Value::text(record.value(QStringLiteral("createTime")));
  // The order matters, since the member page finds its rows by position. The day is the text
  // before the first space: "2020-01-02 10:20:30" gives "2020-01-02".
  return {maskedPhone(Value::text(record.value(QStringLiteral("sPhone")))),
          Value::isNull(code) ? QStringLiteral("未知") : Value::text(code),
          Value::text(record.value(QStringLiteral("sProvicne"))),
          QStringLiteral("注册时间：") + created.section(QLatin1Char(' '), 0, 0),
          QStringLiteral("商务名片"),
          QStringLiteral("Sundra信用"),
          QStringLiteral("会员等级")};
}

std::optional<QVariantList> postsOfReply(const QVariant &reply) {
  const QVariantMap map = reply.toMap();
  if (Value::longLongValue(map.value(QStringLiteral("Result"))) != 1) return std::nullopt;
  // Entries that are not maps are skipped, so an accepted reply without usable posts gives an
  // empty list, which callers can tell from a refusal.
  QVariantList posts;
  for (const QVariant &v : map.value(QStringLiteral("Data")).toList())
    if (Value::isMap(v)) posts << v;
  return posts;
}

void fillInfoCell(PersonalInformationCell *cell, const QString &icon, const QString &detail, bool opens) {
  cell->setImgString(icon);
  cell->setDetailColor(opens ? QColor(Qt::black) : QColor(Qt::gray));
  cell->setShowAccessory(opens);
  cell->setDetailString(detail);
}

void presentAvatarSheet(ui::ViewController *page, const QStringList &titles, std::function<void(int)> chosen) {
  auto *sheet = new ui::AlertController(QString(), QString(), ui::AlertController::Style::ActionSheet);
  // The sheet's actions may run after the page is gone, and chosen may refer to the page, so it is
  // called only while this pointer holds.
  QPointer<ui::ViewController> alive(page);
  for (int i = 0; i < titles.size(); ++i)
    sheet->addAction(ui::AlertAction(titles[i], ui::AlertAction::Style::Default, [alive, chosen, i] {
      if (alive) chosen(i);
    }));
  sheet->addAction(ui::AlertAction(QStringLiteral("取消"), ui::AlertAction::Style::Cancel));
  page->presentViewController(sheet, true);
}

void showAvatarPreview(ui::ViewController *page, ShowShowShowDelegate *delegate, const QVariantList &images,
                       QPointer<ShowShowShow> &preview) {
  if (images.isEmpty()) return;
  const QImage picture = MediaInfo::originalImage(images.first().toMap());
  // Tested before the old preview is removed: an unreadable picture leaves that one standing.
  if (picture.isNull()) return;
  if (preview) preview->deleteLater();
  preview = ShowShowShow::initWithImage(picture)->showOver(page->view()->window(), delegate);
}

bool alertAvatarRefusal(qint64 result) {
  if (result == -11) {
    UIAlertViewShow::showAlertWithMessage(QStringLiteral("修改失败，头像与身份证照经比对非本人"));
    return true;
  }
  if (result == -15) {
    UIAlertViewShow::showAlertWithMessage(QStringLiteral("修改失败，请上传本人正面脸部的图片\nPS:不要离得太近，角度要垂直"));
    return true;
  }
  return false;
}

}  // namespace ProfilePageKit
