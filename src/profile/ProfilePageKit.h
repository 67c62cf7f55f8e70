#pragma once
// What the member pages of this folder share: the record's information rows
// and the posts of a reply.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

class PersonalInformationCell;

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

}  // namespace ProfilePageKit
