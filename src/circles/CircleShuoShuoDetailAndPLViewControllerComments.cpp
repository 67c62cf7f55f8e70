// The circle post page sending comments and replies, and deleting one's own.
#include "CircleShuoShuoDetailAndPLViewController.h"
#include "BlankText.h"
#include "CircleShuoShuoDetailAndPLViewControllerKit.h"

#include <algorithm>
#include <QTextEdit>

#include "ApiRequestHandle.h"
#include "ReportRequest.h"
#include "Util.h"
#include "Value.h"

namespace {
const QString kCommentPath = QStringLiteral("API/AddSincerityRing_discuss");
const QString kDeleteCommentPath = QStringLiteral("/API/DeleteSincerityRing_discuss");
}  // namespace

// ---- sending ----

void CircleShuoShuoDetailAndPLViewController::sendPLToBuildOwnerWithString(const QString &text) {
  sendBtnPressedWithString(text);
}

// Checks the text, then joins it with the current target. didSelectRowAtIndexPath sets that target
// for a reply and returnToCommentOnPost empties it, so the same code serves comments on the post
// and replies.
void CircleShuoShuoDetailAndPLViewController::sendBtnPressedWithString(const QString &text) {
  // A text equal to the prompt is refused like a blank one, so the prompt itself can't be posted
  // as a comment.
  if (isBlankText(text) || text == kCommentHint) {
    showHint(kEmptyTextHint, float(-keyboardHeight_));
    return;
  }
  // Stays off until the answer, or a second press would post the same text twice. The request's
  // callback turns it on again before it looks at the result.
  circleShuoShuoFooterView()->sendBtn()->setEnabled(false);
  // PLType_ is "1" for a comment on the post and "2" for a reply to a member; for the former the
  // three target fields are empty strings.
  const QVariantMap para{{QStringLiteral("srId"), shuoShuoId_},
                         {QStringLiteral("byDiscussCRUID"), byDiscussCurid_},
                         {QStringLiteral("byDiscussCRUName"), byDiscussCurname_},
                         {QStringLiteral("DiscussCRUID"), ownId()},
                         {QStringLiteral("DiscussCRUName"), ownName()},
                         {QStringLiteral("DiscussType"), PLType_},
                         {QStringLiteral("yl1"), byPLShuoShuoId_},
                         {QStringLiteral("discussContent"), text},
                         {QStringLiteral("sState"), QStringLiteral("1")}};
  requestSendPLToCircleShuoShuoWithPara(para);
}

// An accepted comment is not fetched again. The callback builds its record from the sent
// parameters and the answer, puts it into the floors, measures it, and only then redraws and
// scrolls.
void CircleShuoShuoDetailAndPLViewController::requestSendPLToCircleShuoShuoWithPara(const QVariantMap &para) {
  namespace kit = CircleShuoShuoDetailAndPLViewControllerKit;
  QPointer<CircleShuoShuoDetailAndPLViewController> self(this);
  // The target is the one the comment was sent for, also when the member
  // taps another row before the answer comes.
  const int section = selectedSection_, row = selectedRow_;
  HTTPRequest()->requestWithURL(
      kCommentPath, para, ApiRequestHandle::POST, QString(), QString(), QString(),
      [self, para, section, row](const QVariant &reply, bool) {
        if (!self) return;
        if (self->circleShuoShuoFooterView_) self->circleShuoShuoFooterView_->sendBtn()->setEnabled(true);
        const QVariantMap r = reply.toMap();
        if (Value::longLongValue(r.value(QStringLiteral("Result"))) != 1) {
          // The text stays for another try; a refusal says the host's words
          // (a post deleted meanwhile: "帖子已被删除").
          const QString why = Value::text(r.value(QStringLiteral("Message"))).trimmed();
          if (!why.isEmpty()) self->showHint(why);
          return;
        }
        self->showHint(QStringLiteral("评论成功"));
        QTextEdit *input = self->circleShuoShuoFooterView()->PLTF();
        input->clearFocus();
        input->clear();
        self->changeBaseDataWithIDforPL();

        // Has the keys the table reads from a received floor, with no replies and folded, since it
        // doesn't pass through keptFloor. Tag becomes the comment's ID, which deleting it later
        // needs. The text is taken from para because the input is already cleared.
        QVariantMap record{{QStringLiteral("DiscussCRUID"), self->ownId()},
                           {QStringLiteral("DiscussCRUName"), self->ownName()},
                           {QStringLiteral("ID"), r.value(QStringLiteral("Tag"))},
                           {QStringLiteral("createTime"), Util::getCurrentTimeString()},
                           {QStringLiteral("srID"), self->shuoShuoId_},
                           {QStringLiteral("zipl"), QVariantList()},
                           {QStringLiteral("showAllPL"), 0},
                           {QStringLiteral("discussContent"), para.value(QStringLiteral("discussContent"))}};
        // Sections 0 to 2 hold the post, so floor i sits in section i + 3. No target (-1) gives
        // -4, and an index past the end can come from floors deleted meanwhile; both end up as a
        // new floor.
        const int i = section - 3;
        ui::IndexPath added;  // the new comment's row, shown once the list is redrawn
        if (section == -1 || i < 0 || i >= self->PLMutableArray_.size()) {
          record.insert(QStringLiteral("byDiscussCRUID"), self->sourceDataDic_.value(QStringLiteral("fbz_ID")));
          record.insert(QStringLiteral("byDiscussCRUName"), self->sourceDataDic_.value(QStringLiteral("fbz_Name")));
          self->PLMutableArray_.append(record);
          // The heights are looked up by the floor's index, so this list has to grow together with
          // PLMutableArray_.
          self->floorHeights_.append(self->measureFloor(record));
          // The size already counts the new floor: with four floors before, it is 5 now, and the
          // floor at index 4 is section 7.
          added = ui::IndexPath{int(3 + self->PLMutableArray_.size() - 1), 0};
        } else {
          record.insert(QStringLiteral("byDiscussCRUID"), para.value(QStringLiteral("byDiscussCRUID")));
          record.insert(QStringLiteral("byDiscussCRUName"), para.value(QStringLiteral("byDiscussCRUName")));
          QVariantMap floor = self->PLMutableArray_.at(i).toMap();
          QVariantList replies = kit::repliesOf(floor);
          // Row r shows reply r - 1, so inserting at index r puts the answer right below the
          // tapped one: a tap on row 2 (reply 1) inserts at 2, shown in row 3. A tap on the floor
          // itself appends. The cap covers replies deleted since the tap.
          const qsizetype at = row <= 0 ? replies.size() : std::min<qsizetype>(row, replies.size());
          replies.insert(at, record);
          floor.insert(QStringLiteral("zipl"), replies);
          // The floor was read out as a copy, so without writing it back the new reply would be
          // lost.
          self->PLMutableArray_.replace(i, floor);
          self->floorHeights_.replace(i, self->measureFloor(floor));
          added = ui::IndexPath{section, int(at) + 1};
        }
        self->reloadTable();
        self->returnToCommentOnPost();
        // What was just added is scrolled into view above the bar (a folded
        // floor's reply: as far down its floor as it shows).
        if (ui::TableView *table = self->shuoShuoTable_) {
          const int rows = table->numberOfRowsInSection(added.section);
          if (rows > 0) {
            // Rows count from 0, so a reply meant for row 6 of a floor that shows 4 rows scrolls
            // to row 3.
            added.row = std::min(added.row, rows - 1);
            table->scrollToRowAtIndexPath(added, ui::TableView::ScrollPosition::None);
          }
        }
      });
}

// ---- deleting ----

bool CircleShuoShuoDetailAndPLViewController::canEditRowAtIndexPath(ui::TableView *,
                                                                    const ui::IndexPath &indexPath) {
  namespace kit = CircleShuoShuoDetailAndPLViewControllerKit;
  // The rows of the post and the row that unfolds a floor can't be deleted. Of the others, the
  // post's author may delete each one, a member just their own.
  if (indexPath.section < 3 || isShowAllRow(indexPath)) return false;
  const QVariantMap floor = floorAt(indexPath.section);
  if (floor.isEmpty()) return false;
  if (isOwn(sourceDataDic_.value(QStringLiteral("fbz_ID")))) return true;
  const QVariantMap comment = indexPath.row == 0 ? floor : kit::repliesOf(floor).value(indexPath.row - 1).toMap();
  return isOwn(comment.value(QStringLiteral("DiscussCRUID")));
}

void CircleShuoShuoDetailAndPLViewController::commitEditingStyle(ui::TableView *tableView,
                                                                 ui::TableViewCell::EditingStyle style,
                                                                 const ui::IndexPath &indexPath) {
  namespace kit = CircleShuoShuoDetailAndPLViewControllerKit;
  // The permission is asked again here, so the delete doesn't rest on the table having asked
  // first.
  if (style != ui::TableViewCell::EditingStyle::Delete || !canEditRowAtIndexPath(tableView, indexPath)) return;
  const QVariantMap floor = floorAt(indexPath.section);
  const QVariantMap comment = indexPath.row == 0 ? floor : kit::repliesOf(floor).value(indexPath.row - 1).toMap();
  // The row is turned into an id at once, since its number may mean another comment by the time
  // the host answers.
  deleteComment(Value::text(comment.value(QStringLiteral("ID"))));
}

// Nothing leaves the list until the host confirms with a Result of at least 1; on a refusal the
// rows stay as they are.
void CircleShuoShuoDetailAndPLViewController::deleteComment(const QString &commentId) {
  QPointer<CircleShuoShuoDetailAndPLViewController> self(this);
  HTTPRequest()->requestWithURL(kDeleteCommentPath, {{QStringLiteral("id"), commentId}}, ApiRequestHandle::POST,
                                QString(), QString(), QString(), [self, commentId](const QVariant &reply, bool) {
                                  if (!self) return;
                                  if (Value::longLongValue(reply.toMap().value(QStringLiteral("Result"))) < 1) return;
                                  // Noted for pages of floors still on their way: handleMoreFloors
                                  // drops the ids removed since its request, or the deleted floor
                                  // would come back with them.
                                  self->floorPages_.removed({commentId});
                                  self->removeComment(commentId);
                                  self->reloadTable();
                                  self->returnToCommentOnPost();
                                });
}

// Found by its id when the answer comes: rows may have moved meanwhile.
void CircleShuoShuoDetailAndPLViewController::removeComment(const QString &commentId) {
  namespace kit = CircleShuoShuoDetailAndPLViewControllerKit;
  // Looks at each floor and then at its replies, and stops at the first match. A matching floor
  // goes with all its replies; an id that isn't found changes nothing.
  for (qsizetype i = 0; i < PLMutableArray_.size(); ++i) {
    QVariantMap floor = PLMutableArray_.at(i).toMap();
    if (Value::text(floor.value(QStringLiteral("ID"))) == commentId) {
      PLMutableArray_.removeAt(i);
      floorHeights_.removeAt(i);
      return;
    }
    QVariantList replies = kit::repliesOf(floor);
    for (qsizetype k = 0; k < replies.size(); ++k) {
      if (Value::text(replies.at(k).toMap().value(QStringLiteral("ID"))) != commentId) continue;
      replies.removeAt(k);
      floor.insert(QStringLiteral("zipl"), replies);
      PLMutableArray_.replace(i, floor);
      // The reply heights run in the order of zipl, so the same index goes from both. The other
      // replies keep their heights, as none depends on its neighbours.
      floorHeights_[i].replies.removeAt(k);
      return;
    }
  }
}

void CircleShuoShuoDetailAndPLViewController::setEditing(bool editing, bool animated) {
  if (shuoShuoTable_) shuoShuoTable_->setEditing(editing, animated);
}
