#pragma once
// A row of the conversation list: the peer's round avatar with the red
// unread badge on its corner, the name, the digest line and the time. The
// owner hands it the peer id and ready texts; the cell looks the name and
// the avatar up itself on a layout pass when what they show changed.
#include <QImage>
#include <QUrl>
#include <limits>
#include <optional>

#include "IndexPath.h"
#include "TableViewCell.h"

class QLabel;
class QWidget;
namespace ui {
class ImageView;
class TableView;
}  // namespace ui

class ChatListCell : public ui::TableViewCell {
  Q_OBJECT
 public:
  explicit ChatListCell(const QString &reuseIdentifier = QStringLiteral("chatListCell"), QWidget *parent = nullptr);

  QUrl imageURL() const { return imageURL_; }
  void setImageURL(const QUrl &url) { imageURL_ = url; }
  QImage placeholderImage() const { return placeholderImage_; }
  void setPlaceholderImage(const QImage &image) { placeholderImage_ = image; }
  QString name() const { return name_; }
  void setName(const QString &name) { name_ = name; }
  QString detailMsg() const { return detailMsg_; }
  void setDetailMsg(const QString &text) { detailMsg_ = text; }
  QString time() const { return time_; }
  void setTime(const QString &text) { time_ = text; }
  qint64 unreadCount() const { return unreadCount_; }
  void setUnreadCount(qint64 count) { unreadCount_ = count; }
  QString chatter() const { return chatter_; }
  void setChatter(const QString &chatter) { chatter_ = chatter; }
  // On: the name is shown as set (a title or nickname), the avatar looked up
  // by the chatter. Off: the name is an id looked up for both.
  bool showsNameAsGiven() const { return nameAsGiven_; }
  void setShowsNameAsGiven(bool on) { nameAsGiven_ = on; }
  // On: the placeholder is the avatar, nothing is looked up (a robot has no
  // member record).
  bool showsPlaceholderAvatar() const { return placeholderAvatar_; }
  void setShowsPlaceholderAvatar(bool on) { placeholderAvatar_ = on; }

  ui::ImageView *headerView() const { return headerView_; }
  QLabel *timeLabel() const { return timeLabel_; }
  QLabel *unreadLabel() const { return unreadLabel_; }
  QLabel *detailLabel() const { return detailLabel_; }
  QWidget *lineView() const { return lineView_; }

  void layoutSubviews() override;
  void setSelected(bool selected, bool animated = false) override;
  void setHighlighted(bool highlighted, bool animated = false) override;

  static double tableViewHeightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &) { return kRowHeight; }
  // The badge's point size for an unread count.
  static int unreadFontSize(qint64 count);

  static constexpr double kRowHeight = 60;

 private:
  void keepBadgeRed();

  // What the avatar and the name were last put on the views from.
  struct ShownAvatar {
    bool placeholderOnly = false;
    QString id;
    qint64 placeholderKey = 0;
    QString cachedPath;
    bool operator==(const ShownAvatar &) const = default;
  };
  struct ShownName {
    bool asGiven = false;
    QString name;
    QString cachedName;
    bool operator==(const ShownName &) const = default;
  };
  std::optional<ShownAvatar> shownAvatar_;
  std::optional<ShownName> shownName_;
  double lookedUpAt_ = -std::numeric_limits<double>::infinity();
  QString digestOf_;
  int digestWidth_ = -1;
  bool digestShown_ = false;

  QUrl imageURL_;
  QImage placeholderImage_;
  QString name_;
  QString detailMsg_;
  QString time_;
  qint64 unreadCount_ = 0;
  QString chatter_;
  bool nameAsGiven_ = false;
  bool placeholderAvatar_ = false;
  ui::ImageView *headerView_ = nullptr;
  QLabel *timeLabel_ = nullptr;
  QLabel *unreadLabel_ = nullptr;
  QLabel *detailLabel_ = nullptr;
  QWidget *lineView_ = nullptr;
};
