#pragma once
// The review page ("审核信息"): the pending requests to join the member's
// circles, each allowed, rejected or ignored. A decision goes to the server,
// tells the applicant by an invisible command message and, when allowed,
// adds the applicant to the circle's chat group. The list only shrinks.
#include <QList>
#include <QString>
#include <QVariant>

#include "BaseRootViewController.h"
#include "TableView.h"

class ImChatService;

// Told the requests still pending after a review.
class JudgeMessageDelegate {
 public:
  virtual ~JudgeMessageDelegate() = default;
  virtual void didJudgeMessageWithInfos(const QVariantList &infos) {}
};

class JudgeMessage : public BaseRootViewController, public ui::TableViewDataSource, public ui::TableViewDelegate {
  Q_OBJECT
 public:
  static const QString kCellId;  // "678"

  explicit JudgeMessage(QObject *parent = nullptr);
  static JudgeMessage *initWithData(const QVariantList &data);
  QVariantList data() const { return data_; }
  JudgeMessageDelegate *delegate() const { return delegate_; }
  void setDelegate(JudgeMessageDelegate *delegate) { delegate_ = delegate; }
  ui::TableView *tableView() const { return tableView_; }

  void viewDidLoad() override;

  // Adds the approved applicant of the request to the circle's chat group.
  void requestAddFriendsToGroupWithGroupId(const QString &groupId, const QString &applicant);

  int numberOfRowsInSection(ui::TableView *tableView, int section) override;
  ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  void didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;

 protected:
  void viewDidLayoutSubviews() override;

 private:
  ImChatService &chat() const;
  void decide(quint64 key, bool approve);
  void handleDecision(quint64 key, const QVariantMap &request, bool approve, const QVariant &reply);
  void sendOutcome(const QVariantMap &request, bool approve);
  void removeRequest(quint64 key);

  QVariantList data_;
  // One key a request, beside data_: a reply finds its own request by it
  // wherever the row stands by then, or learns that it is gone.
  QList<quint64> keys_;
  quint64 nextKey_ = 1;
  JudgeMessageDelegate *delegate_ = nullptr;
  ui::TableView *tableView_ = nullptr;
};
