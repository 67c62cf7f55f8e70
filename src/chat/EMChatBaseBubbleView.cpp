/*
 * Builds and runs the chat bubble widgets. A caller passes a message to setModel: the base picks
 * the background for the side, starts or drops the burn countdown and lays out, and a subclass
 * then fills in its own content. sizeToFit belongs after setModel, because sizeThatFits measures
 * the model just set. A mouse release reaches the virtual bubbleViewPressed, which chooses the
 * event, and sendEvent adds the model and routes it upward. Bubbles share the countdown values in
 * Preferences and a table that says which bubble counts which message.
 */
#include "EMChatBaseBubbleView.h"
#include "LiveText.h"
#include <QHash>
#include <QPointer>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <cmath>
#include <limits>
#include <QPainter>
#include <QPushButton>
#include <QTextOption>

#include "Application.h"
#include "Dispatch.h"
#include "ImageNamed.h"
#include "ImageView.h"
#include "NinePatch.h"
#include "Preferences.h"
#include "RemoteImage.h"
#include "ResponderRouter.h"
#include "RobotManager.h"
#include "Util.h"

namespace {

// Custom fields of a message. Only their presence is tested here; their values are not read.
const QString kBubbleYHJFKey = QStringLiteral("isYHJF");
const QString kBubbleTIDKey = QStringLiteral("TID");

// False for a null model or a model without a message, so callers may dereference both once this
// has returned true.
bool bubbleExtrasContain(const MessageModelPtr &model, const QString &key) {
  return model && model->message && model->message->customFields().contains(key);
}

QColor bubbleLinkColour() { return QColor(42, 169, 254); }

}  // namespace

// ---------------------------------------------------------------- detector

ChatLinkDetector::ChatLinkDetector()
    : pattern_(QStringLiteral(
                   // a web address with a scheme, or one starting "www."
                   "(?<link>(?:[A-Za-z][A-Za-z0-9+.-]*://|www\\.)[A-Za-z0-9\\-._~:/?#\\[\\]@!$&'()*+,;=%]+)"
                   // a phone number: an optional "+", digits with inner blanks or dashes
                   "|(?<phone>(?<![0-9A-Za-z])\\+?[0-9](?:[ \\-]?[0-9]){6,}(?![0-9A-Za-z]))"),
               QRegularExpression::UseUnicodePropertiesOption) {}

// Returns matches in text order and without overlaps, since globalMatch resumes after each hit.
// Positions are QString indices into the text as given, which is what the label's formats and the
// tap test also use. A phone number needs at least seven digits: "555-1234" matches, "12345" does
// not.
QList<ChatTextMatch> ChatLinkDetector::matches(const QString &text) const {
  QList<ChatTextMatch> out;
  auto it = pattern_.globalMatch(text);
  while (it.hasNext()) {
    const auto m = it.next();
    ChatTextMatch match;
    // A named group that took no part in the match starts at -1, so this tells which of the two
    // alternatives was hit.
    if (m.capturedStart(QStringLiteral("link")) >= 0) {
      QString link = m.captured(QStringLiteral("link"));
      // Closing punctuation after an address belongs to the sentence.
      while (!link.isEmpty() && QStringLiteral(".,;:!?)]'").contains(link.back())) link.chop(1);
      const QUrl url = QUrl::fromUserInput(link);
      if (!url.isValid() || url.host().isEmpty()) continue;
      match.kind = ChatTextMatch::Kind::Link;
      match.start = int(m.capturedStart(QStringLiteral("link")));
      match.length = int(link.size());
      match.text = link;
      match.url = link.startsWith(QLatin1String("www."), Qt::CaseInsensitive)
                      ? QUrl(QStringLiteral("http://") + link)
                      : QUrl(link);
    } else {
      match.kind = ChatTextMatch::Kind::PhoneNumber;
      match.start = int(m.capturedStart(QStringLiteral("phone")));
      match.length = int(m.capturedLength(QStringLiteral("phone")));
      // Inner blanks and dashes stay in the number as typed; whoever handles the event gets them
      // too.
      match.text = m.captured(QStringLiteral("phone"));
    }
    out.append(match);
  }
  return out;
}

// ---------------------------------------------------------------- countdown

QString BurnCountdown::storedValue(const QString &messageId) {
  // A null string means that nothing is stored, which startValue and setModel take as a countdown
  // not yet begun. A stored "0" is a real value and must stay distinct from it.
  const QVariant v = Preferences::standard().objectForKey(messageId);
  return v.isValid() ? v.toString() : QString();
}

void BurnCountdown::store(const QString &messageId, const QString &value) {
  Preferences::standard().setString(messageId, value);
}

// An empty id or one with no stored value is left alone, so calling this twice for a message does
// no harm.
void BurnCountdown::forget(const QString &messageId) {
  if (!messageId.isEmpty() && Preferences::standard().objectForKey(messageId).isValid())
    Preferences::standard().removeObject(messageId);
}

// Text without leading digits gives 0 and trailing text is ignored: " -3s" gives -3. Badge text
// and stored values are both read through this, so neither has to be a clean number.
qint64 BurnCountdown::integerValue(const QString &text) {
  // Blanks, an optional sign, then the digits up to the first other character.
  int i = 0;
  while (i < text.size() && text[i].isSpace()) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) negative = text[i++] == QLatin1Char('-');
  qint64 v = 0;
  for (; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i) {
    // Stops before the next step could overflow: up to this bound v * 10 + 9 still fits in 64
    // bits. Longer numbers are pinned to the largest or smallest value instead of wrapping round
    // to the other sign.
    if (v > (std::numeric_limits<qint64>::max() - 9) / 10) return negative ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
    v = v * 10 + (text[i].unicode() - '0');
  }
  return negative ? -v : v;
}

QString BurnCountdown::startValue(const QString &messageId) {
  const QString stored = storedValue(messageId);
  // A negative value starts over at 10, while 0 is kept. The test must stay the same as the one
  // for "fresh" in setModel, or the badge text and the first tick would disagree.
  if (stored.isNull() || integerValue(stored) < 0) return QStringLiteral("10");
  return stored;
}

// ---------------------------------------------------------------- base

EMChatBaseBubbleView::EMChatBaseBubbleView(QWidget *parent) : QWidget(parent) {
  backImageView_ = new ui::StretchImageView(this);
  // The background covers the whole bubble, so it has to let the mouse through for the bubble's
  // own handlers to see a tap.
  backImageView_->setAttribute(Qt::WA_TransparentForMouseEvents);
  numberLabel_ = new QLabel(this);
  numberLabel_->setAlignment(Qt::AlignCenter);
  QFont f = numberLabel_->font();
  f.setPixelSize(10);
  numberLabel_->setFont(f);
  // Red badge, white text, rounded to a circle.
  numberLabel_->setStyleSheet(
      QStringLiteral("background-color: red; color: white; border-radius: 6px;"));
  // Hidden explicitly before it becomes an edge mark: addEdgeMark shows a mark that was never
  // hidden by a call.
  numberLabel_->hide();
  addEdgeMark(numberLabel_);
  // The top of -3 lets the badge stand 3 pixels above the bubble, which works only while it lives
  // in the bubble's parent.
  placeEdgeMark(numberLabel_, QRect(3, -3, 12, 12));
}

// Marks still inside the bubble are deleted by Qt as its children. Those in the host would outlive
// it, so they are deleted here; the QPointer is null if the host has already destroyed them.
EMChatBaseBubbleView::~EMChatBaseBubbleView() {
  // Marks moved into the cell go with the bubble.
  for (const EdgeMark &m : std::as_const(edgeMarks_))
    if (m.widget && m.widget->parent() != this) delete m.widget.data();
}

// Registers a mark and moves it into the parent if there is one already. Without a parent it stays
// in the bubble until changeEvent sees one arrive.
void EMChatBaseBubbleView::addEdgeMark(QWidget *mark) {
  mark->setAttribute(Qt::WA_TransparentForMouseEvents);
  edgeMarks_.append(EdgeMark{mark, mark->geometry()});
  if (parentWidget()) {
    // Changing the parent hides a widget, so its state is noted first. A new child also reports
    // isHidden before its first show; only the explicit flag tells that from a real hide() call.
    const bool hidden = mark->isHidden() && mark->testAttribute(Qt::WA_WState_ExplicitShowHide);
    mark->setParent(parentWidget());
    mark->setVisible(!hidden);
    applyEdgeMark(edgeMarks_.last());
  }
}

// Stores the rectangle as well as applying it, so later moves and parent changes can work the
// position out again. A widget that was not registered with addEdgeMark is ignored.
void EMChatBaseBubbleView::placeEdgeMark(QWidget *mark, const QRect &inBubble) {
  for (EdgeMark &m : edgeMarks_) {
    if (m.widget != mark) continue;
    m.inBubble = inBubble;
    applyEdgeMark(m);
    return;
  }
}

void EMChatBaseBubbleView::applyEdgeMark(const EdgeMark &m) {
  if (!m.widget) return;
  if (m.widget->parent() == this) {
    m.widget->setGeometry(m.inBubble);
  } else {
    // In the host the mark needs host coordinates: with the bubble at (50, 20), the badge at (3,
    // -3) goes to (53, 17). Raising it keeps the bubble, now its sibling, from covering it.
    m.widget->setGeometry(m.inBubble.translated(pos()));
    m.widget->raise();
  }
}

// Marks in the host are siblings and do not move along with the bubble, so each move places them
// anew.
void EMChatBaseBubbleView::moveEvent(QMoveEvent *event) {
  QWidget::moveEvent(event);
  for (const EdgeMark &m : std::as_const(edgeMarks_)) applyEdgeMark(m);
}

void EMChatBaseBubbleView::changeEvent(QEvent *event) {
  QWidget::changeEvent(event);
  if (event->type() != QEvent::ParentChange) return;
  // Into the new parent (back into the bubble when it has none), shown or
  // hidden as before.
  QWidget *host = parentWidget() ? parentWidget() : this;
  for (const EdgeMark &m : std::as_const(edgeMarks_)) {
    // Skips marks whose widget is gone or that already sit in the right host; a needless setParent
    // would hide and show them again.
    if (!m.widget || m.widget->parent() == host) continue;
    const bool hidden = m.widget->isHidden() && m.widget->testAttribute(Qt::WA_WState_ExplicitShowHide);
    m.widget->setParent(host);
    m.widget->setVisible(!hidden);
    applyEdgeMark(m);
  }
}

QSizeF EMChatBaseBubbleView::sizeThatFits(const QSizeF &) const { return QSizeF(width(), height()); }

// The explicit layout is needed because resize to an unchanged size brings no resizeEvent, while
// the content may have changed.
void EMChatBaseBubbleView::sizeToFit() {
  const QSizeF s = sizeThatFits(QSizeF(width(), height()));
  resize(qRound(s.width()), qRound(s.height()));
  layoutSubviews();
}

namespace {
// The bubble counting each burn message down: the one that showed it last. A
// reload can leave an older bubble alive (a cell kept for reuse, a model made
// again); two counting one message would write its countdown back after it is gone.
QHash<QString, QPointer<EMChatBaseBubbleView>> &burnCounters() {
  static QHash<QString, QPointer<EMChatBaseBubbleView>> counters;
  return counters;
}
}  // namespace

// Can be called again on a bubble in use: a countdown from the previous model is replaced or
// dropped, and the background is chosen anew. Subclasses call this first, and its layoutSubviews
// is virtual, so their override runs before they have put in the new content.
void EMChatBaseBubbleView::setModel(const MessageModelPtr &model) {
  model_ = model;
  if (model_) model_->setBubbleView(this);
  // Only a received message that carries the field and has been read counts down. Own messages and
  // unread ones show no badge.
  const bool countdown = model_ && !model_->isSender && bubbleExtrasContain(model_, kBubbleYHJFKey) &&
                         model_->message && model_->message->read();
  if (countdown) {
    numberLabel_->show();
    numberLabel_->raise();
    const QString stored = BurnCountdown::storedValue(model_->messageId());
    // Must be worked out before the countdown starts, since the first tick stores a value and the
    // message would no longer look fresh.
    const bool fresh = stored.isNull() || BurnCountdown::integerValue(stored) < 0;
    numberLabel_->setText(BurnCountdown::startValue(model_->messageId()));
    ui::markLiveText(numberLabel_);  // counts down to the message's burning
    // Takes the message over from any earlier bubble, which finds out at its next tick and drops
    // its timer.
    burnCounters().insert(model_->messageId(), this);
    startCountdown(fresh);
  } else {
    numberLabel_->hide();
    timer_.reset();
  }
  const bool own = isOwn();
  const bool announcement = bubbleExtrasContain(model_, kBubbleTIDKey);
  const QString name = announcement ? (own ? QStringLiteral("chat_sender_lan") : QStringLiteral("chat_receiver_lan"))
                                    : (own ? QStringLiteral("chat_sender_bg_") : QStringLiteral("chat_receiver_bg"));
  backImageView_->setImage(ui::Image::named(name), own ? 5 : 35, 35);
  layoutSubviews();
}

void EMChatBaseBubbleView::startCountdown(bool tickAtOnce) {
  // Made once and kept for the bubble's life, because the timer's callback holds a raw pointer to
  // it. timer_ is declared after the queue and so is destroyed before it.
  if (!timerQueue_) timerQueue_ = std::make_unique<Dispatch::SerialQueue>(QStringLiteral("timerQueue"));
  timer_ = std::make_unique<RepeatingTimer>();
  QPointer<EMChatBaseBubbleView> self(this);
  const auto fire = [self, queue = timerQueue_.get()] {
    if (!self) return;
    // The tick goes through the bubble's own queue, then back to the main queue.
    queue->async([self] {
      Dispatch::mainAsync([self] {
        if (self) self->countdownTick();
      });
    });
  };
  // This runs before the timer is started, yet the tick passes the active test in countdownTick:
  // it is only queued here and reaches the main queue once the current call has returned.
  if (tickAtOnce) fire();
  timer_->start(1.0, fire);
}

// Lowers the badge by one, stores the result and reports the message at the end. A fresh message
// starts at 10 and ticks at once to 9; the tenth tick reads 1, stores 0 and calls the delegate,
// about nine seconds after the first.
void EMChatBaseBubbleView::countdownTick() {
  // A tick may still be on its way through the queues when the timer is paused or the model
  // changes, so it is dropped here if no timer is running.
  if (!model_ || !timer_ || !timer_->isActive()) return;
  const QString id = model_->messageId();
  if (burnCounters().value(id) != this) {
    timer_.reset();
    return;
  }
  const qint64 v = BurnCountdown::integerValue(numberLabel_->text());
  const QString next = QString::number(v - 1);
  numberLabel_->setText(next);
  BurnCountdown::store(model_->messageId(), next);
  // Also ends a countdown resumed from a stored 0: its first tick reads 0, stores -1 and asks for
  // the deletion.
  if (v <= 1) {
    timer_->stop();
    // The entry goes and the timer stops before the delegate is called, so a late tick for this
    // message finds nothing left to count.
    burnCounters().remove(id);
    if (delegate_) delegate_->shouldDeleteWithModel(model_);
  }
}

// The badge text and the stored value stay as they are, and continueTimer goes on from them.
void EMChatBaseBubbleView::pauseTimer() {
  if (timer_) timer_->stop();
}

void EMChatBaseBubbleView::continueTimer() {
  // Does nothing for a bubble without a countdown, one still running or one already at 0. The new
  // timer waits a full second, so pausing does not cost a count. If another bubble has taken the
  // message over meanwhile, the first tick drops this timer.
  if (timer_ && !timer_->isActive() && BurnCountdown::integerValue(numberLabel_->text()) > 0) startCountdown(false);
}

bool EMChatBaseBubbleView::countdownRunning() const { return timer_ && timer_->isActive(); }

QRect EMChatBaseBubbleView::contentRect() const {
  // Leaves 13 pixels on one side and 8 on the other, swapped by sender, and 8 above and below. The
  // sizes in the sizeThatFits methods build on this: 21 across and 16 down are added to the
  // content.
  return QRect(isOwn() ? 8 : 13, 8, width() - 21, height() - 16);
}

void EMChatBaseBubbleView::layoutSubviews() {
  backImageView_->setGeometry(rect());
  backImageView_->lower();
  for (const EdgeMark &m : std::as_const(edgeMarks_)) applyEdgeMark(m);
  numberLabel_->raise();
}

void EMChatBaseBubbleView::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  layoutSubviews();
}

void EMChatBaseBubbleView::mousePressEvent(QMouseEvent *event) {
  pressed_ = event->button() == Qt::LeftButton;
  // Accepting the press keeps it from passing to the parent widget and makes Qt deliver the
  // release here.
  event->accept();
}

void EMChatBaseBubbleView::mouseReleaseEvent(QMouseEvent *event) {
  // A press that is dragged off the bubble before the release does not count as a tap.
  if (pressed_ && rect().contains(event->position().toPoint())) bubbleViewPressed(event->position().toPoint());
  pressed_ = false;
  event->accept();
}

void EMChatBaseBubbleView::sendEvent(const char *name, QVariantMap userInfo) {
  // Set last, so a "message" key passed by a caller is overwritten with the bubble's model.
  userInfo.insert(QStringLiteral("message"), QVariant::fromValue(model_));
  ResponderRouter::sendRouterEvent(this, QString::fromLatin1(name), userInfo);
}

void EMChatBaseBubbleView::bubbleViewPressed(const QPoint &) { sendEvent(kRouterEventChatCellBubbleTapEventName); }

// ---------------------------------------------------------------- text label

ChatTextLabel::ChatTextLabel(QWidget *parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFont(EMChatTextBubbleView::textLabelFont());
}

void ChatTextLabel::setText(const QString &text, const QList<QTextLayout::FormatRange> &formats) {
  text_ = text;
  formats_ = formats;
  update();
}

// Painting, tap lookup and pointOfCharacter all build their layout here, so a tap is matched
// against the lines as they are drawn.
void ChatTextLabel::layoutText(QTextLayout &layout) const {
  QString s = text_;
  // QTextLayout breaks lines at the separator, not at "\n". One character replaces one, so format
  // ranges and match positions remain valid.
  s.replace(QLatin1Char('\n'), QChar::LineSeparator);
  layout.setText(s);
  layout.setFont(font());
  QTextOption option;
  // Breaks as the measurer does, so a measured text fits its label.
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.setFormats(formats_);
  layout.beginLayout();
  double y = 0;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLeadingIncluded(true);
    // One pixel of slack, so text exactly as wide as the label is not pushed onto another line.
    line.setLineWidth(width() + 1);
    line.setPosition(QPointF(0, y));
    y += line.height() + EMChatTextBubbleView::lineSpacing();
  }
  layout.endLayout();
}

int ChatTextLabel::characterIndexAt(const QPointF &point) const {
  if (!rect().contains(point.toPoint())) return -1;
  QTextLayout layout;
  layoutText(layout);
  for (int i = 0; i < layout.lineCount(); ++i) {
    const QTextLine line = layout.lineAt(i);
    const double top = std::floor(line.y()), bottom = std::ceil(line.y() + line.height());
    if (point.y() < top || point.y() > bottom) continue;
    // The blank space beside a short line belongs to no character, so a tap to the right of a link
    // does not open it.
    if (point.x() < line.x() || point.x() > line.x() + line.naturalTextWidth()) continue;
    // CursorOnCharacter gives the character under the point; the default would give the nearest
    // gap and could name the next one.
    return line.xToCursor(point.x(), QTextLine::CursorOnCharacter);
  }
  return -1;
}

QPointF ChatTextLabel::pointOfCharacter(int i) const {
  QTextLayout layout;
  layoutText(layout);
  const QTextLine line = layout.lineForTextPosition(i);
  if (!line.isValid()) return {};
  const double x0 = line.cursorToX(i), x1 = line.cursorToX(i + 1);
  return QPointF((x0 + x1) / 2, line.y() + line.height() / 2);
}

void ChatTextLabel::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setPen(Qt::black);
  QTextLayout layout;
  layoutText(layout);
  layout.draw(&p, QPointF(0, 0));
}

// ---------------------------------------------------------------- text

EMChatTextBubbleView::EMChatTextBubbleView(QWidget *parent) : EMChatBaseBubbleView(parent) {
  textLabel_ = new ChatTextLabel(this);
}

QFont EMChatTextBubbleView::textLabelFont() {
  QFont f = QApplication::font();
  f.setPixelSize(14);
  return f;
}

// Text wraps at 200 pixels and its height is in effect unlimited. The font must be the one
// ChatTextLabel draws with, or the measured size would not fit.
QSizeF EMChatTextBubbleView::textSize(const QString &text) {
  // Both system branches measure on the same font metrics here.
  if (ui::Application::systemVersion() >= 7) return Util::sizeWithString(text, QSizeF(200, 1e7), textLabelFont());
  return Util::sizeWithString(text, QSizeF(200, 1e7), textLabelFont());
}

double EMChatTextBubbleView::heightForBubbleWithObject(const MessageModelPtr &model) {
  // Just the 8 pixels above and below, with no text between them.
  if (!model) return 16;
  QString text = model->content;
  // The robot bubble's setModel puts this menu text into model->content; reading it from the
  // manager gives the height even before that has happened.
  if (model->message && RobotManager::sharedInstance().isRobotMenuMessage(*model->message))
    text = RobotManager::sharedInstance().getRobotMenuMessageContent(*model->message);
  return std::ceil(textSize(text).height()) + 16;
}

QSizeF EMChatTextBubbleView::sizeThatFits(const QSizeF &) const {
  const QSizeF t = textSize(model() ? model()->content : QString());
  return QSizeF(std::ceil(t.width()) + 24, std::max(std::ceil(t.height()) + 16, 40.0));
}

void EMChatTextBubbleView::setModel(const MessageModelPtr &model) {
  EMChatBaseBubbleView::setModel(model);
  // Must come before the highlighting, which builds its ranges from matches_ and also hands the
  // text to the label.
  matches_ = detector_.matches(model ? model->content : QString());
  highlightLinksWithIndex(-1);
}

void EMChatTextBubbleView::highlightLinksWithIndex(int index) {
  QList<QTextLayout::FormatRange> formats;
  for (const ChatTextMatch &m : matches_) {
    QTextLayout::FormatRange r;
    r.start = m.start;
    r.length = m.length;
    // With -1, as every call here passes, all matches get the link colour.
    r.format.setForeground(index >= 0 && m.contains(index) ? QColor(Qt::gray) : bubbleLinkColour());
    if (m.kind != ChatTextMatch::Kind::PhoneNumber) r.format.setFontUnderline(true);
    formats.append(r);
  }
  textLabel_->setText(model() ? model()->content : QString(), formats);
}

void EMChatTextBubbleView::layoutSubviews() {
  EMChatBaseBubbleView::layoutSubviews();
  if (textLabel_) textLabel_->setGeometry(contentRect());
}

QPoint EMChatTextBubbleView::pointOfCharacter(int i) const {
  return (textLabel_->pointOfCharacter(i) + textLabel_->pos()).toPoint();
}

// Finds the character under the tap and sends one event for the first match that holds it. A tap
// outside the matches sends nothing, except in the case at the end.
void EMChatTextBubbleView::bubbleViewPressed(const QPoint &point) {
  int index = -1;
  if (rect().contains(point) && textLabel_->geometry().contains(point))
    index = textLabel_->characterIndexAt(point - textLabel_->pos());
  highlightLinksWithIndex(-1);
  for (const ChatTextMatch &m : matches_) {
    if (index < 0 || !(m.start <= index && index < m.start + m.length)) continue;
    if (m.kind == ChatTextMatch::Kind::Link && m.url.isValid()) {
      sendEvent(kRouterEventTextURLTapEventName, {{QStringLiteral("url"), m.url}});
    } else if (m.kind == ChatTextMatch::Kind::PhoneNumber) {
      sendEvent(kRouterEventTextURLTapEventName, {{QStringLiteral("phoneNumber"), m.text}});
    } else if (m.kind == ChatTextMatch::Kind::MenuItem) {
      sendEvent(kRouterEventMenuTapEventName, {{QStringLiteral("text"), m.text}});
    } else {
      continue;
    }
    break;
  }
  // With no match in the text at all, a tap anywhere on such a message sends the message itself.
  // One link or number is enough to turn this off.
  if (matches_.isEmpty() && bubbleExtrasContain(model(), kBubbleTIDKey))
    sendEvent(kRouterEventTextURLTapEventName, {{QStringLiteral("messages"), QVariant::fromValue(model()->message)}});
}

// ---------------------------------------------------------------- robot

EMRobotChatTextBubbleView::EMRobotChatTextBubbleView(QWidget *parent) : EMChatTextBubbleView(parent) {}

// Replaces the link matches with the menu's choices. It writes the menu text into the shared
// model, which is what sizeThatFits measures, so the bubble is to be sized after this call.
// Messages that are no menu, or have no "choice", stay plain text bubbles.
void EMRobotChatTextBubbleView::setModel(const MessageModelPtr &model) {
  EMChatTextBubbleView::setModel(model);
  if (!model || !model->message) return;
  RobotManager &robots = RobotManager::sharedInstance();
  const QVariantMap msgtype = model->message->customFields().value(QStringLiteral("msgtype")).toMap();
  if (!robots.isRobotMenuMessage(*model->message) || !msgtype.contains(QStringLiteral("choice"))) return;
  const QVariantList list = msgtype.value(QStringLiteral("choice")).toMap().value(QStringLiteral("list")).toList();
  model->content = robots.getRobotMenuMessageContent(*model->message);
  matches_.clear();
  for (const QVariant &item : list) {
    const QString text = item.toString();
    const int at = int(model->content.indexOf(text));
    // indexOf finds an empty string at 0, which would make a match of no length; a choice missing
    // from the text cannot be tapped.
    if (text.isEmpty() || at < 0) continue;
    ChatTextMatch m;
    m.kind = ChatTextMatch::Kind::MenuItem;
    m.start = at;
    m.length = int(text.size());
    m.text = text;
    matches_.append(m);
  }
  highlightLinksWithIndex(-1);
}

// ---------------------------------------------------------------- cover

EMChatTextYHJFBubbleView::EMChatTextYHJFBubbleView(QWidget *parent) : EMChatBaseBubbleView(parent) {
  button_ = new QPushButton(QStringLiteral("点击查看"), this);
  button_->setFlat(true);
  button_->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; color: #c0c0c0; }"));
  // The button takes its own clicks, so they never reach the bubble's mouse handlers. Both ways
  // end in the same event, and the point is not used.
  connect(button_, &QPushButton::clicked, this, [this] { bubbleViewPressed(QPoint()); });
}

void EMChatTextYHJFBubbleView::layoutSubviews() {
  EMChatBaseBubbleView::layoutSubviews();
  if (button_) button_->setGeometry(contentRect());
}

void EMChatTextYHJFBubbleView::bubbleViewPressed(const QPoint &) { sendEvent(kRouterEventChatCellTHJFTapEventName); }

// ---------------------------------------------------------------- image

namespace {
QSizeF bubbleImageSides(const MessageModelPtr &model) {
  double w = model ? model->size.width() : 0, h = model ? model->size.height() : 0;
  // An unknown side makes the picture a 120 square, which also keeps sizeThatFits from dividing by
  // zero.
  if (w == 0 || h == 0) w = h = 120;
  return {w, h};
}
}  // namespace

EMChatImageBubbleView::EMChatImageBubbleView(QWidget *parent) : EMChatBaseBubbleView(parent) {
  imageView_ = new ui::ImageView(this);
  imageView_->setAttribute(Qt::WA_TransparentForMouseEvents);
}

double EMChatImageBubbleView::heightForBubbleWithObject(const MessageModelPtr &model) {
  const double w = model ? model->size.width() : 0, h = model ? model->size.height() : 0;
  // Has to agree with the height from sizeThatFits: 240 by 120 gives 120 * 120 / 240 + 16 = 76 in
  // both, and square, tall or unknown sizes give 136.
  if (w > h && w != 0 && h != 0) return h * 120 / w + 16;
  return 136;
}

QSizeF EMChatImageBubbleView::sizeThatFits(const QSizeF &) const {
  const QSizeF s = bubbleImageSides(model());
  // The longer side becomes 120 and the other keeps the proportion: 240 by 120 gives a bubble of
  // 141 by 76, 60 by 120 one of 81 by 136.
  if (s.width() > s.height()) return {141, s.height() * 120 / s.width() + 16};
  return {s.width() * 120 / s.height() + 21, 136};
}

void EMChatImageBubbleView::setModel(const MessageModelPtr &model) {
  EMChatBaseBubbleView::setModel(model);
  if (!model) return;
  QImage img = model->isSender ? model->image : model->thumbnailImage;
  if (img.isNull()) img = model->image;
  // A message's picture is read from its thumbnail file only now.
  if (img.isNull() && model->thumbnailImage.isNull()) img = model->thumbnailFromFile();
  if (!img.isNull()) {
    // A download begun for an earlier message could otherwise finish later and replace this
    // picture.
    RemoteImage::cancel(imageView_);
    imageView_->setImage(img);
  } else {
    RemoteImage::setImage(imageView_, model->imageRemoteURL, ui::Image::named(QStringLiteral("imageDownloadFail")));
  }
}

void EMChatImageBubbleView::layoutSubviews() {
  EMChatBaseBubbleView::layoutSubviews();
  if (imageView_) imageView_->setGeometry(contentRect());
}

void EMChatImageBubbleView::bubbleViewPressed(const QPoint &) { sendEvent(kRouterEventImageBubbleTapEventName); }

EMChatVideoBubbleView::EMChatVideoBubbleView(QWidget *parent) : EMChatImageBubbleView(parent) {
  playButton_ = new QPushButton(this);
  playButton_->setFlat(true);
  playButton_->setIcon(QIcon(QPixmap::fromImage(ui::Image::named(QStringLiteral("chat_video_play.png")))));
  playButton_->setIconSize(QSize(50, 50));
  playButton_->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
  // Only the button sends the video event; a tap beside it still sends the inherited image event.
  connect(playButton_, &QPushButton::clicked, this, [this] { sendEvent(kRouterEventChatCellVideoTapEventName); });
}

void EMChatVideoBubbleView::layoutSubviews() {
  EMChatImageBubbleView::layoutSubviews();
  if (playButton_) {
    playButton_->setGeometry(width() / 2 - 25, height() / 2 - 25, 50, 50);
    playButton_->raise();
  }
}

// ---------------------------------------------------------------- location

EMChatLocationBubbleView::EMChatLocationBubbleView(QWidget *parent) : EMChatBaseBubbleView(parent) {
  locationImageView_ = new ui::StretchImageView(this);
  locationImageView_->setAttribute(Qt::WA_TransparentForMouseEvents);
  locationImageView_->resize(95, 95);
  locationImageView_->setImage(ui::Image::named(QStringLiteral("chat_location_preview")), 10, 10);
  // The pale map would swallow the white address: a dark band lies under it.
  addressBand_ = new QWidget(locationImageView_);
  addressBand_->setAttribute(Qt::WA_StyledBackground);
  addressBand_->setStyleSheet(QStringLiteral(
      "background: rgba(0,0,0,120); border-bottom-left-radius: 4px; border-bottom-right-radius: 4px;"));
  addressLabel_ = new QLabel(locationImageView_);
  // The address comes with the message; QLabel would otherwise guess the format and might render
  // markup in it.
  addressLabel_->setTextFormat(Qt::PlainText);
  addressLabel_->setFont(addressFont());
  addressLabel_->setWordWrap(true);
  addressLabel_->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
}

QFont EMChatLocationBubbleView::addressFont() {
  QFont f = QApplication::font();
  f.setPixelSize(10);
  return f;
}

QSizeF EMChatLocationBubbleView::sizeThatFits(const QSizeF &) const {
  const QSizeF t = Util::sizeWithString(model() ? model()->address : QString(), QSizeF(130, 25), addressFont());
  // At least 95 for the map plus 21 for the margins. A wider address widens the bubble: 120.4
  // gives 121 + 21 = 142. The height is 95 + 16.
  return {t.width() < 95 ? 116 : std::ceil(t.width()) + 21, 111};
}

void EMChatLocationBubbleView::setModel(const MessageModelPtr &model) {
  EMChatBaseBubbleView::setModel(model);
  addressLabel_->setText(model ? model->address : QString());
}

void EMChatLocationBubbleView::layoutSubviews() {
  EMChatBaseBubbleView::layoutSubviews();
  if (!locationImageView_) return;
  locationImageView_->setGeometry(contentRect());
  // Coordinates are relative to the map, the parent of label and band. With a map 95 high, the
  // label covers 65 to 90 and the band 63 to 95.
  addressLabel_->setGeometry(5, locationImageView_->height() - 30, locationImageView_->width() - 10, 25);
  addressBand_->setGeometry(0, locationImageView_->height() - 32, locationImageView_->width(), 32);
  addressBand_->setVisible(!addressLabel_->text().isEmpty());
  addressLabel_->raise();
}

void EMChatLocationBubbleView::bubbleViewPressed(const QPoint &) { sendEvent(kRouterEventLocationBubbleTapEventName); }

// ---------------------------------------------------------------- voice

EMChatAudioBubbleView::EMChatAudioBubbleView(QWidget *parent) : EMChatBaseBubbleView(parent) {
  animationView_ = new QLabel(this);
  animationView_->resize(25, 25);
  animationView_->setScaledContents(true);
  timeLabel_ = new QLabel(this);
  timeLabel_->resize(30, 15);
  QFont f = QApplication::font();
  f.setPixelSize(14);
  f.setBold(true);
  timeLabel_->setFont(f);
  timeLabel_->setAlignment(Qt::AlignCenter);
  timeLabel_->setStyleSheet(QStringLiteral("color: gray; background: transparent;"));
  dot_ = new QLabel(this);
  dot_->resize(10, 10);
  dot_->setStyleSheet(QStringLiteral("background-color: red; border-radius: 5px;"));
  addEdgeMark(dot_);
  for (int i = 0; i < 4; ++i) {
    senderFrames_.append(ui::Image::named(QStringLiteral("chat_sender_audio_playing_00%1").arg(i)));
    receiverFrames_.append(ui::Image::named(QStringLiteral("chat_receiver_audio_playing00%1").arg(i)));
  }
  animation_ = std::make_unique<RepeatingTimer>();
}

EMChatAudioBubbleView::~EMChatAudioBubbleView() = default;

void EMChatAudioBubbleView::setModel(const MessageModelPtr &model) {
  EMChatBaseBubbleView::setModel(model);
  if (!model) return;
  if (model->time != 0) timeLabel_->setText(QStringLiteral("%1'").arg(model->time));
  // The dot marks a received voice message that has not been played yet.
  dot_->setVisible(!model->isSender && !model->isPlayed);
  updateAnimation();
  // The base has already laid out once, before the dot and the animation state were updated, so it
  // is done again.
  layoutSubviews();
}

bool EMChatAudioBubbleView::isAnimating() const { return animation_ && animation_->isActive(); }

void EMChatAudioBubbleView::updateAnimation() {
  const bool own = isOwn();
  const QList<QImage> &frames = own ? senderFrames_ : receiverFrames_;
  if (model() && model()->isPlaying) {
    // An animation already running is left alone, so setting the model again during playback does
    // not jump back to the first frame.
    if (!animation_->isActive()) {
      frame_ = 0;
      animationView_->setPixmap(QPixmap::fromImage(frames.value(0)));
      // Four frames a second: the whole cycle takes one second.
      animation_->start(0.25, [this] {
        // The side is looked up at each step, since the bubble may be given another model while
        // the timer runs.
        const QList<QImage> &fr = isOwn() ? senderFrames_ : receiverFrames_;
        frame_ = (frame_ + 1) % int(fr.size());
        animationView_->setPixmap(QPixmap::fromImage(fr.value(frame_)));
      });
    }
  } else {
    animation_->stop();
    animationView_->setPixmap(QPixmap::fromImage(ui::Image::named(
        own ? QStringLiteral("chat_sender_audio_playing_full") : QStringLiteral("chat_receiver_audio_playing_full"))));
  }
}

void EMChatAudioBubbleView::layoutSubviews() {
  EMChatBaseBubbleView::layoutSubviews();
  if (!animationView_) return;
  const int y = (height() - 25) / 2;
  if (isOwn()) {
    // For the 81 by 41 bubble the icon lands at x 43 and the time at x 8. On the received side the
    // icon is at 13, the time at 48 and the dot at 73, 5 pixels above the edge.
    animationView_->move(width() - 5 - 25 - 8, y);
    timeLabel_->move(animationView_->x() - 5 - timeLabel_->width(),
                     animationView_->geometry().center().y() - timeLabel_->height() / 2);
    dot_->hide();
  } else {
    // Layout also runs during playback, on a resize for instance; without this test it would
    // overwrite the current frame with the still picture.
    if (!isAnimating())
      animationView_->setPixmap(QPixmap::fromImage(ui::Image::named(QStringLiteral("chat_receiver_audio_playing_full"))));
    animationView_->move(13, y);
    timeLabel_->move(animationView_->x() + animationView_->width() + 10,
                     animationView_->geometry().center().y() - timeLabel_->height() / 2);
    // Straddles the bubble's top edge, whole.
    placeEdgeMark(dot_, QRect(QPoint(timeLabel_->x() + timeLabel_->width() - dot_->width() / 2, -dot_->height() / 2),
                              dot_->size()));
  }
}

void EMChatAudioBubbleView::bubbleViewPressed(const QPoint &) { sendEvent(kRouterEventAudioBubbleTapEventName); }
