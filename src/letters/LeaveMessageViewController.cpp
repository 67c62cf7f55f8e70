/*
 * Builds the page for one declaration from a map, places its views by the page's size and handles
 * the three toolbar buttons. The map fills the views once at load, but the buttons read it again
 * when pressed, so it must stay the same declaration while the page is open. The toolbar exists
 * only for someone else's declaration, and the layout relies on its null pointer to tell the two
 * cases apart. Replies and the report window may outlive or precede parts of the page, so both are
 * held through QPointer.
 */
#include "LeaveMessageViewController.h"

#include <QLabel>
#include <QTextEdit>

#include "Button.h"
#include "EditLetterViewController.h"
#include "HostConfig.h"
#include "ImageNamed.h"
#include "ImageView.h"
#include "NSStringNow.h"
#include "NavigationController.h"
#include "PenPalLook.h"
#include "PenPalRequests.h"
#include "RemoteImage.h"
#include "ReportRequest.h"
#include "Value.h"

LeaveMessageViewController::LeaveMessageViewController(QObject *parent) : BaseRootViewController(parent) {
  setTitle(QStringLiteral("交友宣言"));
}

// The report window is created without this page as its parent, so it is deleted here. The
// QPointer gives null if the window was never opened or is already gone, and deleting null does
// nothing.
LeaveMessageViewController::~LeaveMessageViewController() { delete reportWindow_.data(); }

// The order matters: the position in this list is the row number that selectedRow receives and
// hands to the report request.
const QStringList &LeaveMessageViewController::reportArr() {
  static const QStringList rows{QStringLiteral("欺诈骗钱"), QStringLiteral("色情暴力"), QStringLiteral("广告骚扰"),
                                QStringLiteral("其他")};
  return rows;
}

void LeaveMessageViewController::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  QWidget *v = view();
  headView_ = new ui::ImageView(ui::Image::named(QStringLiteral("moren")), v);
  headView_->setCornerRadius(20);
  headView_->setContentMode(ui::ImageView::ContentMode::ScaleAspectFill);
  const QString head = Value::text(data_.value(QStringLiteral("HeadImg")));
  // HeadImg is joined directly to the host, so it is a path and not a full address. Without one,
  // the placeholder set above stays.
  if (!head.isEmpty())
    RemoteImage::setImage(headView_, QStringLiteral("%1%2").arg(HostConfig::apiHost(), head),
                          ui::Image::named(QStringLiteral("moren")));

  nameLabel_ = penpallook::label(v, 14, penpallook::kLightGrey);
  nameLabel_->setText(Value::text(data_.value(QStringLiteral("Name"))));
  timeLabel_ = penpallook::label(v, 14, penpallook::kLightGrey);
  timeLabel_->setText(Value::text(data_.value(QStringLiteral("_CreateTime"))));
  addressLabel_ = penpallook::label(v, 14, penpallook::kLightGrey);
  addressLabel_->setText(Value::text(data_.value(QStringLiteral("LastAddress"))));
  localImg_ = new ui::ImageView(ui::Image::named(QStringLiteral("local_gray")), v);
  localImg_->setVisible(!addressLabel_->text().isEmpty());

  titleLabel_ = penpallook::label(v, 18, Qt::black);
  titleLabel_->setWordWrap(true);
  titleLabel_->setText(Value::text(data_.value(QStringLiteral("Title"))));

  detailLabel_ = new QTextEdit(v);
  detailLabel_->setFont(penpallook::systemFont(14));
  detailLabel_->setReadOnly(true);
  // Read-only alone would still let the text be selected; without interaction flags the view
  // behaves like a label.
  detailLabel_->setTextInteractionFlags(Qt::NoTextInteraction);
  detailLabel_->setFrameShape(QFrame::NoFrame);
  detailLabel_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  detailLabel_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  QPalette p = detailLabel_->palette();
  p.setColor(QPalette::Text, penpallook::kLightGrey);
  detailLabel_->setPalette(p);
  detailLabel_->setPlainText(Value::text(data_.value(QStringLiteral("DatingDeclaration"))));

  // An own declaration ends here, so toolbar_ and its three buttons stay null. Anything added
  // below this line runs only for other members' declarations, and code using the buttons must
  // check for null first.
  if (PenPalRequests::isOwn(data_.value(QStringLiteral("CRUID")))) return;
  toolbar_ = new QWidget(v);
  const bool isFriend = Value::intValue(data_.value(QStringLiteral("isFriend"))) == 1;
  addPenPalButton_ = new ui::Button(QRect(20, 0, 100, 30), toolbar_);
  addPenPalButton_->setBackgroundImage(ui::Image::named(QStringLiteral("jiaweibiyou")), ui::Button::State::Normal, 0, 0);
  addPenPalButton_->setVisible(!isFriend);
  // The letter button takes the first place when the pen-pal button is hidden: x is 20 for a
  // friend, otherwise 130, which is 10 points after the other button's right edge at 120.
  writeLetterButton_ = new ui::Button(isFriend ? QRect(20, 0, 100, 30) : QRect(130, 0, 100, 30), toolbar_);
  writeLetterButton_->setBackgroundImage(ui::Image::named(QStringLiteral("xiexingeita")), ui::Button::State::Normal, 0, 0);
  // Starts with an empty rectangle because its place depends on the page width;
  // viewDidLayoutSubviews sets it.
  diandianButton_ = new ui::Button(QRect(), toolbar_);
  diandianButton_->setBackgroundImage(ui::Image::named(QStringLiteral("yuandian")), ui::Button::State::Normal, 0, 0);
  connect(addPenPalButton_, &QAbstractButton::clicked, this, [this] { addPenPalButtonPressed(); });
  connect(writeLetterButton_, &QAbstractButton::clicked, this, [this] { writeLeeterButtonPressed(); });
  connect(diandianButton_, &QAbstractButton::clicked, this, [this] { diandianButtonPressed(); });
}

void LeaveMessageViewController::viewDidLayoutSubviews() {
  // The views are made in viewDidLoad, so a layout pass before that has nothing to place.
  if (!headView_) return;
  // From the page's own size; the page runs under the 64-point bar, so the
  // positions count from its top.
  const double W = view()->width(), H = view()->height();
  const auto at = [](double x, double y, double w, double h) { return QRectF(x, y, w, h).toRect(); };
  headView_->setGeometry(at(10, 74, 40, 40));
  nameLabel_->setGeometry(at(60, 74, 100, 15));
  timeLabel_->setGeometry(at(60, 94, 150, 15));
  addressLabel_->setGeometry(at(W - 110, 94, 100, 15));
  // The icon sits just left of the place text. On a page 320 wide the label starts at 210 and the
  // icon covers 200 to 208.
  localImg_->setGeometry(addressLabel_->text().isEmpty() ? QRect() : at(W - 120, 96, 8, 11));
  // The title wraps within W - 20, so its height is measured for that width and moves the text
  // below it. A title 44 high ends at 168 and the text starts at 178.
  const double h = NSStringNow::getLengthFromString(titleLabel_->text(), titleLabel_->font(), W - 20).height();
  titleLabel_->setGeometry(at(10, 124, W - 20, h));
  const double titleBottom = 124 + h;
  detailLabel_->setGeometry(at(10, titleBottom + 10, W - 20, H - titleBottom - 40));
  if (!toolbar_) return;
  toolbar_->setGeometry(at(0, H - 40, W, 30));
  diandianButton_->setGeometry(at(W - 40, 11, 30, 8));
}

// The gate is passed before anything else, so a press it refuses neither calls the block nor sends
// a second request. Each begin() that succeeds is matched by end(ok) in the reply, which also
// tells the gate whether the request went through.
void LeaveMessageViewController::addPenPalButtonPressed() {
  if (!asking_.begin()) return;
  if (actionBlock_) actionBlock_(1);
  QPointer<LeaveMessageViewController> self(this);
  PenPalRequests::sendAction(PenPalRequests::askParameters(data_), [self](bool ok) {
    // The page may have been closed while the request was under way; then there is neither a gate
    // to end nor a page to show the hint on.
    if (!self) return;
    self->asking_.end(ok);
    self->showHint(ok ? PenPalRequests::kAskSent : PenPalRequests::kAskFailed);
  });
}

void LeaveMessageViewController::writeLeeterButtonPressed() {
  if (actionBlock_) actionBlock_(2);
  // The editor gets the recipient before it is pushed. Without a navigation controller nothing
  // would take it over, so it is deleted at once.
  auto *editor = new EditLetterViewController;
  editor->setReceverName(Value::text(data_.value(QStringLiteral("Name"))));
  editor->setReceverTel(Value::text(data_.value(QStringLiteral("phone"))));
  editor->setCruid(Value::str(data_.value(QStringLiteral("CRUID"))));
  editor->setType(1);
  if (navigationController()) navigationController()->pushViewController(editor, true);
  else delete editor;
}

// The window is made on the first press and used again later, so the delegate, title and starting
// selection are set just once, while the rows are passed on each showing. Its size is that of the
// whole window at the first press, not of this page's view.
void LeaveMessageViewController::diandianButtonPressed() {
  if (!reportWindow_) {
    reportWindow_ = ActionWindow::initWithFrame(view()->window()->rect());
    reportWindow_->setDelegate(this);
    reportWindow_->setTitleString(QStringLiteral("请选择举报类型"));
    // 100 lies outside the four rows, which are numbered 0 to 3.
    reportWindow_->setSelectedRow(100);
  }
  reportWindow_->showWithData(reportArr());
}

// Called by the report window with the chosen row; the declaration's CRUID goes along to say whom
// the report concerns.
void LeaveMessageViewController::selectedRow(int row) {
  ReportRequest::sendFromActionWindow(HTTPRequest(), this, row, QStringLiteral("2"),
                                      Value::str(data_.value(QStringLiteral("CRUID"))));
}
