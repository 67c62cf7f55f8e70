#pragma once
// The conversation list's search bar: the platform bar without its grey
// background picture, the field white and rounded, 8 points in from every edge.
#include "SearchBar.h"

class EMSearchBar : public ui::SearchBar {
  Q_OBJECT
 public:
  static constexpr int kFieldInset = 8;
  static constexpr int kFieldCornerRadius = 6;

  explicit EMSearchBar(const QRect &frame, QWidget *parent = nullptr);
  static EMSearchBar *initWithFrame(const QRect &frame, QWidget *parent = nullptr);

  // Titles the first button among the bar's direct children (its cancel button).
  void setCancelButtonTitle(const QString &title);
};
