#pragma once
// The supply and demand records as the screens exchange them with the API
// host: a post stays the server's dictionary, read through these helpers;
// the home's query is the thirteen texts of "Get_SupplyDemand".
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

class SupplyDemandPost {
 public:
  // A value shown as text: "" for a missing or null value, never "(null)".
  static QString text(const QVariantMap &post, const QString &key);
  // "yl1" 1 is supply; any other value is demand.
  static bool isSupply(const QVariantMap &post);
  // True when the key is missing or JSON null.
  static bool isNullOrMissing(const QVariantMap &post, const QString &key);

 private:
  SupplyDemandPost() = delete;
};

class SupplyDemandQuery {
 public:
  static const QString kHomePath;      // "/api/ViewData/Get_SupplyDemand"
  static const QString kLoadingText;   // "请稍后..."
  // The thirteen keys every use sends.
  static const QStringList &keys();
  // The home's query as the screen loads: all posts, map, no time or
  // distance limit, no keyword, page "1", position 0 and 0.
  static QVariantMap homeQuery(const QString &cruid);
  // "%lf,%lf": longitude first, then latitude.
  static QString positionText(double longitude, double latitude);

  struct Reply {
    bool ok = false;      // "Result" is 1
    QVariantList posts;   // the records of "Data" (maps only)
    qint64 tag = 0;       // "Tag"
  };
  static Reply readReply(const QVariant &reply);

 private:
  SupplyDemandQuery() = delete;
};
