#pragma once
// The letter reader ("信件详情"). For now it holds what its openers hand
// it: the letter, the parameters of a send, the write date, the mode, the
// id and the recipient.
#include <QDateTime>
#include <QVariantMap>
#include <functional>

#include "BaseRootViewController.h"

class LettersShowDetailViewController : public BaseRootViewController {
  Q_OBJECT
 public:
  explicit LettersShowDetailViewController(QObject *parent = nullptr);

  // 0 a letter of the sent list or the drafts, 1 the editor's preview of a
  // new letter, 2 a letter of the inbox.
  int type() const { return type_; }
  void setType(int type) { type_ = type; }
  QVariantMap data() const { return data_; }
  void setData(const QVariantMap &data) { data_ = data; }
  QVariantMap para() const { return para_; }
  void setPara(const QVariantMap &para) { para_ = para; }
  QDateTime writeDate() const { return writeDate_; }
  void setWriteDate(const QDateTime &date) { writeDate_ = date; }
  QString letterId() const { return letterId_; }
  void setLetterId(const QString &id) { letterId_ = id; }
  QString receverName() const { return receverName_; }
  void setReceverName(const QString &name) { receverName_ = name; }
  QString receverTel() const { return receverTel_; }
  void setReceverTel(const QString &tel) { receverTel_ = tel; }
  bool edited() const { return edited_; }
  void setEdited(bool edited) { edited_ = edited; }
  std::function<void(bool)> isNeedReloadDataBlock() const { return isNeedReloadDataBlock_; }
  void setIsNeedReloadDataBlock(std::function<void(bool)> block) { isNeedReloadDataBlock_ = std::move(block); }

  void viewDidLoad() override;

 private:
  int type_ = 0;
  QVariantMap data_, para_;
  QDateTime writeDate_;
  QString letterId_, receverName_, receverTel_;
  bool edited_ = false;
  std::function<void(bool)> isNeedReloadDataBlock_;
};
