/*
 * Keeps profiles in a hash by account and answers nickname lookups from it, falling back to the
 * account itself. Signing in reads the stored object id and starts with an empty hash; signing out
 * removes that id and empties the hash again.
 */
#include "UserProfileManager.h"

#include "ImChatService.h"
#include "ImClient.h"
#include "Preferences.h"

UserProfileManager &UserProfileManager::sharedInstance() {
  static UserProfileManager manager;
  return manager;
}

UserProfileManager::UserProfileManager() {
  defaultACL_.setPublicRead(true);
  defaultACL_.setPublicWrite(false);
  defaultACL_.setCurrentUserAccess(true);
}

QString UserProfileManager::objectIdKey(const QString &username) { return kProfileClassName + username; }

QString UserProfileManager::getNickNameWithUsername(const QString &username) const {
  const auto it = users_.constFind(username);
  return it != users_.constEnd() && !it->nickname.isEmpty() ? it->nickname : username;
}

const UserProfileEntity *UserProfileManager::getUserProfileByUsername(const QString &username) const {
  const auto it = users_.constFind(username);
  // Points into the hash, so it holds only until the next cacheProfile, initBackendProfiles or
  // clearBackendProfiles.
  return it == users_.constEnd() ? nullptr : &*it;
}

void UserProfileManager::initBackendProfiles() {
  const QString account = ImClient::shared().chatService().currentLogin().value(QStringLiteral("username")).toString();
  // The key is built from the account just read, because curusername_ still names the previous one
  // here.
  objectId_ = Preferences::standard().stringForKey(objectIdKey(account));
  curusername_ = account;
  // The profiles pinned under the account would come from the backend's
  // local store, which keeps no objects here.
  users_.clear();
}

void UserProfileManager::clearBackendProfiles() {
  objectId_.clear();
  // Without an account there is no key of its own to remove.
  if (!curusername_.isEmpty()) Preferences::standard().removeObject(objectIdKey(curusername_));
  // Emptied only now, since the preferences key above is built from it.
  curusername_.clear();
  users_.clear();
}

void UserProfileManager::cacheProfile(const UserProfileEntity &profile) {
  if (profile.username.isEmpty()) return;
  users_.insert(profile.username, profile);
}
