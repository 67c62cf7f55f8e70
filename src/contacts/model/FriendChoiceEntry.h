#pragma once
// One candidate of the friend chooser, built from a member summary of the
// roster request (modes 0 to 3), and the ordering of the offer into sections.
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

class FriendChoiceEntry {
 public:
  // {image, name, cruID, isOver, isSelected 0, yl4, yl6}; a null or missing
  // name or avatar path reads as "".
  static QVariantMap fromSummary(const QVariantMap &summary);

  struct Sections {
    QStringList keys;        // section letters, in order
    QList<QVariantList> rows;  // entries of each section, with "pinYin" set
  };
  // Entries in InitialsKey order of their name under nameKey and "cruID",
  // then stably by the section text ("pinYin"); each goes into the section
  // of its own upper-cased first letter, an empty name into "#". Sections
  // follow the order their first entry comes in.
  static Sections section(const QVariantList &entries, const QString &nameKey);

  // The sex sign of a record's sex value: "nan" for 1, "nv" for 0, none ("")
  // for any other or none.
  static QString sexIcon(const QVariant &sex);
};
