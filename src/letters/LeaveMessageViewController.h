#pragma once
// One declaration of the board ("交友宣言"): the owner's avatar, name, time
// and place, the title and the whole text. For another member's declaration
// a toolbar asks him to be pen pals (unless he is one), writes him a letter
// or reports him. The views take their content from the declaration when
// the view loads, so setData comes before the push.
#include <QPointer>
#include <QStringList>
#include <QVariantMap>
#include <functional>

#include "ActionWindow.h"
#include "BaseRootViewController.h"
#include "RequestGate.h"

class QLabel;
class QTextEdit;
namespace ui {
class Button;
class ImageView;
}  // namespace ui

class LeaveMessageViewController : public BaseRootViewController, public ActionWindowDelegate {
  Q_OBJECT
 public:
  explicit LeaveMessageViewController(QObject *parent = nullptr);
  ~LeaveMessageViewController() override;

  const QVariantMap &data() const { return data_; }
  void setData(const QVariantMap &data) { data_ = data; }
  // Called with 1 before the pen-pal request goes, with 2 before the editor opens.
  void setActionBlock(std::function<void(int)> block) { actionBlock_ = std::move(block); }

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;

  ui::ImageView *headView() const { return headView_; }
  QLabel *nameLabel() const { return nameLabel_; }
  QLabel *timeLabel() const { return timeLabel_; }
  QLabel *addressLabel() const { return addressLabel_; }
  ui::ImageView *localImg() const { return localImg_; }
  QLabel *titleLabel() const { return titleLabel_; }
  QTextEdit *detailLabel() const { return detailLabel_; }
  QWidget *toolbar() const { return toolbar_; }
  ui::Button *addPenPalButton() const { return addPenPalButton_; }
  ui::Button *writeLetterButton() const { return writeLetterButton_; }
  ui::Button *diandianButton() const { return diandianButton_; }
  ActionWindow *reportWindow() const { return reportWindow_; }
  static const QStringList &reportArr();

  void addPenPalButtonPressed();
  void writeLeeterButtonPressed();
  void diandianButtonPressed();
  void selectedRow(int row) override;

 private:
  QVariantMap data_;
  std::function<void(int)> actionBlock_;
  RequestGate asking_;
  ui::ImageView *headView_ = nullptr, *localImg_ = nullptr;
  QLabel *nameLabel_ = nullptr, *timeLabel_ = nullptr, *addressLabel_ = nullptr, *titleLabel_ = nullptr;
  QTextEdit *detailLabel_ = nullptr;
  QWidget *toolbar_ = nullptr;
  ui::Button *addPenPalButton_ = nullptr, *writeLetterButton_ = nullptr, *diandianButton_ = nullptr;
  QPointer<ActionWindow> reportWindow_;
};
