#pragma once
// The pending requests to join the member's circles, for review: so far
// the page with its title and the requests it was opened with.
#include <QString>
#include <QVariant>

#include "BaseRootViewController.h"

// Told the requests still pending after a review.
class JudgeMessageDelegate {
 public:
  virtual ~JudgeMessageDelegate() = default;
  virtual void didJudgeMessageWithInfos(const QVariantList &infos) {}
};

class JudgeMessage : public BaseRootViewController {
  Q_OBJECT
 public:
  explicit JudgeMessage(QObject *parent = nullptr);
  static JudgeMessage *initWithData(const QVariantList &data);
  QVariantList data() const { return data_; }
  JudgeMessageDelegate *delegate() const { return delegate_; }
  void setDelegate(JudgeMessageDelegate *delegate) { delegate_ = delegate; }

  void viewDidLoad() override;
 private:
  QVariantList data_;
  JudgeMessageDelegate *delegate_ = nullptr;
};
