#pragma once
// The preferences store: property-list values by key, written through to
// SQLite in the app's data folder at every change, so a kill loses nothing.
// Main thread only, like the screens that use it.
#include <QString>
#include <QVariant>
#include <memory>

class Preferences {
 public:
  static Preferences &standard();
  // Points the store at another folder (tests, a second app instance).
  // Reopens the store from that folder's file.
  static void setDataDirectory(const QString &dir);
  static QString dataDirectory();

  QVariant objectForKey(const QString &key) const;  // invalid when absent
  QString stringForKey(const QString &key) const;   // "" unless a text is stored
  qint64 integerForKey(const QString &key) const;
  bool boolForKey(const QString &key) const;
  QVariantMap dictionaryForKey(const QString &key) const;  // empty unless a map

  void setObject(const QString &key, const QVariant &value);  // invalid removes
  void setString(const QString &key, const QString &v) { setObject(key, v); }
  void setInteger(const QString &key, qint64 v) { setObject(key, v); }
  void setBool(const QString &key, bool v) { setObject(key, v); }
  void removeObject(const QString &key);
  bool contains(const QString &key) const;
  QStringList keys() const;
  void clear();

  // Values are already durable after each write; kept for callers that flush.
  bool synchronize();
  // Last storage error, empty when the store is healthy.
  QString lastError() const;

  ~Preferences();

 private:
  Preferences();
  struct Impl;
  std::unique_ptr<Impl> d;
};
