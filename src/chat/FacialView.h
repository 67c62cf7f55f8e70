#pragma once
// The grid of the chat emoji: 8 columns by 5 rows over the frame, a delete
// key in the last cell and a send key beside it.
#include <QStringList>
#include <QWidget>

class QAbstractButton;

class FacialViewDelegate {
 public:
  virtual ~FacialViewDelegate() = default;
  virtual void selectedFacialView(const QString &str) = 0;
  virtual void deleteSelected(const QString &str) = 0;
  virtual void sendFace() = 0;
};

class FacialView : public QWidget {
  Q_OBJECT
 public:
  explicit FacialView(const QRect &frame, QWidget *parent = nullptr);

  static constexpr int kColumns = 8;
  static constexpr int kRows = 5;
  static constexpr int kDeleteTag = 10000;
  static inline const QString kEmojiFontFamily = QStringLiteral("AppleColorEmoji");

  void setDelegate(FacialViewDelegate *delegate) { delegate_ = delegate; }
  FacialViewDelegate *delegate() const { return delegate_; }
  const QStringList &faces() const { return faces_; }
  // Lays the keys out again over the current frame.
  void loadFacialView();
  // The key with this tag (an emoji's index, or kDeleteTag), or null.
  QAbstractButton *buttonWithTag(int tag) const;
  QAbstractButton *sendButton() const { return sendButton_; }

 protected:
  void resizeEvent(QResizeEvent *event) override;

 private:
  void emojiPressed(int index);

  QStringList faces_;
  FacialViewDelegate *delegate_ = nullptr;
  QList<QAbstractButton *> emojiButtons_;
  QAbstractButton *deleteButton_ = nullptr;
  QAbstractButton *sendButton_ = nullptr;
};
