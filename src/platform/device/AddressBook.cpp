/*
 * Decides whether the app may read the address book and turns the vCard file behind it into
 * persons. The status comes from a simulated value if one is set, else from the preferences.
 * requestAccess prompts while it is undetermined, stores the answer and reports it from a pool
 * thread. people() checks the status, reads the whole file and hands the text to parseVCards,
 * which checks no access itself. The simulated value is shared by the whole process until
 * useStoredStatus drops it.
 */
#include "AddressBook.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QThreadPool>
#include <optional>

#include "AlertController.h"
#include "Preferences.h"

namespace {
const QString kAccessKey = QStringLiteral("addressBookAccess");
std::optional<AddressBook::AuthorizationStatus> gSimulated;

// The phone answers on a queue of its own: so does this one.
void answerOffMain(const AddressBook::AccessCompletion &completion, bool granted) {
  // An empty completion is allowed; an answer given in the prompt is stored all the same.
  if (!completion) return;
  QThreadPool::globalInstance()->start([completion, granted] { completion(granted); });
}

QString unescapeVCard(QString s) {
  s.replace(QStringLiteral("\\n"), QStringLiteral(" "));
  s.replace(QStringLiteral("\\N"), QStringLiteral(" "));
  s.replace(QStringLiteral("\\,"), QStringLiteral(","));
  s.replace(QStringLiteral("\\;"), QStringLiteral(";"));
  s.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
  return s;
}

// Splits on ";" that are not escaped.
QStringList splitFields(const QString &value) {
  QStringList out;
  QString cur;
  for (qsizetype i = 0; i < value.size(); ++i) {
    const QChar c = value[i];
    // An escaped character is copied together with its backslash, so its ";" does not split and
    // unescapeVCard still finds the pair: "Li\;A;Bo" gives "Li;A" and "Bo". A lone backslash at
    // the very end is kept as text.
    if (c == QLatin1Char('\\') && i + 1 < value.size()) {
      cur += c;
      cur += value[++i];
    } else if (c == QLatin1Char(';')) {
      out << unescapeVCard(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  out << unescapeVCard(cur);
  return out;
}
}  // namespace

AddressBook::AuthorizationStatus AddressBook::authorizationStatus() {
  if (gSimulated) return *gSimulated;
  const QString stored = Preferences::standard().stringForKey(kAccessKey);
  if (stored == QLatin1String("authorized")) return AuthorizationStatus::Authorized;
  if (stored == QLatin1String("denied")) return AuthorizationStatus::Denied;
  return AuthorizationStatus::NotDetermined;
}

void AddressBook::store(AuthorizationStatus status) {
  // While simulated, the prompt's answer changes the simulated value and leaves the preferences
  // untouched.
  if (gSimulated) {
    gSimulated = status;
    return;
  }
  Preferences::standard().setObject(kAccessKey, status == AuthorizationStatus::Authorized ? QStringLiteral("authorized")
                                                                                          : QStringLiteral("denied"));
}

QString AddressBook::promptText() { return QStringLiteral("“Tessaly”想访问您的通讯录"); }

void AddressBook::requestAccess(ui::ViewController *presenter, AccessCompletion completion) {
  const AuthorizationStatus status = authorizationStatus();
  // Without a presenter nobody can be asked: the completion gets false and nothing is stored, so a
  // later call can still prompt.
  if (status != AuthorizationStatus::NotDetermined || !presenter) {
    answerOffMain(completion, status == AuthorizationStatus::Authorized);
    return;
  }
  auto *alert = new ui::AlertController(promptText(), QStringLiteral("用于匹配您通讯录中的好友"));
  alert->addAction(ui::AlertAction(QStringLiteral("不允许"), ui::AlertAction::Style::Cancel, [completion] {
    // Stored before the answer is queued, so a completion that reads the status finds the new one.
    store(AuthorizationStatus::Denied);
    answerOffMain(completion, false);
  }));
  alert->addAction(ui::AlertAction(QStringLiteral("好"), ui::AlertAction::Style::Default, [completion] {
    store(AuthorizationStatus::Authorized);
    answerOffMain(completion, true);
  }));
  presenter->presentViewController(alert, true);
}

QString AddressBook::bookPath() { return QDir(Preferences::dataDirectory()).filePath(QStringLiteral("contacts.vcf")); }

QList<AddressBook::Person> AddressBook::people() {
  if (authorizationStatus() != AuthorizationStatus::Authorized) return {};
  QFile f(bookPath());
  if (!f.open(QIODevice::ReadOnly)) return {};
  return parseVCards(QString::fromUtf8(f.readAll()));
}

QList<AddressBook::Person> AddressBook::parseVCards(const QString &text) {
  // Unfold first: a line starting with a blank or a tab continues the last.
  QStringList lines;
  for (QString line : text.split(QLatin1Char('\n'))) {
    // The carriage return goes before joining, else it would end up inside the value: "TEL:12" and
    // " 34" make "TEL:1234".
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    if ((line.startsWith(QLatin1Char(' ')) || line.startsWith(QLatin1Char('\t'))) && !lines.isEmpty())
      lines.last() += line.mid(1);
    else
      lines << line;
  }
  QList<Person> out;
  std::optional<Person> card;
  QString formattedName;  // "FN": the name a card without "N" parts still has
  for (const QString &line : lines) {
    const qsizetype colon = line.indexOf(QLatin1Char(':'));
    if (colon < 0) continue;
    // "item1.TEL;TYPE=CELL" -> "TEL"
    QString name = line.left(colon).section(QLatin1Char(';'), 0, 0).toUpper();
    name = name.section(QLatin1Char('.'), -1);
    const QString value = line.mid(colon + 1);
    if (name == QLatin1String("BEGIN") && value.trimmed().compare(QLatin1String("VCARD"), Qt::CaseInsensitive) == 0) {
      // A BEGIN inside an open card drops the unfinished one; a card whose END is missing is not
      // returned either.
      card = Person{};
      formattedName.clear();
    } else if (!card) {
      continue;
    } else if (name == QLatin1String("END")) {
      // FN can stand before or after N, so the fallback waits for END: "FN:Ann" with an empty N
      // gives the given name "Ann".
      if (card->familyName.trimmed().isEmpty() && card->givenName.trimmed().isEmpty())
        card->givenName = formattedName;
      out << *card;
      card.reset();
    } else if (name == QLatin1String("FN")) {
      formattedName = unescapeVCard(value).trimmed();
    } else if (name == QLatin1String("N")) {
      const QStringList fields = splitFields(value);
      // value() gives an empty string past the end, so "N:Li" leaves the given name empty.
      card->familyName = fields.value(0);
      card->givenName = fields.value(1);
    } else if (name == QLatin1String("TEL")) {
      QString number = unescapeVCard(value);
      // A vCard 4.0 number can be a URI: "tel:+123" is kept as "+123".
      if (number.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive)) number = number.mid(4);
      card->phones << number;
    }
  }
  return out;
}

void AddressBook::simulateStatus(AuthorizationStatus status) { gSimulated = status; }

void AddressBook::useStoredStatus() { gSimulated.reset(); }
