/*
 * Shows one form for two tasks, creating a circle or changing an existing one, with
 * isChangeOrCreate_ deciding the rows, limits and requests. Creating runs as a chain: a chat group
 * is made, its avatar uploaded if one was picked, then the circle registered under the group's id;
 * a failure after the first step dissolves the group. Changing sends the fields first and then
 * brings the group's avatar and name in line. Each answer checks that the page still exists before
 * using it.
 */
#include "CreateCircleViewController.h"
#include "BlankText.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QVBoxLayout>

#include "ApiHttpClient.h"
#include "ApiRequestHandle.h"
#include "Application.h"
#include "BarButtonItem.h"
#include "CircleCellKit.h"
#include "Dispatch.h"
#include "HostConfig.h"
#include "ImChatService.h"
#include "ImClient.h"
#include "ImageNamed.h"
#include "MediaInfo.h"
#include "NSStringNow.h"
#include "NavigationController.h"
#include "NavigationItem.h"
#include "NetWorkingManager.h"
#include "OverlayHud.h"
#include "OverlayHudAdd.h"
#include "PageOpener.h"
#include "Preferences.h"
#include "PublishTextCut.h"
#include "RemoteImage.h"
#include "Screen.h"
#include "SessionStore.h"
#include "StatusHud.h"
#include "TabBar.h"
#include "TabBarController.h"
#include "TableViewCell.h"
#include "UIAlertControllerShow.h"
#include "UIAlertViewShow.h"
#include "UIImageImageScaleSize.h"
#include "Value.h"
#include "WebError.h"

namespace {
// These titles are also the keys by which buildForm decides what a row holds, so a row's title
// must be one of them exactly.
const QString kCreateRowName = QStringLiteral("圈子名称");
const QString kCreateRowIcon = QStringLiteral("圈子头像");
const QString kCreateRowFriends = QStringLiteral("选择好友");
const QString kCreateRowTags = QStringLiteral("圈子标签");
const QString kCreateRowNote = QStringLiteral("圈子介绍");
const QString kCreateFirstCount = QStringLiteral("当前0字,最多300字");

QString createLiveCount(qsizetype n) { return QStringLiteral("当前%1个字,最多300字").arg(n); }

// An introduction of nothing but blanks is none: the card would show an
// empty block of its lines.
QString createIntroduction(const QString &typed) { return isBlankText(typed) ? QString("") : typed; }

// Codes without words of their own get the general failure text. That includes 0, which
// registrationAnswered uses for an answer that is no record.
QString createRegistrationHint(qint64 result) {
  switch (result) {
    case -2: return QStringLiteral("圈子名称的长度不能大于8个字符");
    case -3: return QStringLiteral("圈子的名称已经存在了");
    case -22: return QStringLiteral("最多只能创建10个圈子哦");
    default: return QStringLiteral("创建失败");
  }
}
}  // namespace

CreateCircleViewController::CreateCircleViewController(QObject *parent) : ImageViewController(parent) {
  setHidesBottomBarWhenPushed(true);
}

CreateCircleViewController::~CreateCircleViewController() = default;

QList<QLabel *> CreateCircleViewController::itemLabels() const {
  QList<QLabel *> out;
  // isHidden tells whether the chip itself was hidden, as placeChips does with those that don't
  // fit, and not whether the page is on screen.
  for (const QPointer<QLabel> &l : itemLabels_)
    if (l && !l->isHidden()) out << l.data();
  return out;
}

// A row number out of range gives null, not a failed index.
ui::TableViewCell *CreateCircleViewController::rowCell(int row) const { return rows_.value(row).data(); }

// The order matters: the mode decides the rows, buildForm makes the widgets, the prefill writes
// into them, and the change signals are connected last. isChangeOrCreate_ and info_ must be set
// before the view loads.
void CreateCircleViewController::viewDidLoad() {
  ImageViewController::viewDidLoad();
  setEdgesForExtendedLayout(EdgeNone);
  setTitle(isChangeOrCreate_ ? QStringLiteral("修改信息") : QStringLiteral("创建圈子"));
  items_.clear();
  itemLabels_.clear();
  tagsStr_ = QString("");
  doneButton_ = new ui::BarButtonItem(QStringLiteral("完成"), ui::BarButtonItem::Style::Plain, [this] { submite(); });
  navigationItem()->setRightBarButtonItem(doneButton_);
  // A circle being changed has no friends row, so freinds_ stays null in that mode and is checked
  // wherever it is used.
  dataSources_ = isChangeOrCreate_ ? QStringList{kCreateRowName, kCreateRowIcon, kCreateRowTags, kCreateRowNote}
                                   : QStringList{kCreateRowName, kCreateRowIcon, kCreateRowFriends, kCreateRowTags, kCreateRowNote};
  buildForm();
  if (isChangeOrCreate_) {
    name_->setText(Value::text(info_.value(QStringLiteral("qName"))));
    const QString head = Value::text(info_.value(QStringLiteral("HeaderImg")));
    RemoteImage::setButtonBackground(icon_, head.isEmpty() ? QUrl() : QUrl(HostConfig::apiHost() + head),
                                     ui::Image::named(QStringLiteral("moren")));
    const QVariant bq = info_.value(QStringLiteral("bq"));
    // Takes the same way as the tag editor's result, so the chips, items_ and tagsStr_ agree from
    // the start and unchanged tags are sent back as they came.
    if (Value::isString(bq)) didFinishEditWithString(bq.toString());
    const QVariant remark = info_.value(QStringLiteral("remark"));
    if (!Value::isMissing(remark) && !Value::isNull(remark)) {
      note_->setPlainText(Value::str(remark));
      // The counter tells the introduction that is there, not an empty one.
      if (fontNum_) fontNum_->setText(createLiveCount(note_->toPlainText().size()));
    }
  }
  // The limits hold for every change, however it came (a key, an input
  // method, a paste); the prefill above is the host's and is left alone.
  connect(name_, &QLineEdit::textEdited, this, [this] { nameDidChange(); });
  // This signal also fires for setPlainText, so connecting it before the prefill would cut a long
  // stored introduction.
  connect(note_, &QPlainTextEdit::textChanged, this, [this] { noteDidChange(); });
  layoutForm();
}

void CreateCircleViewController::viewDidLayoutSubviews() { layoutForm(); }

void CreateCircleViewController::viewWillAppear(bool animated) {
  ImageViewController::viewWillAppear(animated);
  if (ui::TabBarController *tabs = tabBarController())
    if (tabs->tabBar()) tabs->tabBar()->setHidden(true);
}

// Makes one row per title and the widgets in it; most of them get their place later in layoutForm,
// which knows the page's width. The watched widgets are also kept as plain objects, for
// eventFilter to compare with.
void CreateCircleViewController::buildForm() {
  scroll_ = new QScrollArea(view());
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  auto *column = new QWidget;
  column->setStyleSheet(QStringLiteral("background: white;"));
  auto *layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  const QColor grey(170, 170, 170);
  for (const QString &title : dataSources_) {
    auto *row = new ui::TableViewCell(ui::TableViewCell::CellStyle::Default, QStringLiteral("CreateCircleViewControllerCell"));
    row->setSelectionStyle(ui::TableViewCell::SelectionStyle::None);
    row->textLabel()->setText(title);
    row->textLabel()->setFont(CircleCellKit::font(16));
    row->setSeparator(true, QColor(220, 220, 220), 15);
    QWidget *content = row->contentView();
    if (title == kCreateRowName) {
      name_ = new QLineEdit(content);
      name_->setPlaceholderText(kCreateRowName);
      name_->setFont(CircleCellKit::font(15));
      name_->setFrame(false);
      name_->installEventFilter(this);
      nameObject_ = name_.data();
      connect(name_, &QLineEdit::returnPressed, this, [this] { endEditing(); });
    } else if (title == kCreateRowIcon) {
      auto *button = new CircleCellKit::RoundIconButton(content);
      button->setGeometry(100, 4, 36, 36);
      button->setIcon(QIcon(QPixmap::fromImage(ui::Image::named(QStringLiteral("moren")))));
      connect(button, &QAbstractButton::clicked, this, [this] { imageButtonPressed(); });
      icon_ = button;
      QLabel *hint = CircleCellKit::label(content, 13, grey);
      hint->setText(QStringLiteral("点击选择头像上传(选填)"));
      iconHint_ = hint;
    } else if (title == kCreateRowFriends) {
      freinds_ = CircleCellKit::label(content, 14, grey);
      freinds_->setText(QStringLiteral("请选择好友"));
      row->installEventFilter(this);
      friendsRowObject_ = row;
      // Lets a press on the names go through to the row, whose mouse release opens the friend
      // chooser.
      freinds_->setAttribute(Qt::WA_TransparentForMouseEvents);
    } else if (title == kCreateRowTags) {
      tags_ = new QLineEdit(content);
      tags_->setPlaceholderText(kCreateRowTags);
      tags_->setFont(CircleCellKit::font(15));
      tags_->setFrame(false);
      // The field only shows the tags' prompt and is not typed into; a press on it is caught in
      // eventFilter and opens the tag editor.
      tags_->setFocusPolicy(Qt::NoFocus);
      tags_->installEventFilter(this);
      tagsObject_ = tags_.data();
      cell_ = row;
    } else if (title == kCreateRowNote) {
      fontNum_ = CircleCellKit::label(content, 12, Qt::gray);
      fontNum_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      fontNum_->setText(kCreateFirstCount);
      note_ = new QPlainTextEdit(content);
      note_->setFont(CircleCellKit::font(15));
      note_->setFrameShape(QFrame::NoFrame);
      // A faint edge: white on the white row, the empty field would not show where to type.
      note_->setStyleSheet(QStringLiteral("QPlainTextEdit { border: 1px solid rgb(220,220,220); border-radius: 3px; }"));
      note_->installEventFilter(this);
      noteObject_ = note_.data();
      row->textLabel()->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    row->setFixedHeight(qRound(title == kCreateRowNote ? kNoteRowHeight : kRowHeight));
    layout->addWidget(row);
    rows_ << row;
  }
  // Takes up the height left over, so the rows stay together at the top of a tall page.
  layout->addStretch(1);
  scroll_->setWidget(column);
}

// The rows span the page: what each holds beside its title runs to 10 points
// from the page's right edge, the tag chips as many as fit its width.
void CreateCircleViewController::layoutForm() {
  // With a width of 375 the name field is 265 wide and ends at 365; the avatar hint (145 + 220)
  // and the introduction (95 + 270) end at the same edge.
  const int w = view()->width();
  if (scroll_) scroll_->setGeometry(view()->rect());
  if (name_) name_->setGeometry(100, 7, w - 110, 30);
  if (iconHint_) iconHint_->setGeometry(145, 7, w - 155, 30);
  if (freinds_) freinds_->setGeometry(100, 7, w - 110, 30);
  if (tags_) tags_->setGeometry(100, 7, w - 110, 30);
  if (fontNum_) fontNum_->setGeometry(100, 2, w - 110, 16);
  if (note_) note_->setGeometry(95, 20, w - 105, qRound(kNoteRowHeight) - 24);
  // placeChips records the size it worked for, so the chips are laid out again only when that has
  // changed.
  if (chipsFor_ != ui::LaidOutSize::at(w)) placeChips();
  for (const QPointer<ui::TableViewCell> &row : rows_) {
    if (!row) continue;
    // The title sits on the left of every row; the row's own widgets beside it.
    row->textLabel()->setGeometry(15, row == rows_.last() ? 8 : 0, 85,
                                  row == rows_.last() ? 30 : qRound(kRowHeight));
  }
}

// Returning true swallows the event. This happens to presses on the tag field, the release on the
// friends row and keys over a limit; the rest goes on to the base class.
bool CreateCircleViewController::eventFilter(QObject *watched, QEvent *event) {
  const QEvent::Type type = event->type();
  // Only live widgets of their own class: a widget being destroyed still
  // reaches the filter (its focus going), and is left alone then.
  if (watched == tagsObject_ && (type == QEvent::MouseButtonPress || type == QEvent::FocusIn) &&
      qobject_cast<QLineEdit *>(watched)) {
    if (!textFieldShouldBeginEditing(tags_)) return true;
  }
  if (type == QEvent::MouseButtonRelease && !isChangeOrCreate_ && watched == friendsRowObject_ &&
      qobject_cast<ui::TableViewCell *>(watched)) {
    chooseFriends();
    return true;
  }
  const bool isName = watched == nameObject_ && qobject_cast<QLineEdit *>(watched);
  const bool isNote = watched == noteObject_ && qobject_cast<QPlainTextEdit *>(watched);
  if (type == QEvent::KeyPress && (isName || isNote)) {
    auto *key = static_cast<QKeyEvent *>(event);
    const bool erase = key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete;
    const QString typed = key->text();
    // Arrows and other keys without printable text skip the limits. A line break isn't printable
    // either, so in the introduction it is noteDidChange that catches it.
    const bool inserts = !typed.isEmpty() && typed.at(0).isPrint();
    if (erase || inserts) {
      // The number of characters the key takes away: the selection's length, else 1 for an erasing
      // key and 0 for a typed one. Both limits refuse only at 0, so erasing and typing over a
      // selection still work in a full field.
      int range = erase ? 1 : 0;
      if (isName && name_->hasSelectedText()) range = int(name_->selectedText().size());
      if (isNote && note_->textCursor().hasSelection()) range = int(note_->textCursor().selectedText().size());
      const bool allowed = isName ? textFieldShouldChangeCharacters(range, erase ? QString() : typed)
                                  : textViewShouldChangeText(range, erase ? QString() : typed);
      if (!allowed) return true;
    }
  }
  return ImageViewController::eventFilter(watched, event);
}

void CreateCircleViewController::endEditing() {
  QWidget *focus = QApplication::focusWidget();
  // Focus is taken only from a widget inside this page, not from another one open beside it.
  if (isViewLoaded() && focus && view()->isAncestorOf(focus)) focus->clearFocus();
}

void CreateCircleViewController::enableDone(bool enabled) {
  if (doneButton_) doneButton_->setEnabled(enabled);
}

// Null while the page is in no window, so those who show or hide a progress display on it may pass
// null.
QWidget *CreateCircleViewController::hudView() {
  return isViewLoaded() && view()->window() ? view()->window() : nullptr;
}

// ---- input limits ----

bool CreateCircleViewController::textFieldShouldChangeCharacters(int rangeLength, const QString &replacement) {
  // Create mode checks the name on submission only.
  if (!isChangeOrCreate_ || !name_) return true;
  // Stops the key before it lands once kMaxName characters are there; pasted text doesn't come
  // this way and is cut in nameDidChange.
  if (rangeLength == 0 && !replacement.isEmpty() && name_->text().size() >= kMaxName) {
    showHint(QStringLiteral("标题不能超过8个字"));
    return false;
  }
  return true;
}

bool CreateCircleViewController::textViewShouldChangeText(int rangeLength, const QString &) {
  if (!note_) return true;
  // A key that would reach 300 is refused; the counter follows the change itself.
  const qsizetype length = note_->toPlainText().size();
  // With 299 characters the next key would make 300 and is refused, so 299 is the longest text
  // that can be typed.
  if (rangeLength == 0 && length + 1 >= kMaxNoteTyped) {
    showHint(QStringLiteral("字数不能超过300"));
    return false;
  }
  return true;
}

void CreateCircleViewController::nameDidChange() {
  if (!isChangeOrCreate_ || !name_ || name_->text().size() <= kMaxName) return;
  int cursor = name_->cursorPosition();
  const QString kept = PublishTextCut::cutInserted(name_->text(), cursor, kMaxName);
  // setText sends no textEdited, so this doesn't call nameDidChange again. It does move the cursor
  // to the end, which is why the position is set afterwards.
  name_->setText(kept);
  name_->setCursorPosition(cursor);
  showHint(QStringLiteral("标题不能超过8个字"));
}

void CreateCircleViewController::noteDidChange() {
  if (!note_ || cuttingNote_) return;
  const QString text = note_->toPlainText();
  if (text.size() >= kMaxNoteTyped) {
    // setPlainText below fires textChanged and would enter this method again; the flag turns that
    // call away and falls back by itself at the end of the block.
    QScopedValueRollback<bool> guard(cuttingNote_, true);
    int cursor = note_->textCursor().position();
    // Cuts to the longest length the check above lets pass, the same at which typing stops.
    const QString kept = PublishTextCut::cutInserted(text, cursor, kMaxNoteTyped - 1);
    note_->setPlainText(kept);
    QTextCursor c = note_->textCursor();
    c.setPosition(cursor);
    note_->setTextCursor(c);
    showHint(QStringLiteral("字数不能超过300"));
  }
  // Asks the field again, since text still holds the uncut version.
  if (fontNum_) fontNum_->setText(createLiveCount(note_->toPlainText().size()));
}

// ---- avatar ----

void CreateCircleViewController::imageButtonPressed() {
  endEditing();
  QPointer<CreateCircleViewController> self(this);
  presentPictureSourceSheet(QStringLiteral("图片"), QStringLiteral("返回"), [self] {
    if (self) self->showImageControlWith(1);
  });
}

// Entries without a readable picture are dropped, and if none is left the page stays as it was.
// The avatar isn't taken yet: the preview shows the pictures and calls yesButtonPressedWithImage
// on a yes.
void CreateCircleViewController::didFinishSelectedImages(const QVariantList &images) {
  ImageViewController::didFinishSelectedImages(images);
  QVariantList pictures;
  for (const QVariant &item : images) {
    const QImage img = MediaInfo::originalImage(item.toMap());
    if (!img.isNull()) pictures << QVariant::fromValue(img);
  }
  setSelectedImages(QVariantList());
  if (pictures.isEmpty()) return;
  ShowShowShow::initWithImages(pictures)->showOver(view()->window() ? view()->window() : view(), this);
}

void CreateCircleViewController::yesButtonPressedWithImage(const QVariant &first) {
  const QImage picture = first.value<QImage>();
  if (picture.isNull()) return;
  // The full picture is kept for sending and only a reduced copy is shown. A null i_ means no new
  // avatar was picked, which the submitting code relies on.
  i_ = picture;
  const QImage shown = UIImageImageScaleSize::imageCompressForSizeImage(picture, QSizeF(200, 200));
  if (icon_) {
    RemoteImage::setButtonBackground(icon_, QUrl(), shown);
    // The button still carries the default icon from buildForm, so the background alone would not
    // replace it.
    icon_->setIcon(QIcon(QPixmap::fromImage(shown)));
  }
}

void CreateCircleViewController::noButtonPressed() {
  if (ui::NavigationController *nav = navigationController()) nav->setNavigationBarHidden(false);
  ui::Application::shared().setStatusBarHidden(false);
}

// ---- friends and tags ----

void CreateCircleViewController::chooseFriends() {
  pages::push(this, pages::FriendChooser{.type = pages::FriendChooser::kReturnToDelegate, .delegate = this});
}

void CreateCircleViewController::didSelectedSomeBuddys(const QVariantList &buddys) {
  QStringList names;
  for (const QVariant &b : buddys) names << Value::text(b.toMap().value(QStringLiteral("name")));
  const QString joined = names.join(QLatin1Char(','));
  // A choice that gives no names leaves the earlier friends and their text in place.
  if (joined.isEmpty()) return;
  if (freinds_) freinds_->setText(joined);
  // The whole records are kept, as creating the group and registering the circle read cruID from
  // them.
  array_ = buddys;
}

bool CreateCircleViewController::textFieldShouldBeginEditing(QLineEdit *field) {
  if (field != tags_) return true;
  if (ui::NavigationController *nav = navigationController()) {
    // Only one editor: a press and the focus it brings open it once.
    if (!qobject_cast<AddCircleItemViewController *>(nav->topViewController())) {
      AddCircleItemViewController *editor = AddCircleItemViewController::initWithArray(items_);
      editor->setDelegate(this);
      nav->pushViewController(editor, true);
    }
  }
  return false;
}

QLabel *CreateCircleViewController::getALabel() {
  auto *label = new QLabel;
  // Tags are typed by members; as plain text, one with markup in it shows as it was written.
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignCenter);
  label->setFont(CircleCellKit::font(12));
  label->setStyleSheet(QStringLiteral("QLabel { background: rgb(135,185,233); color: white; border-radius: 2px; }"));
  return label;
}

// Takes the tags joined by commas: "a,b" becomes two chips, while the string itself is kept for
// the host. An empty string clears everything and brings the prompt back, which is taken away
// otherwise so it doesn't show behind the chips.
void CreateCircleViewController::didFinishEditWithString(const QString &string) {
  if (tags_) tags_->clear();
  for (const QPointer<QLabel> &l : itemLabels_) delete l.data();
  itemLabels_.clear();
  items_.clear();
  if (string.isEmpty()) {
    if (tags_) tags_->setPlaceholderText(kCreateRowTags);
    tagsStr_ = QString("");
    return;
  }
  if (tags_) tags_->setPlaceholderText(QString());
  tagsStr_ = string;
  items_ = string.split(QLatin1Char(','));
  placeChips();
}

void CreateCircleViewController::placeChips() {
  if (!cell_ || !isViewLoaded()) return;
  // One chip a tag, made once for the tags: a new width only moves them and
  // hides the ones that no longer fit, so the row keeps its own chips.
  bool made = itemLabels_.size() == items_.size();
  for (const QPointer<QLabel> &l : std::as_const(itemLabels_)) made = made && l;
  // The count tells enough, because didFinishEditWithString empties the chips whenever the tags
  // change. A chip destroyed elsewhere shows as a null pointer and has them all made anew.
  if (!made) {
    for (const QPointer<QLabel> &l : std::as_const(itemLabels_)) delete l.data();
    itemLabels_.clear();
    for (const QString &tag : std::as_const(items_)) {
      QLabel *chip = getALabel();
      chip->setText(tag);
      chip->setParent(cell_->contentView());
      // Presses go through the chip to the tag field under it, so the editor opens from there too.
      chip->setAttribute(Qt::WA_TransparentForMouseEvents);
      itemLabels_ << chip;
    }
  }
  const int screen = view()->width();
  chipsFor_ = ui::LaidOutSize::at(screen);
  int x = int(100 * ui::Screen::scaledFor(screen));
  for (const QPointer<QLabel> &chip : std::as_const(itemLabels_)) {
    const int width = chip->fontMetrics().horizontalAdvance(chip->text()) + 15;
    // A chip that would pass the right margin is hidden, but a later, narrower one may still take
    // the space. At width 375 the limit is 365: with x at 340 a chip of 60 is hidden and one of 20
    // after it is placed.
    if (x + width > screen - 10) {
      chip->hide();
      continue;
    }
    chip->setGeometry(x, 7, width, 30);
    // Needed also for new chips, as setParent leaves a widget hidden.
    chip->show();
    x += width + 5;
  }
}

// ---- submitting ----

QString CreateCircleViewController::firstRefusal() const {
  const QString nameText = name_ ? name_->text() : QString();
  if (isBlankText(nameText)) return QStringLiteral("请输入圈子名称");
  if (nameText.size() > kMaxName) return QStringLiteral("名称不得大于8个字符");
  if (note_ && note_->toPlainText().size() > kMaxNote) return QStringLiteral("圈子介绍不能超过100字");
  if (!isChangeOrCreate_ && array_.isEmpty()) return QStringLiteral("请至少选择一个好友");
  if (nameText.contains(QLatin1Char(' '))) return QStringLiteral("圈子名称不能包含空格");
  return {};
}

// The button is turned off after the checks, so a refused form can be sent again at once. Each
// answer that leaves the page open has to turn it on again.
void CreateCircleViewController::submite() {
  endEditing();
  const QString refusal = firstRefusal();
  if (!refusal.isEmpty()) return showHint(refusal);
  enableDone(false);
  if (isChangeOrCreate_) sendChange();
  else createGroup();
}

void CreateCircleViewController::createGroup() {
  enableDone(false);
  QStringList invitees;
  for (const QVariant &b : std::as_const(array_)) invitees << Value::text(b.toMap().value(QStringLiteral("cruID")));
  OverlayHudAdd::showMessag(QStringLiteral("创建中..."), hudView());
  // Read here on the main thread, since the worker below must not touch widgets.
  const QString subject = name_->text();
  QPointer<CreateCircleViewController> self(this);
  // The blocking call waits for the messaging host: never on the main thread.
  Dispatch::globalAsync([self, subject, invitees] {
    ImGroupSettings settings;
    settings.maxMembers = 500;
    settings.groupKind = 0;
    ImError error;
    const ImGroup group =
        ImClient::shared().chatService().makeGroup(subject, QString(""), invitees, QString(""), settings, &error);
    // Back to the main thread, where the page lives and may be destroyed; only here can self be
    // checked and used.
    Dispatch::mainAsync([self, group, error] {
      if (self) return self->groupMade(group, error);
      // The page is gone: a group nobody will register must not stay.
      if (!error.isError() && !group.groupId.isEmpty()) ImClient::shared().chatService().dissolveGroupAsync(group.groupId);
    });
  });
}

void CreateCircleViewController::groupMade(const ImGroup &group, const ImError &error) {
  // An answer without a group id counts as a failure too, as the circle can't be registered
  // without one.
  if (error.isError() || group.groupId.isEmpty()) {
    ui::OverlayHud::hideAllOn(hudView(), true);
    enableDone(true);
    UIAlertControllerShow::showWithMessage(error.description(), this, nullptr);
    return;
  }
  const QString gid = group.groupId;
  // Without an avatar, or with one that can't be turned into text, the upload is skipped and the
  // circle is registered right away.
  if (i_.isNull()) return createCircleWithGroupId(gid);
  const QString text =
      NSStringNow::imageStringFromImages({UIImageImageScaleSize::imageCompressForSizeImage(i_, QSizeF(200, 200))});
  if (text.isEmpty()) return createCircleWithGroupId(gid);
  createGroupSuccessedUpdateGroupIconWithGroupId(gid);
}

void CreateCircleViewController::dissolveGroup(const QString &groupId) {
  ImClient::shared().chatService().dissolveGroupAsync(groupId, [](const ImGroup &, const ImError &) {});
}

// Serves both tasks. While creating, a success goes on to the registration; for an existing circle
// the avatar upload is the last step of its own.
void CreateCircleViewController::createGroupSuccessedUpdateGroupIconWithGroupId(const QString &groupId) {
  const QString base64 =
      i_.isNull() ? QString("")
                  : NSStringNow::imageStringInsteadedFromImages(
                        {UIImageImageScaleSize::imageCompressForSizeImage(i_, QSizeF(100, 100))});
  // Only a page that changes an existing circle holds a groupId_. The answer remembers this, so a
  // failed upload can't dissolve a group already in use.
  const bool creating = groupId_.isEmpty();
  QPointer<CreateCircleViewController> self(this);
  auto failed = [self, groupId, creating](const QString &hint) {
    // A group made for a circle that will not be registered goes again.
    if (creating) ImClient::shared().chatService().dissolveGroupAsync(groupId, [](const ImGroup &, const ImError &) {});
    // Checked only after the group was dealt with, since that has to happen even when the page is
    // gone.
    if (!self) return;
    self->enableDone(true);
    ui::OverlayHud::hideAllOn(self->hudView(), true);
    self->showHint(hint);
  };
  NetWorkingManager::postWithURLString(
      HostConfig::apiHost() + QStringLiteral("API/SettingQunHeaderImg"),
      {{QStringLiteral("qunID"), groupId}, {QStringLiteral("base64"), base64}},
      [self, groupId, creating, failed](const QVariant &reply) {
        ui::StatusHud::hideStatus();
        // A page closed during creation can't register the circle any more, so its group is
        // dissolved although the upload went well.
        if (Value::longLongValue(reply.toMap().value(QStringLiteral("Result"))) >= 1) {
          if (creating && self) self->createCircleWithGroupId(groupId);
          else if (creating) ImClient::shared().chatService().dissolveGroupAsync(groupId);
          return;
        }
        failed(QStringLiteral("上传失败"));
      },
      [failed](const WebError &) {
        ui::StatusHud::hideStatus();
        failed(QStringLiteral("网络错误"));
      });
}

// The last step of creating. It reads the form and the chosen friends again, so the parameters
// hold what the page has at this moment, together with the id of the group already made.
void CreateCircleViewController::createCircleWithGroupId(const QString &groupId) {
  endEditing();
  const QVariantMap me = SessionStore::userInfoRecord();
  QStringList invitees;
  for (const QVariant &b : std::as_const(array_)) invitees << Value::str(b.toMap().value(QStringLiteral("cruID")));
  Preferences &prefs = Preferences::standard();
  const QString head =
      i_.isNull() ? QString("")
                  : NSStringNow::imageStringFromImages({UIImageImageScaleSize::imageCompressForSizeImage(i_, QSizeF(200, 200))});
  const QVariantMap parameters{
      {QStringLiteral("qName"), name_->text()},
      {QStringLiteral("Code"), Value::str(me.value(QStringLiteral("sCode")))},
      {QStringLiteral("cruid"), Value::str(me.value(QStringLiteral("cruID")))},
      {QStringLiteral("yl3"), invitees.join(QLatin1Char(','))},
      {QStringLiteral("yl6"), groupId},
      {QStringLiteral("bq"), tagsStr_},
      {QStringLiteral("remark"), createIntroduction(note_->toPlainText())},
      {QStringLiteral("HeaderImg"), head},
      {QStringLiteral("yl2"), Value::str(prefs.objectForKey(QStringLiteral("province"))) + QLatin1Char(',') +
                                  Value::str(prefs.objectForKey(QStringLiteral("city")))},
  };
  QPointer<CreateCircleViewController> self(this);
  ApiHttpClient::sharedClient()->POST(
      HostConfig::apiHost() + QStringLiteral("API/AddMyCircle"), parameters,
      [self, groupId](const QVariant &reply, const WebResponse &, const WebError &) {
        if (self) return self->registrationAnswered(reply, groupId);
        // With the page gone only the group matters: it is kept if the circle was registered and
        // dissolved if not.
        if (Value::longLongValue(reply.toMap().value(QStringLiteral("Result"))) < 1)
          ImClient::shared().chatService().dissolveGroupAsync(groupId);
      });
}

void CreateCircleViewController::registrationAnswered(const QVariant &reply, const QString &groupId) {
  ui::OverlayHud::hideAllOn(hudView(), true);
  enableDone(true);
  // An answer that is no record counts as 0, so it takes the refusal path and the group is
  // dissolved.
  const qint64 result =
      reply.typeId() == QMetaType::QVariantMap ? Value::longLongValue(reply.toMap().value(QStringLiteral("Result"))) : 0;
  if (result >= 1) {
    if (delegate_) delegate_->didFinish();
    if (ui::NavigationController *nav = navigationController()) nav->popViewController(true);
    return;
  }
  // The group was made for this circle only; a retry makes a new one.
  dissolveGroup(groupId);
  showHint(createRegistrationHint(result));
}

// ---- changing ----

void CreateCircleViewController::sendChange() {
  const QVariantMap me = SessionStore::userInfoRecord();
  // ID names the circle to change, and no friends are sent. Without a newly picked avatar
  // HeaderImg goes out empty.
  const QVariantMap parameters{
      {QStringLiteral("qName"), name_->text()},
      {QStringLiteral("Code"), Value::str(me.value(QStringLiteral("sCode")))},
      {QStringLiteral("cruid"), Value::str(me.value(QStringLiteral("cruID")))},
      {QStringLiteral("bq"), tagsStr_},
      {QStringLiteral("remark"), createIntroduction(note_->toPlainText())},
      {QStringLiteral("HeaderImg"), i_.isNull() ? QString("") : NSStringNow::imageStringFromImages({i_})},
      {QStringLiteral("ID"), Value::str(info_.value(QStringLiteral("ID")))},
  };
  QPointer<CreateCircleViewController> self(this);
  HTTPRequest()->requestWithURL(QStringLiteral("/API/UpdateMyCircle"), parameters, ApiRequestHandle::POST, QString(),
                                QString(), QStringLiteral("修改成功"), [self](const QVariant &reply, bool) {
                                  if (self) self->changeAnswered(reply);
                                });
}

void CreateCircleViewController::changeAnswered(const QVariant &reply) {
  enableDone(true);
  if (Value::longLongValue(reply.toMap().value(QStringLiteral("Result"))) < 1) {
    showHint(QStringLiteral("修改失败"));
    return;
  }
  if (delegate_) delegate_->didFinish();
  if (changeCircleMessageSuccessedBlock_) changeCircleMessageSuccessedBlock_(true);
  // The circle is already changed at this point; avatar and name are then carried over to its chat
  // group, if it has one, by two requests that don't wait for each other.
  if (!groupId_.isEmpty()) {
    if (!i_.isNull()) createGroupSuccessedUpdateGroupIconWithGroupId(groupId_);
    // Captures nothing of the page, so the confirmation can still appear after the page has
    // closed.
    ImClient::shared().chatService().renameGroup(groupId_, name_->text(), [](const ImGroup &, const ImError &error) {
      if (!error.isError()) UIAlertViewShow::showAlertWithMessage(QStringLiteral("修改成功"));
    });
  }
  QPointer<CreateCircleViewController> self(this);
  // The page stays for a second before it closes; if the member has left it by then and it is
  // gone, nothing is popped.
  Dispatch::after(1, [self] {
    if (!self) return;
    if (ui::NavigationController *nav = self->navigationController()) nav->popViewController(true);
  });
}
