#pragma once
// A button of a navigation bar: a title or an image, or a custom widget,
// and the action run when it is tapped.
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

namespace ui {

class BarButtonItem : public QObject {
  Q_OBJECT
 public:
  enum class Style { Plain, Bordered, Done };
  // Items the system draws itself.
  enum class SystemItem { None, Add };

  explicit BarButtonItem(const QString &title = QString(), Style style = Style::Plain,
                         std::function<void()> action = {}, QObject *parent = nullptr);
  BarButtonItem(const QIcon &image, Style style, std::function<void()> action, QObject *parent = nullptr);
  // A system item: "+" for Add, drawn in the bar's tint.
  BarButtonItem(SystemItem item, std::function<void()> action, QObject *parent = nullptr);
  // The item shows the widget instead of a button (the widget is not owned).
  explicit BarButtonItem(QWidget *customView, QObject *parent = nullptr);

  QString title() const { return title_; }
  void setTitle(const QString &title);
  QIcon image() const { return image_; }
  void setImage(const QIcon &image);
  Style style() const { return style_; }
  SystemItem systemItem() const { return systemItem_; }
  QWidget *customView() const { return customView_; }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled);
  void setAction(std::function<void()> action) { action_ = std::move(action); }
  bool hasAction() const { return bool(action_); }
  void trigger();

 signals:
  void changed();

 private:
  QString title_;
  QIcon image_;
  Style style_ = Style::Plain;
  SystemItem systemItem_ = SystemItem::None;
  QPointer<QWidget> customView_;
  bool enabled_ = true;
  std::function<void()> action_;
};

}  // namespace ui
