#pragma once
// What the callout of a post on the supply and demand map asks its host to
// do with the post it shows.
#include <QList>
#include <QUrl>
#include <QVariantMap>

class SupplyAndNeedPaoPaoViewDelegate {
 public:
  virtual ~SupplyAndNeedPaoPaoViewDelegate() = default;
  virtual void showDetailWithData(const QVariantMap &post) {}
  virtual void connectWithSomeBodyData(const QVariantMap &post) {}
  virtual void didClickCallButtonWithData(const QVariantMap &post) {}
  virtual void imgButtonPressedWithData(const QVariantMap &post) {}
  virtual void showImgWithURLArray(const QList<QUrl> &urls, int index) {}
  virtual void JBButtonPressed(const QVariantMap &post) {}
  virtual void AddressButtonPressed(const QVariantMap &post) {}
};
