/*
 * Turns member summaries into chooser entries and groups such entries under section letters.
 * section works in three passes: order by initials key, a stable sort by section text, then
 * distribution by first letter. The key order therefore decides only between entries of equal
 * section text.
 */
#include "FriendChoiceEntry.h"

#include <algorithm>

#include "FriendSummary.h"
#include "HanziInitials.h"
#include "Value.h"

namespace {
QString choiceEntryText(const QVariant &v) { return !v.isValid() || Value::isNull(v) ? QString() : Value::str(v); }
}  // namespace

QVariantMap FriendChoiceEntry::fromSummary(const QVariantMap &summary) {
  return {{QStringLiteral("image"), choiceEntryText(summary.value(QStringLiteral("yl2")))},
          {QStringLiteral("name"), choiceEntryText(summary.value(QStringLiteral("yl3")))},
          {QStringLiteral("cruID"), FriendSummary::cruID(summary)},
          {QStringLiteral("isOver"), summary.value(QStringLiteral("isOver"))},
          {QStringLiteral("isSelected"), 0},
          {QStringLiteral("yl4"), summary.value(QStringLiteral("yl4"))},
          {QStringLiteral("yl6"), summary.value(QStringLiteral("yl6"))}};
}

FriendChoiceEntry::Sections FriendChoiceEntry::section(const QVariantList &entries, const QString &nameKey) {
  QStringList keys;
  for (const QVariant &v : entries) {
    const QVariantMap e = v.toMap();
    keys << InitialsKey::make(choiceEntryText(e.value(nameKey)), Value::text(e.value(QStringLiteral("cruID"))));
  }
  QList<QVariantMap> ordered;
  for (int i : InitialsKey::order(keys)) {
    QVariantMap e = entries[i].toMap();
    e.insert(QStringLiteral("pinYin"), ChineseString::pinYinOf(choiceEntryText(e.value(nameKey))));
    ordered << e;
  }
  std::stable_sort(ordered.begin(), ordered.end(), [](const QVariantMap &a, const QVariantMap &b) {
    return a.value(QStringLiteral("pinYin")).toString() < b.value(QStringLiteral("pinYin")).toString();
  });
  Sections out;
  for (const QVariantMap &e : ordered) {
    const QString pinYin = e.value(QStringLiteral("pinYin")).toString();
    const QString letter = pinYin.isEmpty() ? QStringLiteral("#") : pinYin.left(1).toUpper();
    // The letter is looked up among all sections, not just the last, because the sort is by code
    // unit: "BX", "ZS", "bob" come in that order, and "bob" must still join the section B opened
    // by "BX". Without a "BX", B would follow Z.
    qsizetype at = out.keys.indexOf(letter);
    if (at < 0) {
      out.keys << letter;
      out.rows << QVariantList();
      at = out.keys.size() - 1;
    }
    out.rows[at] << e;
  }
  return out;
}

QString FriendChoiceEntry::sexIcon(const QVariant &sex) {
  if (!sex.isValid() || Value::isNull(sex) || Value::text(sex).trimmed().isEmpty()) return QString();
  bool ok = false;
  const int v = Value::text(sex).trimmed().toInt(&ok);
  // toInt also gives 0 for text it can't parse; without this test such text would get the sign for
  // 0.
  if (!ok) return QString();
  return v == 1 ? QStringLiteral("nan") : v == 0 ? QStringLiteral("nv") : QString();
}
