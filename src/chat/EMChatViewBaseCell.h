/*
 * Declares the cells a chat table creates, fills and measures. The table side asks the static
 * functions for a row's identifier and height before a cell exists, constructs a cell with a model
 * if none can be reused, and then calls setMessageModel for each row shown. The base class holds
 * the avatar, name and bubble pointers, and the message cell adds the send state and receives the
 * bubble's delete requests. Those requests go on to a delegate, while avatar and retry taps go out
 * under the router event names below.
 */
#pragma once
// The rows of the message table: message cells with the avatar on the
// sender's side, the name in groups, the bubble and the send state; time
// rows; and the robot chat's message cell.
#include <QWidget>

#include "EMChatBaseBubbleView.h"
#include "MessageModel.h"
#include "TableViewCell.h"

class QLabel;
class QPushButton;
namespace ui {
class ImageView;
class TableView;
struct IndexPath;
}  // namespace ui

inline constexpr char kRouterEventChatHeadImageTapEventName[] = "kRouterEventChatHeadImageTapEventName";
inline constexpr char kResendButtonTapEventName[] = "kResendButtonTapEventName";
// The key under which the resend event carries the cell itself.
inline constexpr char kShouldResendCell[] = "kShouldResendCell";

class EMChatViewCellDelegate {
 public:
  virtual ~EMChatViewCellDelegate() = default;
  virtual void shouldDeleteCellModel(const MessageModelPtr &model) = 0;
};

class EMChatViewBaseCell : public ui::TableViewCell {
  Q_OBJECT
 public:
  EMChatViewBaseCell(const MessageModelPtr &model, const QString &reuseIdentifier, QWidget *parent = nullptr);

  MessageModelPtr messageModel() const { return messageModel_; }
  // Fills the existing widgets without choosing a new bubble, so the model must suit the side and
  // type the cell was built for. Overrides call the parent version first, since it resets the name
  // label.
  virtual void setMessageModel(const MessageModelPtr &model);
  QLabel *headImageView() const { return headImageView_; }
  QLabel *nameLabel() const { return nameLabel_; }
  EMChatBaseBubbleView *bubbleView() const { return bubbleView_; }

  // Equals the avatar's top margin of 8 plus its height of 50.
  static double cellHeight() { return 58; }
  static QString cellIdentifierForMessageModel(const MessageModelPtr &model);
  // This and the other static functions are hidden, not overridden, by subclasses: the class named
  // in the call decides which version runs.
  static double bubbleViewHeightForMessageModel(const MessageModelPtr &) { return 30; }
  static double tableViewHeightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &, const MessageModelPtr &) {
    return cellHeight();
  }

  void layoutSubviews() override;

 protected:
  // Called from the constructor of the most derived cell.
  virtual void setupSubviewsForMessageModel(const MessageModelPtr &model);
  virtual EMChatBaseBubbleView *bubbleViewForMessageModel(const MessageModelPtr &) { return nullptr; }
  void headImagePressed();
  bool eventFilter(QObject *watched, QEvent *event) override;

  MessageModelPtr messageModel_;
  QLabel *headImageView_ = nullptr;
  QLabel *nameLabel_ = nullptr;
  // Stays null in the base cell and for unknown message types, so check it before use. When set,
  // it is a child of the content view.
  EMChatBaseBubbleView *bubbleView_ = nullptr;
  bool own_ = false;
};

// The cell acts as the delegate of its own bubble. The widget base has to come first in the list,
// as Qt's moc requires for QObject classes.
class EMChatViewCell : public EMChatViewBaseCell, public EMChatBaseBubbleViewDelegate {
  Q_OBJECT
 public:
  EMChatViewCell(const MessageModelPtr &model, const QString &reuseIdentifier, QWidget *parent = nullptr);
  void setMessageModel(const MessageModelPtr &model) override;

  EMChatViewCellDelegate *delegate() const { return delegate_; }
  void setDelegate(EMChatViewCellDelegate *d) { delegate_ = d; }
  QWidget *activityView() const { return activityView_; }
  QWidget *activtiy() const { return activtiy_; }
  QPushButton *retryButton() const { return retryButton_; }
  QLabel *hasRead() const { return hasRead_; }
  // As of the last layout pass, and false on received messages.
  bool spinnerAnimating() const { return spinning_; }
  bool canBecomeFirstResponder() const { return true; }

  static double bubbleViewHeightForMessageModel(const MessageModelPtr &model);
  static double tableViewHeightForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath,
                                                 const MessageModelPtr &model);

  void shouldDeleteWithModel(const MessageModelPtr &model) override;
  void layoutSubviews() override;

 protected:
  void setupSubviewsForMessageModel(const MessageModelPtr &model) override;
  EMChatBaseBubbleView *bubbleViewForMessageModel(const MessageModelPtr &model) override;
  void retryButtonPressed();

 private:
  // Not owned: the cell never deletes it, so whoever sets it must keep it alive or reset it to
  // null.
  EMChatViewCellDelegate *delegate_ = nullptr;
  QWidget *activityView_ = nullptr;
  // Typed as a plain QWidget because the real spinner class exists only in the source file, which
  // casts it back.
  QWidget *activtiy_ = nullptr;
  QPushButton *retryButton_ = nullptr;
  QLabel *hasRead_ = nullptr;
  bool spinning_ = false;
  friend class EMRotbotChatViewCell;
};

class EMRotbotChatViewCell : public EMChatViewCell {
  Q_OBJECT
 public:
  EMRotbotChatViewCell(const MessageModelPtr &model, const QString &reuseIdentifier, QWidget *parent = nullptr);
  void setMessageModel(const MessageModelPtr &model) override;
  static double bubbleViewHeightForMessageModel(const MessageModelPtr &model);

 protected:
  EMChatBaseBubbleView *bubbleViewForMessageModel(const MessageModelPtr &model) override;
};

class EMChatTimeCell : public ui::TableViewCell {
  Q_OBJECT
 public:
  explicit EMChatTimeCell(const QString &reuseIdentifier = QStringLiteral("MessageCellTime"), QWidget *parent = nullptr);
  void layoutSubviews() override;
};

// An avatar with a name over its lower third.
class EMRemarkImageView : public QWidget {
  Q_OBJECT
 public:
  explicit EMRemarkImageView(QWidget *parent = nullptr);
  // Sets both the caption and the avatar from the username; setImage changes the picture alone.
  void setRemark(const QString &username);
  void setImage(const QImage &image);
  QLabel *imageView() const { return imageView_; }
  QLabel *remarkLabel() const { return remarkLabel_; }
  int index = 0;
  bool editing = false;

 protected:
  void resizeEvent(QResizeEvent *event) override;

 private:
  QLabel *imageView_ = nullptr;
  QLabel *remarkLabel_ = nullptr;
};
