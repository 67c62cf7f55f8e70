#pragma once
// The address book the 通讯录 page reads (the vCard file of the data folder)
// written for a test, and that page's rows as a member reads them. Header only.
#include <QFile>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include "AddressBook.h"
#include "ContactCell.h"
#include "MyContactListViewController.h"
#include "TableView.h"

namespace addressbook {

inline void writeAddressBook(const QList<QPair<QString, QString>> &people) {
  QByteArray text;
  for (const auto &[name, phone] : people)
    text += "BEGIN:VCARD\nVERSION:3.0\nN:" + name.toUtf8() + ";;;;\nTEL:" + phone.toUtf8() + "\nEND:VCARD\n";
  QFile f(AddressBook::bookPath());
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(text);
}

inline ContactCell *contactCellAt(MyContactListViewController *page, int section, int row) {
  return static_cast<ContactCell *>(page->contactTable()->cellForRowAtIndexPath(ui::IndexPath{section, row}));
}

// "name:button" of every row, section by section.
inline QStringList contactRows(MyContactListViewController *page) {
  QStringList out;
  for (int s = 0; s < page->contactTable()->numberOfSections(); ++s)
    for (int r = 0; r < page->contactTable()->numberOfRowsInSection(s); ++r) {
      page->contactTable()->scrollToRowAtIndexPath(ui::IndexPath{s, r}, ui::TableView::ScrollPosition::Middle);
      ContactCell *cell = contactCellAt(page, s, r);
      out << (cell ? cell->nameLabel()->text() + ":" + cell->actionBtn()->text() : QStringLiteral("?"));
    }
  return out;
}

inline ContactCell *contactCellNamed(MyContactListViewController *page, const QString &name) {
  for (int s = 0; s < page->contactTable()->numberOfSections(); ++s)
    for (int r = 0; r < page->contactTable()->numberOfRowsInSection(s); ++r) {
      page->contactTable()->scrollToRowAtIndexPath(ui::IndexPath{s, r}, ui::TableView::ScrollPosition::Middle);
      ContactCell *cell = contactCellAt(page, s, r);
      if (cell && cell->nameLabel()->text() == name) return cell;
    }
  return nullptr;
}

}  // namespace addressbook
