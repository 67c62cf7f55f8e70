/*
 * Cuts the tags text into its fields on each call and keeps nothing between calls. isManager works
 * from the list that managers builds, while the count texts and the avatar address go through
 * header, whose valid flag decides between a value and an empty result.
 */
#include "CircleTagsString.h"

#include "HostConfig.h"

QStringList CircleTagsString::managers(const QString &tags) {
  QStringList out;
  for (const QString &part : tags.split(QLatin1Char(','))) {
    out << part;
    if (part.contains(QLatin1Char('#'))) break;
  }
  return out;
}

bool CircleTagsString::isManager(const QString &tags, const QString &memberId) {
  // Without a "#" managers returns every element, so such a text must name no manager here. An
  // empty id would otherwise match the empty element that "#12,3,a.png,g1" starts with.
  if (memberId.isEmpty() || !tags.contains(QLatin1Char('#'))) return false;
  for (QString part : managers(tags)) {
    const qsizetype hash = part.indexOf(QLatin1Char('#'));
    // For "7,9#120,45,a.png,g1" the list is "7" and "9#120"; the cut leaves "9", so the member
    // count is not compared.
    if (hash >= 0) part.truncate(hash);
    if (part == memberId) return true;
  }
  return false;
}

QString CircleTagsString::groupId(const QString &tags) {
  return tags.isEmpty() ? QString() : tags.split(QLatin1Char(',')).last();
}

CircleTagsString::Header CircleTagsString::header(const QString &tags) {
  Header h;
  const QStringList halves = tags.split(QLatin1Char('#'));
  if (halves.size() < 2) return h;
  const QStringList parts = halves.at(1).split(QLatin1Char(','));
  if (parts.size() < 3) return h;
  h.valid = true;
  h.memberCount = parts.at(0);
  h.postCount = parts.at(1);
  h.avatarPath = parts.at(2);
  return h;
}

QString CircleTagsString::memberText(const QString &tags) {
  const Header h = header(tags);
  return h.valid ? QStringLiteral("成员 %1").arg(h.memberCount) : QString();
}

QString CircleTagsString::postText(const QString &tags) {
  const Header h = header(tags);
  return h.valid ? QStringLiteral("贴数 %1").arg(h.postCount) : QString();
}

QUrl CircleTagsString::avatarUrl(const QString &tags) {
  const Header h = header(tags);
  if (!h.valid || h.avatarPath.isEmpty()) return {};
  return QUrl(HostConfig::apiHost() + h.avatarPath);
}
