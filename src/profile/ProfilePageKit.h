#pragma once
// What the member pages of this folder share: the record's information rows,
// the posts of a reply, the avatar's sheet, preview and refusals.
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <optional>

class PersonalInformationCell;
class ShowShowShow;
class ShowShowShowDelegate;
namespace ui {
class ViewController;
}

namespace ProfilePageKit {

// The phone as an information row shows it: three characters, "****", the rest from the eighth.
QString maskedPhone(const QString &phone);

// The seven information rows of a member's record: phone, ID number, province,
// registration day, then the titles of the card, credit and level rows.
QStringList recordRows(const QVariantMap &record);

// The status posts of a posts reply; nothing when the host did not answer 1.
std::optional<QVariantList> postsOfReply(const QVariant &reply);

// An information row: its icon and text; a row that opens a page is black with an arrow.
void fillInfoCell(PersonalInformationCell *cell, const QString &icon, const QString &detail, bool opens);

// The avatar's sheet on page: titles in order, then "取消"; chosen gets the
// index of the title while the page lives.
void presentAvatarSheet(ui::ViewController *page, const QStringList &titles, std::function<void(int)> chosen);

// Lays the first chosen picture over the page's window for confirmation,
// replacing the one shown before; nothing when no picture came.
void showAvatarPreview(ui::ViewController *page, ShowShowShowDelegate *delegate, const QVariantList &images,
                       QPointer<ShowShowShow> &preview);

// The host's refusals of a new avatar (-11 not the ID card's face, -15 no
// face): alerts the member and says true; false for any other result.
bool alertAvatarRefusal(qint64 result);

}  // namespace ProfilePageKit
