#pragma once
// Adding a friend by phone or ID-card number. First form: the page with its
// title; the search and the request with a greeting come with its own work.
#include "BaseRootViewController.h"

class AddPersonViewController : public BaseRootViewController {
  Q_OBJECT
 public:
  explicit AddPersonViewController(QObject *parent = nullptr);
};
