// The chat screen's history: pages from the local store, time rows, the
// table's rows and cells, and the table following new and changed messages.
// Loading and formatting run on the screen's serial queue; every change the
// table sees happens on the main thread.
#include <QCoreApplication>
#include <QScrollBar>
#include <QSet>

#include "ChatViewController.h"
#include "ChatMessageExt.h"
#include "Dispatch.h"
#include "EMChatViewBaseCell.h"
#include "ImChatService.h"
#include "MessageModelManager.h"
#include "NSDateCategory.h"
#include "SlimeRefreshView.h"

namespace {
bool historyNeedsTimeRow(const QDateTime &date, const QDateTime &tag) {
  // An empty tag reads as 1970, so the first message always gets a row.
  const qint64 tagMs = tag.isValid() ? tag.toMSecsSinceEpoch() : 0;
  const qint64 apart = date.toMSecsSinceEpoch() - tagMs;
  return apart > 60 * 1000 || apart < -60 * 1000;
}

bool historyIsBurn(const MessageModelPtr &model) {
  return model && ChatMessageExt::isBurnAfterReading(model->message);
}
}  // namespace

std::shared_ptr<MessageModel> ChatViewController::modelFor(const ImMessagePtr &message) const {
  return MessageModelManager::modelWithMessage(message, chatService());
}

ChatViewController::ShownModels ChatViewController::shownModels() const {
  ShownModels shown;
  shown.reserve(dataSource_.size());
  for (const ChatRow &row : dataSource_)
    if (row.model) shown.insert(row.model->messageId(), row.model);
  return shown;
}

void ChatViewController::forgetHeightsOfRebuilt(const QList<ChatRow> &before) {
  QHash<QString, const MessageModel *> kept;
  kept.reserve(dataSource_.size());
  for (const ChatRow &row : dataSource_)
    if (row.model) kept.insert(row.model->messageId(), row.model.get());
  for (const ChatRow &row : before) {
    if (!row.model) continue;
    const QString id = row.model->messageId();
    const auto it = kept.constFind(id);
    if (it != kept.constEnd() && *it != row.model.get()) rowHeights_.remove(id);
  }
}

QList<ChatRow> ChatViewController::formatMessage(const ImMessagePtr &message, const ShownModels &shown) {
  QList<ChatRow> rows;
  if (!message) return rows;
  const QDateTime date = NSDateCategory::dateWithTimeIntervalInMilliSecondSince1970(double(message->timeMs()));
  {
    QMutexLocker lock(&tagMutex_);
    if (historyNeedsTimeRow(date, chatTagDate_)) {
      rows.append(ChatRow{NSDateCategory::formattedTime(date), nullptr});
      chatTagDate_ = date;
    }
  }
  // One model a message: a row rebuilt for an unchanged message keeps its model.
  const MessageModelPtr old = shown.value(message->msgId());
  if (old && MessageModelManager::stillShows(*old, *message)) rows.append(ChatRow{QString(), old});
  else if (MessageModelPtr model = modelFor(message)) rows.append(ChatRow{QString(), model});
  return rows;
}

QList<ChatRow> ChatViewController::formatMessages(const ImMessageList &messages, const ShownModels &shown) {
  QList<ChatRow> rows;
  rows.reserve(messages.size() + messages.size() / 4);
  for (const ImMessagePtr &m : messages) rows += formatMessage(m, shown);
  return rows;
}

void ChatViewController::loadMessagesBefore(const ImMessagePtr &before, int count, bool append) {
  if (!messageQueue_ || !conversation_) return;
  const ImConversationPtr conversation = conversation_;
  QPointer<ChatViewController> self(this);
  // The destructor drains the queue before the screen goes, so `this` is
  // valid inside the job; the main-thread part is dropped once it is gone.
  // A reload keeps the models of messages that did not change.
  const ShownModels shown = append ? ShownModels() : shownModels();
  // An older page goes back from the first loaded message's place in the
  // store, so the messages of its millisecond come once. Should that
  // message have left the store meanwhile, the page brings its whole
  // millisecond: the ones shown already (at the top, beside it) are dropped.
  QSet<QString> shownAtSeam;
  if (append && before)
    for (const ImMessagePtr &m : std::as_const(messages_)) {
      if (m->timeMs() != before->timeMs()) break;
      shownAtSeam.insert(m->msgId());
    }
  if (append) olderPageComing_ = true;
  messageQueue_->async([this, self, conversation, before, count, append, shown, shownAtSeam]() {
    ImMessageList page = conversation->fetchStoredPage(before, count);
    if (!shownAtSeam.isEmpty())
      page.removeIf([&](const ImMessagePtr &m) { return shownAtSeam.contains(m->msgId()); });
    if (page.isEmpty()) {
      if (append) Dispatch::mainAsync(this, [this]() { olderPageComing_ = false; });
      return;
    }
    const QList<ChatRow> rows = formatMessages(page, shown);
    // A kept model goes on with its own message, equal to the stored one.
    int i = 0;
    for (const ChatRow &row : rows)
      if (row.model && i < page.size()) page[i++] = row.model->message;
    Dispatch::mainAsync(this, [this, page, rows, append]() { applyPage(page, rows, append); });
  });
}

void ChatViewController::applyPage(const ImMessageList &page, const QList<ChatRow> &rows, bool append) {
  int oldCount = 0;
  // An older page keeps the first row in sight where it is: its index now,
  // and how far above the list's top edge its top lies.
  int keptRow = -1, keptTop = 0;
  if (append) {
    olderPageComing_ = false;
    const int offset = tableView()->contentOffset().y();
    const ui::IndexPath inSight = tableView()->indexPathForRowAtPoint(QPoint(0, offset));
    if (inSight.isValid()) {
      keptRow = inSight.row;
      keptTop = tableView()->rectForRowAtIndexPath(inSight).top() - offset;
    }
  }
  if (!append) {
    const QList<ChatRow> before = dataSource_;
    messages_ = page;
    dataSource_ = rows;
    forgetHeightsOfRebuilt(before);
    reloadedIds_.clear();
    reloadedIds_.reserve(page.size());
    for (const ImMessagePtr &m : page) reloadedIds_.insert(m->msgId());
  } else {
    messages_ = page + messages_;
    // The seam never shows the same time twice: the older page keeps its row.
    if (!dataSource_.isEmpty() && dataSource_.first().isTime()) {
      const QString top = dataSource_.first().timeText;
      for (int i = rows.size() - 1; i >= 0; --i) {
        if (rows[i].isTime() && rows[i].timeText == top) {
          dataSource_.removeFirst();
          // The time row in sight went: the row under it is kept in place.
          if (keptRow == 0) keptTop += tableView()->rectForRowAtIndexPath(ui::IndexPath::indexPathForRow(0, 0)).height();
          else if (keptRow > 0) --keptRow;
          break;
        }
      }
    }
    oldCount = int(dataSource_.size());
    dataSource_ = rows + dataSource_;
    QMutexLocker lock(&tagMutex_);
    chatTagDate_ = NSDateCategory::dateWithTimeIntervalInMilliSecondSince1970(double(messages_.last()->timeMs()));
  }
  tableView()->reloadData();
  if (keptRow >= 0 && keptRow < oldCount) {
    const int row = int(rows.size()) + keptRow;
    scrollToRowAtTop(row);
    tableView()->setContentOffset(
        QPoint(0, tableView()->rectForRowAtIndexPath(ui::IndexPath::indexPathForRow(row, 0)).top() - keptTop));
  } else {
    scrollToRowAtTop(int(dataSource_.size()) - oldCount - 1);
  }
  // Read before a receipt removed one of them (a reload at reconnect).
  dropOpenedOwnBurn(page);
  ackLoaded(page);
  messageQueue_->async([this, page]() {
    for (const ImMessagePtr &m : page) downloadMessageAttachments(m);
  });
}

void ChatViewController::scrollToRowAtTop(int row) {
  if (row < 0 || row >= dataSource_.size()) return;
  tableView()->scrollToRowAtIndexPath(ui::IndexPath::indexPathForRow(row, 0), ui::TableView::ScrollPosition::Top, false);
}

void ChatViewController::onRefreshStart(SlimeRefreshView *view) {
  // One older page at a time: a second one asked before the first came
  // would be the same page again.
  if (!olderPageComing_) {
    {
      QMutexLocker lock(&tagMutex_);
      chatTagDate_ = QDateTime();
    }
    if (!messages_.isEmpty()) loadMessagesBefore(messages_.first(), kPageSize, true);
  }
  if (view) view->finishRefresh();
}

void ChatViewController::scrollViewDidWheelToTop(ui::TableView *) { slimeView()->beginRefresh(); }

void ChatViewController::addMessage(const ImMessagePtr &message) {
  if (!message || !messageQueue_) return;
  // Received ones still waiting come first: rows keep the order of arrival.
  takeAllArrived();
  addMessages({message});
}

void ChatViewController::addMessages(const ImMessageList &arrived) {
  if (!messageQueue_) return;
  // A reload shown since they were stored brought them already; one still
  // on its way is checked once its rows come (rowsNotReloaded).
  ImMessageList messages;
  for (const ImMessagePtr &m : arrived)
    if (m && !reloadedIds_.contains(m->msgId())) messages << m;
  if (messages.isEmpty()) return;
  messages_ += messages;
  messageQueue_->async([this, messages]() {
    const QList<ChatRow> formatted = formatMessages(messages);
    Dispatch::mainAsync(this, [this, formatted]() {
      const QList<ChatRow> rows = rowsNotReloaded(formatted);
      if (rows.isEmpty()) return;
      // Only the new rows are filled: the rows on screen keep their cells and
      // pictures (a batch of album pictures would refill every one of them
      // for each picture added).
      QList<ui::IndexPath> added;
      for (qsizetype i = 0; i < rows.size(); ++i)
        added << ui::IndexPath::indexPathForRow(int(dataSource_.size() + i), 0);
      dataSource_ += rows;
      tableView()->insertRowsAtIndexPaths(added, ui::TableView::RowAnimation::None);
      if (!dataSource_.isEmpty())
        tableView()->scrollToRowAtIndexPath(ui::IndexPath::indexPathForRow(int(dataSource_.size()) - 1, 0),
                                            ui::TableView::ScrollPosition::Bottom, true);
    });
  });
}

QList<ChatRow> ChatViewController::rowsNotReloaded(const QList<ChatRow> &rows) const {
  if (reloadedIds_.isEmpty()) return rows;
  QList<ChatRow> out;
  out.reserve(rows.size());
  for (qsizetype i = 0; i < rows.size(); ++i) {
    // A time row goes with the message below it.
    const ChatRow &row = rows[i].isTime() && i + 1 < rows.size() ? rows[i + 1] : rows[i];
    if (row.model && reloadedIds_.contains(row.model->messageId())) continue;
    out << rows[i];
  }
  return out;
}

void ChatViewController::reloadTableViewDataWithMessage(const ImMessagePtr &message, bool reveal) {
  if (!message || !messageQueue_ || !conversation_) return;
  if (conversation_->peer() != message->chatPeer()) return;
  messageQueue_->async([this, message, reveal]() {
    const MessageModelPtr model = modelFor(message);
    Dispatch::mainAsync(this, [this, model, message, reveal]() {
      for (int i = 0; i < dataSource_.size(); ++i) {
        const MessageModelPtr &old = dataSource_[i].model;
        if (!old || old->messageId() != message->msgId()) continue;
        dataSource_[i].model = model;
        // A download may change the row's size: measure it again.
        rowHeights_.remove(message->msgId());
        const ui::IndexPath path = ui::IndexPath::indexPathForRow(i, 0);
        tableView()->reloadRowsAtIndexPaths({path}, ui::TableView::RowAnimation::None);
        if (reveal) tableView()->scrollToRowAtIndexPath(path, ui::TableView::ScrollPosition::None);
        return;
      }
    });
  });
}

void ChatViewController::downloadMessageAttachments(const ImMessagePtr &message) {
  if (!message) return;
  const ImMessageBody body = message->firstBody();
  const auto due = [](ImAttachmentState s) {
    return s == ImAttachmentState::Failed || s == ImAttachmentState::NotDownloaded;
  };
  ImChatService *chat = &chatService();
  QPointer<ChatViewController> self(this);
  if (body.bodyKind == ImBodyType::Image || body.bodyKind == ImBodyType::Video) {
    if (!due(body.thumbnailState)) return;
    Dispatch::mainAsync(this, [self, chat, message]() {
      chat->downloadThumbnailAsync(message, {}, [self](const ImMessagePtr &m, const ImError &error) {
        if (!self) return;
        if (error.isError())
          self->showHint(QStringLiteral("缩略图下载失败"));
        else
          self->reloadTableViewDataWithMessage(m);
      });
    });
  } else if (body.bodyKind == ImBodyType::Voice) {
    if (!due(body.downloadState)) return;
    // The row follows when the service reports the finished download.
    Dispatch::mainAsync(this, [chat, message]() { chat->downloadAttachmentAsync(message, {}, {}); });
  }
}

void ChatViewController::reloadData() {
  {
    QMutexLocker lock(&tagMutex_);
    chatTagDate_ = QDateTime();
  }
  const QList<ChatRow> before = dataSource_;
  dataSource_ = formatMessages(messages_, shownModels());
  forgetHeightsOfRebuilt(before);
  tableView()->reloadData();
  if (!isInvisible_) {
    ackLoaded(messages_);
    _markAllMessageAsRead(true);
  }
}

void ChatViewController::scrollViewToBottom(bool animated) {
  ui::TableView *table = tableView();
  const int visible = table->viewport()->height();
  if (table->contentHeight() > visible)
    table->setContentOffset(QPoint(0, int(table->contentHeight()) - visible), animated);
}

// ---------------------------------------------------------------- table

int ChatViewController::numberOfRowsInSection(ui::TableView *, int) { return int(dataSource_.size()); }

ui::TableViewCell *ChatViewController::cellForRowAtIndexPath(ui::TableView *table, const ui::IndexPath &indexPath) {
  if (indexPath.row < 0 || indexPath.row >= dataSource_.size()) return nullptr;
  // A copy: filling a cell may reach code that changes the rows.
  const ChatRow row = dataSource_[indexPath.row];
  if (row.isTime()) {
    auto *cell = qobject_cast<EMChatTimeCell *>(table->dequeueReusableCellWithIdentifier(QStringLiteral("MessageCellTime")));
    if (!cell) cell = new EMChatTimeCell(QStringLiteral("MessageCellTime"));
    cell->setBackgroundColor(Qt::transparent);
    cell->setSelectionStyle(ui::TableViewCell::SelectionStyle::None);
    cell->textLabel()->setText(row.timeText);
    return cell;
  }
  const QString identifier = EMChatViewBaseCell::cellIdentifierForMessageModel(row.model);
  if (historyIsBurn(row.model)) {
    // Never reused: a countdown must not move to another message.
    auto *cell = new EMChatViewCell(row.model, identifier);
    cell->setBackgroundColor(Qt::transparent);
    cell->setSelectionStyle(ui::TableViewCell::SelectionStyle::None);
    cell->setDelegate(this);
    cell->setMessageModel(row.model);
    menuFollowsMessage(cell, row.model->messageId());
    return cell;
  }
  auto *cell = qobject_cast<EMChatViewCell *>(table->dequeueReusableCellWithIdentifier(identifier));
  if (!cell) {
    cell = new EMChatViewCell(row.model, identifier);
    cell->setBackgroundColor(Qt::transparent);
    cell->setSelectionStyle(ui::TableViewCell::SelectionStyle::None);
  }
  cell->setMessageModel(row.model);
  menuFollowsMessage(cell, row.model->messageId());
  return cell;
}

double ChatViewController::heightForRowAtIndexPath(ui::TableView *table, const ui::IndexPath &indexPath) {
  if (indexPath.row < 0 || indexPath.row >= dataSource_.size()) return 0;
  const ChatRow &row = dataSource_[indexPath.row];
  if (row.isTime()) return kTimeRowHeight;
  const QString id = row.model->messageId();
  const auto it = rowHeights_.constFind(id);
  if (it != rowHeights_.constEnd()) return *it;
  const double h = EMChatViewCell::tableViewHeightForRowAtIndexPath(table, indexPath, row.model);
  rowHeights_.insert(id, h);
  return h;
}

void ChatViewController::scrollViewDidScroll(ui::TableView *) {
  if (slimeView_) slimeView_->onScroll();
}

void ChatViewController::scrollViewDidEndDragging(ui::TableView *) {
  if (slimeView_) slimeView_->onDragEnd();
}

bool ChatViewController::removeRowsOfMessage(const QString &messageId) {
  int row = -1;
  for (int i = 0; i < dataSource_.size(); ++i) {
    if (!dataSource_[i].isTime() && dataSource_[i].model->messageId() == messageId) {
      row = i;
      break;
    }
  }
  if (row < 0) return false;
  // A time row goes only with the last message under it: later messages
  // keep their time.
  const bool timeAbove = row > 0 && dataSource_[row - 1].isTime();
  const bool lastUnderTime = row + 1 >= dataSource_.size() || dataSource_[row + 1].isTime();
  QList<ui::IndexPath> paths;
  if (timeAbove && lastUnderTime) paths.append(ui::IndexPath::indexPathForRow(row - 1, 0));
  paths.append(ui::IndexPath::indexPathForRow(row, 0));
  dataSource_.removeAt(row);
  if (timeAbove && lastUnderTime) {
    dataSource_.removeAt(row - 1);
    // With the newest time row gone, the next message is timed against the
    // one before it, or gets a row of its own when none is left.
    if (row - 1 == dataSource_.size()) restoreChatTagDate();
  }
  rowHeights_.remove(messageId);
  tableView()->deleteRowsAtIndexPaths(paths, ui::TableView::RowAnimation::Fade);
  return true;
}

bool ChatViewController::removeMessageAndRows(const QString &messageId) {
  if (conversation_) conversation_->deleteMessage(messageId);
  BurnCountdown::forget(messageId);
  for (int i = 0; i < messages_.size(); ++i) {
    if (messages_[i] && messages_[i]->msgId() == messageId) {
      messages_.removeAt(i);
      break;
    }
  }
  return removeRowsOfMessage(messageId);
}

void ChatViewController::restoreChatTagDate() {
  QDateTime tag;
  for (int i = int(dataSource_.size()) - 1; i >= 0; --i) {
    if (!dataSource_[i].isTime()) continue;
    // A time row takes the time of the message right under it.
    if (i + 1 < dataSource_.size() && dataSource_[i + 1].model && dataSource_[i + 1].model->message)
      tag = NSDateCategory::dateWithTimeIntervalInMilliSecondSince1970(double(dataSource_[i + 1].model->message->timeMs()));
    break;
  }
  QMutexLocker lock(&tagMutex_);
  chatTagDate_ = tag;
}
