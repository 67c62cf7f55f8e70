/*
 * Builds ICU's immutable alphabetic index for one locale in the constructor and answers from it
 * afterwards. The bucket labels are copied in order into titles_, so the number sectionForObject
 * returns is also the position of that section's title. When ICU reports a failure the index stays
 * null, the titles stay empty and lookups give -1.
 */
#include "IndexedCollation.h"

#include <QLocale>
#include <unicode/alphaindex.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

struct IndexedCollation::Impl {
  std::unique_ptr<icu::AlphabeticIndex::ImmutableIndex> index;
};

namespace {
// Both types hold UTF-16, so the units are copied unchanged; the length is passed because
// getBuffer() need not end in a zero.
QString collationText(const icu::UnicodeString &s) {
  return QString(reinterpret_cast<const QChar *>(s.getBuffer()), s.length());
}
}  // namespace

std::shared_ptr<const IndexedCollation> IndexedCollation::currentCollation() {
  return std::make_shared<IndexedCollation>(QLocale().name());
}

IndexedCollation::IndexedCollation(const QString &localeName) : impl_(std::make_unique<Impl>()) {
  UErrorCode status = U_ZERO_ERROR;
  icu::AlphabeticIndex builder(icu::Locale(localeName.toLatin1().constData()), status);
  if (U_FAILURE(status)) return;
  // Latin letters are listed for every language, as phone lists mix them.
  builder.addLabels(icu::Locale::getEnglish(), status);
  impl_->index.reset(builder.buildImmutableIndex(status));
  if (U_FAILURE(status) || !impl_->index) {
    impl_->index.reset();
    return;
  }
  for (int32_t i = 0; i < impl_->index->getBucketCount(); ++i)
    titles_ << collationText(impl_->index->getBucket(i)->getLabel());
}

IndexedCollation::~IndexedCollation() = default;

int IndexedCollation::sectionForObject(const QString &text) const {
  if (!impl_->index) return -1;
  UErrorCode status = U_ZERO_ERROR;
  const icu::UnicodeString s(reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()));
  const int32_t bucket = impl_->index->getBucketIndex(s, status);
  return U_FAILURE(status) ? -1 : bucket;
}
