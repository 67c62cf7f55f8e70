/*
 * Restyles the platform search bar once, at construction, by walking over the children the base
 * constructor made and picking them out by object name.
 */
#include "EMSearchBar.h"

#include <QAbstractButton>
#include <QLineEdit>

EMSearchBar::EMSearchBar(const QRect &frame, QWidget *parent) : ui::SearchBar(frame, parent) {
  // findChildren returns a separate list, so deleting a child doesn't disturb the loop.
  for (QWidget *child : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
    if (child->objectName() == QLatin1String(kBackgroundName)) {
      delete child;
    } else if (auto *field = qobject_cast<QLineEdit *>(child);
               field && field->objectName() == QLatin1String(kTextFieldName)) {
      field->setFrame(false);
      // The name selector limits the style to this field.
      field->setStyleSheet(QStringLiteral("QLineEdit#%1 { background: white; border: none; border-radius: %2px; }")
                               .arg(QLatin1String(kTextFieldName))
                               .arg(kFieldCornerRadius));
    }
  }
  setSearchFieldInsets(QMargins(kFieldInset, kFieldInset, kFieldInset, kFieldInset));
}

EMSearchBar *EMSearchBar::initWithFrame(const QRect &frame, QWidget *parent) { return new EMSearchBar(frame, parent); }

void EMSearchBar::setCancelButtonTitle(const QString &title) {
  // Without a button among the direct children the title is dropped.
  for (QObject *child : children()) {
    if (auto *button = qobject_cast<QAbstractButton *>(child)) {
      button->setText(title);
      return;
    }
  }
}
