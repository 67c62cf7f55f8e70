/*
 * Shows one status post as a table row and turns touches on it into delegate calls that carry
 * stamp_. The constructor makes the lasting views; setYMViewWith then takes a measured row, drops
 * the last post's views and stacks text, fold button, pictures, likers and replies downwards by
 * running offsets. Reply lines are first recorded as frames, and makeVisibleReplyLines makes their
 * views when they come near the visible part, again on each move of the cell. Taps on text come
 * back through clickWFCoretext, which sorts them into links, numbers, names and plain taps.
 */
#include "YMTableViewCell.h"
#include "WFTextLayout.h"

#include <limits>

#include <QFont>
#include <QUrl>

#include "AddressOpener.h"
#include "AlertController.h"
#include "Dispatch.h"
#include "FollowedIdList.h"
#include "HostConfig.h"
#include "ILRegularExpressionManager.h"
#include "ImageNamed.h"
#include "LoginManager.h"
#include "Pasteboard.h"
#include "RemoteImage.h"
#include "Screen.h"
#include "SessionStore.h"
#include "TapGestureRecognizer.h"
#include "Value.h"
#include "ViewController.h"
#include "WFHudView.h"
#include "Window.h"
#include "YMTapGestureRecongnizer.h"

namespace {

const QColor kLightGray(170, 170, 170);

QFont cellFont(int pixels) {
  QFont f;
  f.setPixelSize(pixels);
  return f;
}

QLabel *cellLabel(QWidget *parent, const QRect &frame, int pixels, const QColor &color,
                  Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
  auto *label = new QLabel(parent);
  label->setGeometry(frame);
  label->setTextFormat(Qt::PlainText);
  label->setFont(cellFont(pixels));
  label->setAlignment(align);
  label->setStyleSheet(QStringLiteral("color: rgb(%1,%2,%3); background: transparent;")
                           .arg(color.red())
                           .arg(color.green())
                           .arg(color.blue()));
  return label;
}

// The first web address in the text, or the first mobile number; kind 1 web,
// 2 number, 0 none.
int matchedAddress(const QString &text, QString *found) {
  // The order decides: a text holding both a web address and a number gives the address. When
  // neither is there, *found is left as it was.
  for (int kind : {1, 2}) {
    const QString pattern =
        kind == 1 ? ILRegularExpressionManager::kWebLinkPattern : ILRegularExpressionManager::kMobilePattern;
    const QList<TextRange> hits =
        ILRegularExpressionManager::itemIndexesWithPattern(pattern, text).value_or(QList<TextRange>());
    if (hits.isEmpty()) continue;
    *found = text.mid(hits.first().location, hits.first().length);
    return kind;
  }
  return 0;
}

}  // namespace

YMTableViewCell::YMTableViewCell(CellStyle style, const QString &reuseIdentifier, const QString &outSideString,
                                 QWidget *parent)
    : ui::TableViewCell(style, reuseIdentifier, parent), outSideString_(outSideString) {
  setSelectionStyle(SelectionStyle::None);
  setBackgroundColor(Qt::transparent);
  // Placed again for the row's layout width when the row is filled.
  const int W = width();
  QWidget *content = contentView();

  userHeaderImage_ = new ui::ImageView(content);
  userHeaderImage_->setGeometry(20, 5, 50, 50);
  userHeaderImage_->setCornerRadius(25);
  userHeaderImage_->setStyleSheet(QStringLiteral("border: 1px solid rgba(170,170,170,128); border-radius: 25px;"));
  new ui::TapGestureRecognizer(userHeaderImage_, [this](ui::TapGestureRecognizer *) {
    takeTap();
    if (delegate_ && delegate_->respondsToUserHeaderViewTapedWithIndex()) delegate_->userHeaderViewTapedWithIndex(stamp_);
  });

  userNameLbl_ = cellLabel(content, QRect(90, 5, W - 120, 25), 15, QColor(104, 109, 248));
  // Five slots 17 apart, so the badges start at x 90, 107, 124, 141 and 158. They let the mouse
  // through, so a tap on one reaches what lies behind.
  for (int i = 0; i < 5; ++i) {
    auto *badge = new ui::Button(QRect(90 + 17 * i, 30, 15, 15), content);
    badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    badges_ << badge;
  }
  userIntroLbl_ = cellLabel(content, QRect(90, 42, W - 120, 25), 13, kLightGray);

  friendOrNotLabel_ = cellLabel(content, QRect(W - 80, 5, 60, 25), 12, kLightGray, Qt::AlignRight | Qt::AlignVCenter);
  friendOrNotLabel_->hide();

  deleteButton_ = new ui::Button(QRect(W - 35, 6, 18, 21), content);
  deleteButton_->setBackgroundImage(ui::Image::named(QStringLiteral("shanchu")), ui::Button::State::Normal, 0, 0);
  deleteButton_->hide();
  connect(deleteButton_, &ui::Button::touchUpInside, this, [this] {
    if (delegate_) delegate_->didDeleteStateWithStamp(stamp_);
  });

  isFriendOrOtherLabel_ = cellLabel(content, QRect(W - 68, 6, 60, 20), 10, Qt::white, Qt::AlignCenter);
  // Replaces the whole style sheet that cellLabel set, so the text colour has to be given again
  // here.
  isFriendOrOtherLabel_->setStyleSheet(
      QStringLiteral("color: white; background: rgb(12,176,50); border-radius: 5px;"));
  isFriendOrOtherLabel_->hide();

  address_ = cellLabel(content, QRect(20, 10, 200, 20), 12, QColor(104, 109, 248));

  foldButton_ = new ui::Button(content);
  foldButton_->setTitle(QStringLiteral("展开"));
  foldButton_->setTitleColor(Qt::gray);
  foldButton_->setFont(cellFont(15));
  foldButton_->hide();
  connect(foldButton_, &ui::Button::touchUpInside, this, &YMTableViewCell::foldText);

  replyImageView_ = new QLabel(content);
  replyImageView_->setStyleSheet(QStringLiteral("background: rgb(242,242,242);"));

  replyBtn_ = new YMButton(content);
  replyBtn_->setImage(ui::Image::named(QStringLiteral("fw_r2_c2.png")));

  favourImage_ = new ui::ImageView(ui::Image::named(QStringLiteral("dianzhan")), content);

  outSideLabel_ = cellLabel(content, QRect(W - 90, 10, 80, 20), 10, kLightGray, Qt::AlignRight | Qt::AlignVCenter);
  outSideLabel_->setText(outSideString_);
  // Also sets rowWidth_, which attentionButton() and setOutSideStringForLabel() measure from.
  placeRightEdge(W);
  new ui::TapGestureRecognizer(outSideLabel_, [this](ui::TapGestureRecognizer *) {
    takeTap();
    if (delegate_ && delegate_->respondsToTextViewTapedWithIndex()) delegate_->TextViewTapedWithIndex(stamp_);
  });
}

// The views that keep their distance to the right edge, at the row's
// width now: a cell made for another width serves this one.
void YMTableViewCell::placeRightEdge(int W) {
  // Kept for the views placed later: the attention button may not exist yet, and the outside
  // label's height on the row depends on the comment button.
  rowWidth_ = W;
  userNameLbl_->setGeometry(90, 5, W - 120, 25);
  userIntroLbl_->setGeometry(90, 42, W - 120, 25);
  friendOrNotLabel_->setGeometry(W - 80, 5, 60, 25);
  deleteButton_->setGeometry(W - 35, 6, 18, 21);
  isFriendOrOtherLabel_->setGeometry(W - 68, 6, 60, 20);
  if (attentionButton_) attentionButton_->setGeometry(W - 75, 30, 52, 24);
}

YMTableViewCell *YMTableViewCell::initWithStyle(CellStyle style, const QString &reuseIdentifier,
                                                const QString &outSideString) {
  return new YMTableViewCell(style, reuseIdentifier, outSideString);
}

ui::Button *YMTableViewCell::attentionButton() {
  // Made on the first call and hidden, so rows that never ask for it carry no such button. The
  // caller has to show it and set its selected state.
  if (!attentionButton_) {
    attentionButton_ = new ui::Button(QRect(rowWidth_ - 75, 30, 52, 24), contentView());
    attentionButton_->setBackgroundImage(ui::Image::named(QStringLiteral("jiagz")), ui::Button::State::Normal, 0, 0);
    attentionButton_->setBackgroundImage(ui::Image::named(QStringLiteral("jiagzh")), ui::Button::State::Selected, 0, 0);
    attentionButton_->hide();
    connect(attentionButton_, &ui::Button::touchUpInside, this, &YMTableViewCell::attentionButtonPressed);
  }
  return attentionButton_;
}

void YMTableViewCell::setOutSideStringForLabel(const QString &text) {
  // An empty text changes nothing: the label keeps its former text and place.
  if (text.isEmpty()) return;
  const int W = rowWidth_;
  outSideLabel_->setText(text);
  // Measured from the comment button, so the row must be filled first; setYMViewWith moves that
  // button and puts this label back to its own default place.
  const int y = replyBtn_->y() + 20;
  // Two bars make three pieces, as in "a|b|c", which get a smaller font and 120 of width instead
  // of 80. Both forms end 14 short of the right edge (134 - 120 and 94 - 80).
  if (text.split(QLatin1Char('|')).size() == 3) {
    outSideLabel_->setFont(cellFont(10));
    outSideLabel_->setGeometry(W - 134, y, 120, 20);
  } else {
    outSideLabel_->setFont(cellFont(12));
    outSideLabel_->setGeometry(W - 94, y, 80, 20);
  }
}

void YMTableViewCell::clearPostViews() {
  for (auto *list : {&ymShuoshuoArray_, &ymFavourArray_, &ymTextArray_}) {
    for (const QPointer<WFTextView> &v : *list) {
      if (!v) continue;
      // deleteLater leaves the view alive until the event loop runs again, so it is cut off from
      // the cell and hidden at once. Deleting later also matters because a refill can start inside
      // a click that this very view is reporting.
      v->setDelegate(nullptr);
      v->hide();
      v->deleteLater();
    }
    list->clear();
  }
  for (const QPointer<ui::ImageView> &v : imageArray_)
    if (v) {
      // A picture still on its way must not land in a view that goes.
      RemoteImage::release(v);
      v->hide();
      v->deleteLater();
    }
  imageArray_.clear();
  replyLines_.clear();
  // This view was in ymFavourArray_ and is on its way out with the others.
  favourText_ = nullptr;
}

void YMTableViewCell::makeVisibleReplyLines() {
  if (replyLines_.isEmpty()) return;
  // Within a table: what its viewport shows of this cell, a screen either side.
  QRect wanted(QPoint(0, 0), QSize(width(), std::numeric_limits<int>::max() / 2));
  if (QWidget *viewport = parentWidget()) {
    const int reach = viewport->height();
    // In the cell's own coordinates. With the cell at y -300 in a viewport 600 high, the visible
    // part is 300 to 900 and the wanted part runs from -300 to 1500.
    wanted = QRect(0, -y() - reach, width(), viewport->height() + 2 * reach);
  }
  QWidget *content = contentView();
  // The frames are kept in the content view's coordinates, while wanted is in the cell's, so they
  // are shifted before comparing.
  const QPoint offset = content->mapTo(this, QPoint(0, 0));
  for (int i = 0; i < replyLines_.size(); ++i) {
    ReplyLine &entry = replyLines_[i];
    // A line that has its view is passed over, so repeated calls are cheap. Views that scroll out
    // of reach stay until clearPostViews.
    if (entry.view || !entry.frame.translated(offset).intersects(wanted)) continue;
    auto *line = new WFTextView(entry.frame, content);
    line->setAttributedData(data_.attributedDataReply.value(i));
    line->setIsFold(false);
    line->setIsDraw(true);
    // Clicks report this index back; the post's own text uses -1, which is how the click handlers
    // tell the two apart.
    line->setReplyIndex(i);
    line->setDelegate(this);
    line->setOldString(entry.old, data_.completionReplySource.value(i));
    line->show();
    entry.view = line;
    ymTextArray_ << line;
  }
}

// Gives the frame of each reply line, including those whose view has not been made yet.
QList<QRect> YMTableViewCell::replyLineFrames() const {
  QList<QRect> out;
  for (const ReplyLine &entry : replyLines_) out << entry.frame;
  return out;
}

void YMTableViewCell::moveEvent(QMoveEvent *event) {
  // Scrolling moves the cell within the viewport, which can bring further reply lines into reach.
  ui::TableViewCell::moveEvent(event);
  makeVisibleReplyLines();
}

// Fills the cell with a row that has already been measured. The steps depend on each other: the
// old views go before new ones are made, and each block starts where the heights above it end, so
// a new block means changing the offsets of those below and the row's measured height too.
void YMTableViewCell::setYMViewWith(const YMTextData &data) {
  data_ = data;
  // At the width the row was measured for: its list's.
  const double W = data_.layoutWidth(), s = ui::Screen::scaledFor(W);
  placeRightEdge(int(W));
  const double G = YMTextData::marginUnit(W);
  const double P = 80 * s;
  const WFMessageBodyPtr body = data_.messageBody();
  // A poster without an avatar has only the host's address here: nothing to fetch.
  const QUrl avatar(body ? body->posterImgstr : QString());
  // A bare host has the path "" or "/", so only a longer path counts as a picture.
  if (avatar.isValid() && avatar.path().size() > 1) {
    RemoteImage::setImage(userHeaderImage_, avatar, ui::Image::named(QStringLiteral("moren")));
  } else {
    // The cell is reused: the former poster's avatar may still be loading and would otherwise
    // replace the placeholder.
    RemoteImage::cancel(userHeaderImage_);
    userHeaderImage_->setImage(ui::Image::named(QStringLiteral("moren")));
  }
  userNameLbl_->setText(body ? body->posterName : QString());
  userIntroLbl_->setText(body ? body->posterIntro : QString());
  clearPostViews();
  QWidget *content = contentView();

  // T is the text's height in its present state, folded or not. F is the strip of 30 for the fold
  // button, left out when the text is short enough to need none.
  const double T = data_.foldOrNot ? data_.shuoshuoHeight : data_.unFoldShuoHeight;
  const double F = data_.islessLimit ? 0 : 30;
  showImages_ = data_.showImageArray;
  const int K = int(showImages_.size());
  // Three pictures to a row, rounded up: 3 pictures give 2 / 3 + 1 = 1 row, 4 give 3 / 3 + 1 = 2.
  const int rows = K > 0 ? (K - 1) / 3 + 1 : 0;
  const double L = data_.favourHeight;
  // Y is where the likers begin. With T 60, F 0, P 80 and four pictures it is 60 + 100 + 2 * 90 =
  // 340; without pictures it is 60 + 90 = 150.
  const double Y = K > 0 ? T + F + 100 + rows * (P + 10) : T + F + 90;

  auto *text = new WFTextView(QRectF(G, 65, W - G - 10, T).toRect(), content);
  text->setAttributedData(data_.attributedDataShuoshuo);
  text->setIsFold(data_.foldOrNot);
  text->setIsDraw(true);
  text->setReplyIndex(-1);
  text->setCanClickAll(true);
  text->setDelegate(this);
  text->setOldString(data_.showShuoShuo, data_.completionShuoshuo);
  text->show();
  ymShuoshuoArray_ << text;

  foldButton_->setGeometry(QRectF(G, T + 75, 50, 20).toRect());
  foldButton_->setHidden(data_.islessLimit);
  // The button names what a press will do, so a folded text offers "展开".
  foldButton_->setTitle(data_.foldOrNot ? QStringLiteral("展开") : QStringLiteral("收起"));

  const QString host = HostConfig::apiHost();
  for (int i = 0; i < K; ++i) {
    const double x = (i % 3) * 80 + (i % 3 + 1) * G;
    const double y = T + F + 75 + (i / 3) * (P + 10);
    auto *picture = new ui::ImageView(content);
    picture->setGeometry(QRectF(x, y, P, P).toRect());
    picture->setProperty("tag", kPictureTag + i);
    picture->setStyleSheet(QStringLiteral("background: transparent;"));
    // Decoded at the size shown: a long feed keeps no camera-size pictures.
    RemoteImage::setImage(picture, QUrl(host + showImages_.at(i)), ui::Image::named(QStringLiteral("xiangce")),
                          QSize(int(P) * 2, int(P) * 2));
    auto *tap = new YMTapGestureRecongnizer(picture, [this](ui::TapGestureRecognizer *g) {
      tapImageView(static_cast<YMTapGestureRecongnizer *>(g));
    });
    // The stamp is the picture's place in showImages_, which tapImageView passes on with the whole
    // list.
    tap->setStamp(i);
    picture->show();
    imageArray_ << picture;
  }

  favourText_ = new WFTextView(QRectF(G + 20, Y, W - G - 50, L).toRect(), content);
  favourText_->setAttributedData(data_.attributedDataFavour);
  favourText_->setIsFold(false);
  favourText_->setCanClickAll(false);
  favourText_->setIsDraw(true);
  favourText_->setTextColor(QColor(42, 169, 254));
  favourText_->setDelegate(this);
  favourText_->setOldString(data_.showFavour, data_.completionFavour);
  favourText_->show();
  ymFavourArray_ << favourText_;
  // Without likers the icon shrinks to nothing instead of being hidden, so the next filling only
  // needs to set its geometry.
  favourImage_->setGeometry(L == 0 ? QRect(int(G + 2), int(Y + 2), 0, 0) : QRectF(G + 2, Y + 2, 15, 15).toRect());

  // The conditional makes a temporary list that this reference keeps alive to the end of the
  // method. A row without a body gets an empty list.
  const QList<WFReplyBody> &replies = data_.messageBody() ? data_.messageBody()->posterReplies : QList<WFReplyBody>();
  const double c = L > 0 ? 3 : 0;
  double stacked = 0;
  // The lines' frames come from the layout's heights; a view is made only
  // for the lines near what the table shows (all of them in a cell outside
  // a table), so a post with a thousand comments fills its cell in a frame.
  const bool measured = data_.replyLineHeights.size() == replies.size();
  for (int i = 0; i < replies.size(); ++i) {
    const WFReplyBody &r = replies.at(i);
    ReplyLine entry;
    entry.old = r.repliedUser.isEmpty() ? QStringLiteral("%1:%2").arg(r.replyUser, r.replyInfo)
                                       : QStringLiteral("%1回复%2:%3").arg(r.replyUser, r.repliedUser, r.replyInfo);
    // The height of 1 is a placeholder: this rectangle fixes the top and the rounded width, and
    // the measured height is put in below.
    const QRect frame = QRectF(G + 2, Y + L + c + stacked, W - G - 25, 1).toRect();
    const double h = measured ? data_.replyLineHeights.at(i)
                              : WFTextLayout::measureHeight(entry.old, data_.completionReplySource.value(i),
                                                            data_.attributedDataReply.value(i), frame.width(), false);
    entry.frame = QRect(frame.topLeft(), QSize(frame.width(), qRound(h)));
    replyLines_ << entry;
    stacked += h + 5;
  }
  // Needed besides moveEvent, because a cell refilled where it stands gets no move.
  makeVisibleReplyLines();
  const int n = int(replies.size());
  double btnY;
  if (n > 0) {
    const double A = L > 0 ? L : -8;
    replyImageView_->setGeometry(
        QRectF(G, Y - 2, W - G - 20 * s, A + stacked - 3).toRect());
    btnY = Y - 22;
  } else {
    replyImageView_->setGeometry(QRectF(G, favourText_->y() - 3, W - G - 18 * s, L).toRect());
    btnY = Y - 24;
  }
  // The grey box shares its parent with the likers and reply texts, so it goes to the bottom to
  // stay behind them.
  replyImageView_->lower();
  replyBtn_->setGeometry(QRectF(W - 54, btnY, 40, 18).toRect());
  address_->setGeometry(QRectF(G, btnY, 200, 20).toRect());
  outSideLabel_->setGeometry(QRectF(W - 114, btnY + 20, 100, 20).toRect());

  const QString poster = body ? body->posterID : QString();
  // The empty check keeps a post without a poster id from counting as one's own when the session
  // has no member id either.
  const bool own = !poster.isEmpty() && poster == SessionStore::memberId();
  // A cell made with an outside string does not offer deletion, even on one's own post.
  deleteButton_->setVisible(own && outSideString_.isEmpty());
}

void YMTableViewCell::takeTap() {
  // The flag stays up for the rest of the current event and is lowered by a block queued on the
  // main thread, so whatever handles the same tap next can tell that a view inside the row took
  // it.
  tapTaken_ = true;
  Dispatch::mainAsync(this, [this] { tapTaken_ = false; });
}

// An empty clickString reports a tap on the row and, on a reply line, on that reply as well. Any
// other text is tried as a web address, then as a mobile number, and only when neither matches is
// it passed on as a member's name.
void YMTableViewCell::clickWFCoretext(const QString &clickString, int replyIndex) {
  takeTap();
  if (clickString.isEmpty() && delegate_ && delegate_->respondsToTextViewTapedWithIndex())
    delegate_->TextViewTapedWithIndex(stamp_);
  QString found;
  const int kind = clickString.isEmpty() ? 0 : matchedAddress(clickString, &found);
  if (kind == 1) {
    // Only the matched address opens, and only as a web address.
    const QString address = found.contains(QStringLiteral("://")) ? found : QStringLiteral("http://") + found;
    const QUrl url(address);
    const QString scheme = url.scheme().toLower();
    // An address with another scheme, such as file, is dropped here; it does not fall through to
    // the number or name cases.
    if (url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
                          scheme == QLatin1String("ftp")))
      AddressOpener::openURL(url);
    return;
  }
  if (kind == 2) {
    // Kept in the cell because the sheet's choice comes later, when found is gone.
    phoneNumber_ = found;
    auto *sheet = new ui::AlertController(QString(), QString(), ui::AlertController::Style::ActionSheet);
    // The sheet can outlast the cell, so its actions check that the cell is still there.
    QPointer<YMTableViewCell> self(this);
    const QStringList titles{QStringLiteral("复制号码"), QStringLiteral("打电话"), QStringLiteral("发短信")};
    for (int i = 0; i < titles.size(); ++i)
      sheet->addAction(ui::AlertAction(titles.at(i), ui::AlertAction::Style::Default, [self, i] {
        if (self) self->phoneSheetChose(i);
      }));
    sheet->addAction(ui::AlertAction(QStringLiteral("取消"), ui::AlertAction::Style::Cancel));
    // Over the window, above whatever is presented there.
    ui::Window *window = ui::Window::keyWindow();
    ui::ViewController *top = window ? window->rootViewController() : nullptr;
    while (top && top->presentedViewController()) top = top->presentedViewController();
    // The sheet goes on the topmost presented controller. With no window or root controller
    // nothing takes it over, so it is deleted here.
    if (top)
      top->presentViewController(sheet, true);
    else
      delete sheet;
    return;
  }
  if (replyIndex != -1 && clickString.isEmpty()) {
    if (delegate_) delegate_->clickRichText(stamp_, replyIndex);
    return;
  }
  if (!clickString.isEmpty() && delegate_) delegate_->showPeopleWithName(clickString, replyIndex, stamp_);
}

void YMTableViewCell::phoneSheetChose(int index) {
  // The index follows the order of the sheet's titles: 0 copies, 1 calls, 2 writes a message.
  if (phoneNumber_.isEmpty()) return;
  if (index == 0) {
    ui::Pasteboard::general().setString(phoneNumber_);
    WFHudView::showMsg(QStringLiteral("号码复制成功"), nullptr);
  } else if (index == 1) {
    AddressOpener::openURL(QUrl(QStringLiteral("tel://%1").arg(phoneNumber_)));
  } else if (index == 2) {
    AddressOpener::openURL(QUrl(QStringLiteral("sms://%1").arg(phoneNumber_)));
  }
}

void YMTableViewCell::longClickWFCoretext(const QString &clickString, int replyIndex) {
  // The post's own text is copied whole, and the delegate is not told.
  if (replyIndex == -1) {
    ui::Pasteboard::general().setString(clickString);
    return;
  }
  QStringList pieces = clickString.split(QLatin1Char(':'));
  // Cuts the leading names off a reply: "A回复B:at 10:30" splits into three pieces, loses the first
  // and is joined again as "at 10:30". A text without a colon is copied whole.
  if (pieces.size() >= 2) pieces.removeFirst();
  ui::Pasteboard::general().setString(pieces.join(QLatin1Char(':')));
  if (delegate_) delegate_->longClickRichText(stamp_, replyIndex);
}

void YMTableViewCell::tapImageView(YMTapGestureRecongnizer *tap) {
  takeTap();
  if (delegate_ && tap) delegate_->showImageViewWithImageViews(showImages_, tap->stamp());
}

void YMTableViewCell::foldText() {
  // Flips only the cell's own copy and the button's title. The text keeps its height until the row
  // is filled again, so the delegate is given the changed row to take over.
  data_.foldOrNot = !data_.foldOrNot;
  foldButton_->setTitle(data_.foldOrNot ? QStringLiteral("展开") : QStringLiteral("收起"));
  if (delegate_) delegate_->changeFoldState(data_, stamp_);
}

// Shows the new state at once and takes it back if the host refuses.
void YMTableViewCell::attentionButtonPressed() {
  // The poster and the state are read before the screen hears of the press:
  // a screen that refills its rows then may give this cell another post.
  const WFMessageBodyPtr body = data_.messageBody();
  const QString poster = body ? body->posterID : QString();
  // A selected button means the poster is followed already, so the press asks for the opposite.
  const bool follow = attentionButton_ && !attentionButton_->isSelected();
  const int row = stamp_;
  if (delegate_ && delegate_->respondsToAttentionButtonPressedWithIndex()) delegate_->attentionButtonPressedWithIndex(row);
  // The delegate has heard of the press by now; without a finished login or a poster id it ends
  // there, with nothing sent and the button unchanged.
  if (!LoginManager::sharedManager()->isOver() || !attentionButton_ || poster.isEmpty()) return;
  // Keyed by poster, not by row, as the cell may change posts before the answer comes. A begin
  // that is accepted is matched by the end in the reply.
  if (!following_.begin(QStringLiteral("follow:") + poster)) return;
  // The button shows the change only while this cell still holds that post.
  auto showsPoster = [](YMTableViewCell *cell, const QString &id) {
    const WFMessageBodyPtr b = cell->data_.messageBody();
    return b && b->posterID == id;
  };
  if (showsPoster(this, poster)) attentionButton_->setSelected(follow);
  QPointer<YMTableViewCell> self(this);
  FollowedIdList::sendFollow(poster, follow, [self, poster, follow, row, showsPoster](bool ok) {
    if (!self) return;
    self->following_.end(ok);
    // Put back only while the cell still shows this poster; otherwise another post's button would
    // change.
    if (!ok && self->attentionButton_ && showsPoster(self, poster)) self->attentionButton_->setSelected(!follow);
    // Reports the row as it was at the press, since stamp_ may have changed by now; the poster's
    // id goes along with it.
    if (ok && self->delegate_) self->delegate_->attentionChangedWithIndex(row, poster);
  });
}
