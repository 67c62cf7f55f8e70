// The circle, pinyin and letter readers of outside texts: a circle's "Tags"
// text, the initials keys names are sorted and searched by, and a letter's
// record with its coded body. None reads out of range; each keeps its word:
// an unreadable "Tags" shows no counts, a key has one letter per unit of the
// name, the sort is a permutation, and a body coded with any coding string
// and start reads back as it was.
#include "FuzzInput.h"
#include "CircleTagsString.h"
#include "HanziInitials.h"
#include "LetterContentCoding.h"
#include "LetterRecord.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzInput in(data, size);
  const int start = in.byte() % LetterContentCoding::kStarts;
  QString coding;
  for (int i = 0; i < LetterContentCoding::kCodingLength; ++i) coding += QChar(u'A' + in.byte() % 26);
  const QList<QByteArray> parts = in.pieces(6);
  const QString tags = QString::fromUtf8(parts[0]);
  const QString name = QString::fromUtf8(parts[1]);
  const QString id = QString::fromUtf8(parts[2]);
  const QString search = QString::fromUtf8(parts[3]);
  const QString letter = QString::fromUtf8(parts[4]);

  // The circle's "Tags".
  const CircleTagsString::Header header = CircleTagsString::header(tags);
  FUZZ_CHECK(header.valid || (CircleTagsString::memberText(tags).isEmpty() && CircleTagsString::postText(tags).isEmpty() &&
                              CircleTagsString::avatarUrl(tags).isEmpty()));
  const QStringList managers = CircleTagsString::managers(tags);
  CircleTagsString::groupId(tags);
  for (const QString &m : managers) CircleTagsString::isManager(tags, m);
  CircleTagsString::isManager(tags, id);

  // Initials keys and the search over them.
  for (const QChar c : name) {
    const char letterOf = hanziInitialLetter(c.unicode());
    FUZZ_CHECK(letterOf == '#' || letterOf == '\0' || (letterOf >= 'a' && letterOf <= 'z'));
    hanziSurnameLetter(c.unicode());
  }
  const QString key = InitialsKey::make(name, id);
  const QString plain = InitialsKey::plain(name, id);
  FUZZ_CHECK(key.size() == name.size() + 1 + id.size() && plain.size() == key.size());
  FUZZ_CHECK(key.mid(name.size()) == QLatin1Char(',') + id);
  const QString initials = InitialsKey::searchInitials(search);
  FUZZ_CHECK(initials.size() <= search.size());
  FUZZ_CHECK(!InitialsKey::matches(key, QString()));
  if (!initials.isEmpty()) FUZZ_CHECK(InitialsKey::matches(initials + key, initials));
  QStringList keys{key, plain, InitialsKey::make(search, id), InitialsKey::make(tags, name)};
  QList<int> order = InitialsKey::order(keys);
  FUZZ_CHECK(order.size() == keys.size());
  for (int i = 1; i < order.size(); ++i) FUZZ_CHECK(keys.at(order.at(i - 1)) <= keys.at(order.at(i)));
  std::sort(order.begin(), order.end());
  for (int i = 0; i < order.size(); ++i) FUZZ_CHECK(order.at(i) == i);

  // A letter: any record as read, and a body coded and read back.
  const QVariantMap record = QJsonDocument::fromJson(parts[5]).object().toVariantMap();
  LetterContentCoding::decodedContent(record);
  LetterRecord::completed(record);
  LetterRecord::typeName(record.value(QStringLiteral("tType")));
  LetterRecord::selectedRowForTypeName(letter);
  const QVariantMap coded =
      LetterContentCoding::codingWithPara(QVariantMap{{QStringLiteral("content"), letter}}, coding, start);
  FUZZ_CHECK(LetterContentCoding::decodedContent(coded) == letter);
  return 0;
}
