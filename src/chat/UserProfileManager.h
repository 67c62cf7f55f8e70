#pragma once
// Nicknames and avatars of messaging accounts as the backend service keeps
// them, cached by account. The backend service here keeps no objects, so the
// cache is filled by nothing and a lookup answers the account itself.
#include <QHash>
#include <QString>

#include "BackendAcl.h"

struct UserProfileEntity {
  QString objectId;
  QString username;
  QString nickname;
  QString imageUrl;
};

class UserProfileManager {
 public:
  static UserProfileManager &sharedInstance();

  // The backend class of member profiles; also the prefix of the preferences
  // key that keeps the own profile object's id.
  static inline const QString kProfileClassName = QStringLiteral("MemberProfile");

  // The cached nickname when it is not empty, else the account unchanged.
  QString getNickNameWithUsername(const QString &username) const;
  // The cached entity under exactly this account, or null.
  const UserProfileEntity *getUserProfileByUsername(const QString &username) const;

  // Takes the signed-in account's stored object id and reloads the cache.
  void initBackendProfiles();
  // Forgets the object id, its preferences key and the account; empties the cache.
  void clearBackendProfiles();

  // What a backend load stores (entities without an account are skipped).
  void cacheProfile(const UserProfileEntity &profile);

  const QHash<QString, UserProfileEntity> &users() const { return users_; }
  QString objectId() const { return objectId_; }
  QString currentUsername() const { return curusername_; }
  // Given to the member's own profile object: anyone may read it, only its
  // owner may change it.
  const BackendAcl &defaultACL() const { return defaultACL_; }

  // "MemberProfile" followed by the account.
  static QString objectIdKey(const QString &username);

 private:
  UserProfileManager();
  QHash<QString, UserProfileEntity> users_;
  QString objectId_;
  BackendAcl defaultACL_;
  QString curusername_;
};
