#pragma once
// Members of the stand-in API host: loaded once from fixtures/members.json
// into the "members" document, passwords kept only as salted hashes, each
// with a messaging account named by its cruID.
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

class StandinStore;
class ImAccountBook;

class SeedData {
 public:
  // Login state a member's login answers with before the password counts.
  enum class Status { Active, Unactivated, Incomplete, Unverified };

  struct Member {
    QString phone;
    QJsonObject passwordHash;
    Status status = Status::Active;
    QJsonObject record;  // the member's record as the login reply sends it
  };

  // A messaging group of fixtures/groups.json with the accounts (cruIDs) in it.
  struct Group {
    QString groupId;
    QString title;
    QStringList members;
    QString owner{};  // empty: the first member
    bool isPublic = false;
  };

  // The folder of members.json: $STANDIN_FIXTURES, else the source folder's fixtures/.
  static QString fixtureDir();
  // The source folder's fixtures/, whatever $STANDIN_FIXTURES says.
  static QString sourceFixtureDir();
  // Fills an empty members document from the fixture file and makes sure every
  // member has a messaging account. Answers how many members were added; -1
  // when the file cannot be read.
  static int seed(StandinStore &store, ImAccountBook &accounts, const QString &fixtureFile);
  static int seed(StandinStore &store, ImAccountBook &accounts);

  // Any thread. False when no member has this phone.
  static bool findByPhone(const StandinStore &store, const QString &phone, Member *out);
  static Status statusFromText(const QString &text);

  // The groups of a groups fixture; entries without an id are left out, and a
  // missing or unreadable file gives none (the host then lists no groups).
  static QList<Group> loadGroups(const QString &fixtureFile);
  static QList<Group> loadGroups();
};
