#pragma once
// The alphabetic index of a language (ICU's AlphabeticIndex): its section
// titles in order and the section a text belongs to.
#include <QString>
#include <QStringList>
#include <memory>

class IndexedCollation {
 public:
  // The collation of the app's current language.
  static std::shared_ptr<const IndexedCollation> currentCollation();
  // A language by its locale name ("zh_CN", "en").
  explicit IndexedCollation(const QString &localeName);
  ~IndexedCollation();

  QStringList sectionTitles() const { return titles_; }
  // The section of a text; -1 when the index could not be built.
  int sectionForObject(const QString &text) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  QStringList titles_;
};
