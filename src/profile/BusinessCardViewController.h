#pragma once
// "商务名片": a member's business card. Only its title and the member it was
// opened for live here; the card's web page arrives with its own work.
#include <QString>

#include "BaseRootViewController.h"

class BusinessCardViewController : public BaseRootViewController {
  Q_OBJECT
 public:
  // The logged-in member's own card: an empty member id.
  explicit BusinessCardViewController(QObject *parent = nullptr);
  // The card of the member with this id (the page keeps its own copy).
  static BusinessCardViewController *initWithCruID(const QString &cruID);

  void viewDidLoad() override;

  // Empty for the logged-in member's own card.
  QString cruID() const { return cruID_; }

 private:
  QString cruID_ = QStringLiteral("");
};
