#pragma once
// Access list of backend objects: who may read and write them.
class BackendAcl {
 public:
  bool publicRead() const { return publicRead_; }
  void setPublicRead(bool v) { publicRead_ = v; }
  bool publicWrite() const { return publicWrite_; }
  void setPublicWrite(bool v) { publicWrite_ = v; }
  bool currentUserAccess() const { return currentUserAccess_; }
  void setCurrentUserAccess(bool v) { currentUserAccess_ = v; }

  // The list given to every object created from now on; with
  // currentUserAccess the creator also gets read and write access.
  static void setDefaultAcl(const BackendAcl &acl, bool withAccessForCurrentUser);
  static BackendAcl defaultAcl();

  bool operator==(const BackendAcl &o) const = default;

 private:
  bool publicRead_ = false;
  bool publicWrite_ = false;
  bool currentUserAccess_ = false;
};
