#pragma once
// The two card rows of a dating profile: basic data (third row) and mate
// preferences (last row). Each builds its DataCardView once, from the first
// profile it is given, and passes the card's edit tap to its own delegate.
#include <QPointer>
#include <QVariantMap>

#include "DataCardView.h"
#include "TableViewCell.h"

class DatingDetailThirdTableViewCellDelegate {
 public:
  virtual ~DatingDetailThirdTableViewCellDelegate() = default;
  virtual void datingDetailThirdTableViewCellEditAction() {}
  virtual bool respondsToDatingDetailThirdTableViewCellEditAction() const { return true; }
};

class DatingDetailLastTableViewCellDelegate {
 public:
  virtual ~DatingDetailLastTableViewCellDelegate() = default;
  virtual void datingDetailLastTableViewCellEditAction() {}
  virtual bool respondsToDatingDetailLastTableViewCellEditAction() const { return true; }
};

// What both card rows share: the flag, the record and the card built once.
class DatingDetailCardCellBase : public ui::TableViewCell, public DataCardViewDelegate {
  Q_OBJECT
 public:
  bool edit() const { return edit_; }
  QVariantMap data() const { return data_; }
  // The first present profile builds the card; later ones change nothing.
  void setData(const QVariantMap &data);
  DataCardView *card() const { return card_; }

 protected:
  DatingDetailCardCellBase(const QString &reuseIdentifier, bool edit, int cardType);
  void layoutSubviews() override;

 private:
  bool edit_;
  int cardType_;
  bool hasData_ = false;
  QVariantMap data_;
  DataCardView *card_ = nullptr;
};

class DatingDetailThirdTableViewCell : public DatingDetailCardCellBase {
  Q_OBJECT
 public:
  static const QString kIdentifier;  // "DatingDetailThirdTableViewCellIdentifier"
  DatingDetailThirdTableViewCell(const QString &reuseIdentifier, bool edit);
  static DatingDetailThirdTableViewCell *initWithStyle(CellStyle style, const QString &reuseIdentifier, bool edit);

  DatingDetailThirdTableViewCellDelegate *delegate() const { return delegate_; }
  void setDelegate(DatingDetailThirdTableViewCellDelegate *delegate) { delegate_ = delegate; }
  void editButtonAction() override;

 private:
  DatingDetailThirdTableViewCellDelegate *delegate_ = nullptr;
};

class DatingDetailLastTableViewCell : public DatingDetailCardCellBase {
  Q_OBJECT
 public:
  static const QString kIdentifier;  // "DatingDetailLastTableViewCellIdentifier"
  DatingDetailLastTableViewCell(const QString &reuseIdentifier, bool edit);
  static DatingDetailLastTableViewCell *initWithStyle(CellStyle style, const QString &reuseIdentifier, bool edit);

  DatingDetailLastTableViewCellDelegate *delegate() const { return delegate_; }
  void setDelegate(DatingDetailLastTableViewCellDelegate *delegate) { delegate_ = delegate; }
  void editButtonAction() override;

 private:
  DatingDetailLastTableViewCellDelegate *delegate_ = nullptr;
};
