// The chat screen composing and sending: texts with mentions, voice clips,
// album and camera pictures, camera videos and positions, and resending a
// failed message. Every send goes through ChatSendHelper to the screen's
// peer and shows in the table at once; the outcome comes on the listener.
#include <QDateTime>
#include <QFile>
#include <QRandomGenerator>
#include <QUrl>

#include "Application.h"
#include "BlankText.h"
#include "Button.h"
#include "CameraOpener.h"
#include "ChatInputTextView.h"
#include "ChatMessageExt.h"
#include "ChatSendHelper.h"
#include "ChatVideoConversion.h"
#include "ChatViewController.h"
#include "Clock.h"
#include "Dispatch.h"
#include "ImChatService.h"
#include "ImGroup.h"
#include "LoginManager.h"
#include "MediaInfo.h"
#include "NavigationController.h"
#include "PageOpener.h"
#include "Preferences.h"
#include "Value.h"
#include "AudioDevices.h"
#include "RecordPermission.h"
#include "Window.h"

namespace {
// The album and camera actions set this to true before a picker opens. It goes back to false when
// the camera does not open, once the dismissal after a camera pick has finished, or when the
// picker is cancelled.
const QString kChatSendingShowPickerKey = QStringLiteral("isShowPicker");
}  // namespace

// The burn mark is read from isYHJF_ at the moment of sending. Outside the mode the map is empty,
// so the senders pass it on without asking which mode is on.
QVariantMap ChatViewController::sendExtras() const {
  return isYHJF_ ? QVariantMap{{QStringLiteral("isYHJF"), QStringLiteral("1")}} : QVariantMap{};
}

// ---------------------------------------------------------------- text

void ChatViewController::didSendText(const QString &text) {
  if (!isBlankText(text)) sendTextMessage(text);
}

// Returns null when nothing went out: text too long, blank text, no conversation, or no message
// from the helper. The length counts UTF-16 units, so an emoji outside the basic plane takes two;
// a text of exactly kMaxTextLength still passes.
ImMessagePtr ChatViewController::sendTextMessage(const QString &text) {
  if (text.size() > kMaxTextLength) {
    keyBoardHidden();
    showHint(QStringLiteral("字太多啦"));
    return nullptr;
  }
  if (isBlankText(text) || !conversation_) return nullptr;
  // Burn mode: at most kMaxUnopenedBurnTexts unopened marked texts; the one
  // reaching the limit, or one past it unmarked, ends the mode.
  QVariantMap extras = sendExtras();
  bool marked = false, leaveBurnMode = false;
  if (isYHJF_) {
    // With a limit of 3 and a count of 2, the text is marked, the count becomes 3 after the send
    // and the mode ends. With the count already at 3, the text goes out without the mark and the
    // mode ends as well.
    marked = YHJFTimes_ < kMaxUnopenedBurnTexts;
    leaveBurnMode = !marked;
    if (!marked) extras.remove(ChatMessageExt::kIsYHJF);
  }
  ImMessagePtr m = ChatSendHelper::sendTextMessageWithString(text, conversation_->peer(), messageType(), false, extras);
  if (m) {
    addMessage(m);
    // Counted only when the helper gave back a message, so a send that produced none does not use
    // up a place. The test of marked comes first and keeps unmarked texts out of the count.
    if (marked && ++YHJFTimes_ >= kMaxUnopenedBurnTexts) leaveBurnMode = true;
  }
  if (leaveBurnMode) leaveYHJFMode(text);
  return m;
}

// Mentions exist only outside one-to-one chats, where chatter_ serves as the group id. The chooser
// answers later, when this screen may be gone, hence the guarded pointer.
void ChatViewController::should_AT_SomeBody() {
  if (conversationType_ == Chat) return;
  pages::FriendChooser args{.type = pages::FriendChooser::kMention, .groupId = chatter_};
  QPointer<ChatViewController> self(this);
  args.atSomebodyBlock = [self](const QVariantList &chosen) {
    if (!self) return;
    // Set before the empty check, so the input gets its focus back even when nobody was chosen.
    self->inputFocusOnReturn_ = true;
    if (chosen.isEmpty()) return;
    QString mention;
    // Members A and B give "@A @B "; without its first character that is "A @B ", which completes
    // the "@" already at the end of the input.
    for (const QVariant &record : chosen)
      mention += QStringLiteral("@%1 ").arg(Value::text(record.toMap().value(QStringLiteral("yl3"))));
    // The member typed the first "@" already.
    mention.remove(0, 1);
    DXMessageToolBar *bar = self->chatToolBar();
    bar->inputTextView()->setText(bar->inputTextView()->text() + mention);
    // Measured after setText, so the bar gets the height of the text with the mentions in it.
    bar->willShowInputTextViewToHeight(bar->getTextViewContentH(bar->inputTextView()));
  };
  pages::push(this, args);
}

// ---------------------------------------------------------------- voice

bool ChatViewController::canRecord() {
  // Starts as true: where the system is older than 7.0 or offers no request, recording goes ahead
  // without asking.
  bool granted = true;
  // The answer is written to a local through a reference and read right after, so this relies on
  // request calling back before it returns.
  if (ui::Application::systemVersion() >= 7.0 && RecordPermission::isRequestOffered())
    RecordPermission::request([&granted](bool answer) { granted = answer; });
  return granted;
}

void ChatViewController::didStartRecordingVoiceAction(QWidget *recordView) {
  if (!canRecord()) return;
  if (recordView) {
    // setParent hides a widget, so show must come after it. The view is centred by halving what is
    // left over: 320 wide with a 120 wide record view puts it at x = 100.
    recordView->setParent(view());
    recordView->move((view()->width() - recordView->width()) / 2, (view()->height() - recordView->height()) / 2);
    recordView->show();
    recordView->raise();
  }
  // The seconds alone would repeat for two recordings begun within one second; the random number
  // below 100000 makes that unlikely. The two are joined without padding: 1000 and 42 give
  // "100042".
  const QString fileName = QStringLiteral("%1%2")
                               .arg(QDateTime::currentSecsSinceEpoch())
                               .arg(QRandomGenerator::global()->bounded(100000));
  EMCDDeviceManager::sharedInstance().asyncStartRecordingWithFileName(fileName, {});
}

void ChatViewController::didCancelRecordingVoiceAction(QWidget *) {
  EMCDDeviceManager::sharedInstance().cancelCurrentRecording();
}

void ChatViewController::didFinishRecoingVoiceAction(QWidget *) {
  // The guard is made here on the main thread; the recorder's thread only
  // carries it back, never reads the screen's pointer.
  QPointer<ChatViewController> self(this);
  EMCDDeviceManager::sharedInstance().asyncStopRecordingWithCompletion(
      [self](const QString &recordPath, int duration, EMVoiceResult error) {
        // No owner is passed here, so the job runs even after the screen has gone; the guard is
        // tested inside it, on the main thread, before anything is touched.
        Dispatch::mainAsync([self, recordPath, duration, error]() {
          if (!self) return;
          if (error) {
            // A recording that could not be made into a clip says so; the
            // rest were too short (or never started).
            const QString hint = *error == EMVoiceErrors::conversionFailed() ? error->domain
                                                                              : QStringLiteral("录音时间太短啦");
            self->showHudInView(self->view(), hint);
            // The button stays disabled for the second the hint is up, so no new recording can be
            // started from it meanwhile. Both are undone together in the delayed job.
            self->chatToolBar()->recordButton()->setEnabled(false);
            Dispatch::after(1.0, self.data(), [self]() {
              if (!self) return;
              self->hideHud();
              self->chatToolBar()->recordButton()->setEnabled(true);
            });
            return;
          }
          ImVoiceContent voice = ImVoiceContent::fromPath(recordPath, ChatSendHelper::kVoiceDisplayName);
          // fromPath gets only the path and the display name; the length comes from the recorder.
          voice.duration = duration;
          self->sendAudioMessage(voice);
        });
      });
}

ImMessagePtr ChatViewController::sendAudioMessage(const ImVoiceContent &voice) {
  if (!conversation_) return nullptr;
  // Clips, pictures, videos and positions carry the mark for as long as the mode is on: the limit
  // on texts is not applied to them, and YHJFTimes_ is not raised here.
  ImMessagePtr m = ChatSendHelper::sendVoice(voice, conversation_->peer(), messageType(), false, sendExtras());
  if (m) addMessage(m);
  // Called with m even when it is null, so noteUncountedBurn has to accept that.
  noteUncountedBurn(m);
  return m;
}

// ---------------------------------------------------------------- pictures and videos

ImMessagePtr ChatViewController::sendImageMessage(const QImage &image) {
  // A list entry that holds no QImage arrives here as a null image and is skipped; the rest of the
  // batch still goes out.
  if (!conversation_ || image.isNull()) return nullptr;
  ImMessagePtr m =
      ChatSendHelper::sendImageMessageWithImage(image, conversation_->peer(), messageType(), false, sendExtras());
  if (m) addMessage(m);
  noteUncountedBurn(m);
  return m;
}

ImMessagePtr ChatViewController::sendVideoMessage(const ImVideoContent &video) {
  if (!conversation_) return nullptr;
  ImMessagePtr m = ChatSendHelper::sendVideo(video, conversation_->peer(), messageType(), false, sendExtras());
  if (m) addMessage(m);
  noteUncountedBurn(m);
  return m;
}

void ChatViewController::moreViewPhotoAction(DXChatBarMoreView *) {
  Preferences::standard().setBool(kChatSendingShowPickerKey, true);
  keyBoardHidden();
  // Login pages are held back while a picker is up. Each way out has to allow them again:
  // finishPick, the cancel handler and a camera that did not open.
  LoginManager::sharedManager()->setCanShowLoginViewControllerView(false);
  // Invisible first: what arrives while the album is up is not read.
  setIsInvisible(true);
  showImageControlWith(kMaxAlbumPictures);
}

void ChatViewController::moreViewTakePicAction(DXChatBarMoreView *) {
  Preferences::standard().setBool(kChatSendingShowPickerKey, true);
  keyBoardHidden();
  LoginManager::sharedManager()->setCanShowLoginViewControllerView(false);
  presentCameraPicker();
}

void ChatViewController::presentCameraPicker() {
  CameraOpener::Options options;
  options.device = CameraPicker::CameraDevice::Rear;
  options.keeper = this;
  // Taken before the new picker is opened. Being guarded, it turns null should the old picker be
  // deleted in the meantime.
  QPointer<CameraPicker> previous = cameraPicker_;
  CameraPicker *picker = CameraOpener::open(this, this, options);
  if (!picker) {
    // No camera (the alert said so) or something else on show.
    Preferences::standard().setBool(kChatSendingShowPickerKey, false);
    LoginManager::sharedManager()->setCanShowLoginViewControllerView(true);
    return;
  }
  // The old picker is deleted only when it is a different object and no longer presented; one
  // still on show must stay alive.
  if (previous && previous != picker && !previous->presentingViewController()) previous->deleteLater();
  picker->setSourceType(CameraPicker::SourceType::Camera);
  picker->setMediaTypes({QString::fromLatin1(MediaInfo::kTypeImage), QString::fromLatin1(MediaInfo::kTypeMovie)});
  picker->setVideoMaximumDuration(kMaxVideoSeconds);
  cameraPicker_ = picker;
  setImagePicker(picker);
  // Set only once the camera is really open, so a failed attempt leaves the screen visible and
  // still reading what arrives.
  setIsInvisible(true);
}

void ChatViewController::showPictureViewer(ShowShowShow *viewer) {
  // The delegate is how the user's choice comes back: yesButtonPressedWithImages sends the
  // pictures, noButtonPressed sends nothing.
  viewer->setDelegate(this);
  pictureViewer_ = viewer;
  if (ui::Window *window = ui::Window::keyWindow()) {
    window->addFullScreenView(viewer);
  }
  viewer->show();
  viewer->raise();
}

// Shared end of a successful pick, undoing what the album and camera actions set. Cancelling does
// not use it, because there the login page waits for the dismissal.
void ChatViewController::finishPick() {
  setIsInvisible(false);
  LoginManager::sharedManager()->setCanShowLoginViewControllerView(true);
}

void ChatViewController::imagePickerController(QObject *picker, const QVariant &info) {
  QPointer<ChatViewController> self(this);
  // The type of info tells the source: a list of maps comes from the album, a single map from the
  // camera.
  if (info.typeId() == QMetaType::QVariantList) {
    // The album: each picture becomes its own message once confirmed.
    ui::Application::shared().setStatusBarHidden(true);
    QVariantList images;
    for (const QVariant &entry : info.toList()) images << MediaInfo::originalImage(entry.toMap());
    dismissViewController(true, {});
    showPictureViewer(ShowShowShow::initWithImages(images));
    finishPick();
    return;
  }
  const QVariantMap media = info.toMap();
  const auto pickerDismissed = [self]() {
    if (self) Preferences::standard().setBool(kChatSendingShowPickerKey, false);
  };
  // A movie skips the viewer and goes straight to conversion and sending; any other media type is
  // handled as a picture to be confirmed.
  if (Value::str(media.value(QString::fromLatin1(MediaInfo::kMediaType))) == QLatin1String(MediaInfo::kTypeMovie)) {
    dismissViewController(true, pickerDismissed);
    sendCameraMovie(media.value(QString::fromLatin1(MediaInfo::kMediaURL)).toUrl());
    finishPick();
    return;
  }
  ui::Application::shared().setStatusBarHidden(true);
  const QImage image = MediaInfo::originalImage(media);
  dismissViewController(true, pickerDismissed);
  // Hidden while the viewer covers the window; both of its buttons bring the bar back.
  if (ui::NavigationController *nav = navigationController()) nav->setNavigationBarHidden(true);
  showPictureViewer(ShowShowShow::initWithImage(image));
  finishPick();
  Q_UNUSED(picker);
}

void ChatViewController::sendCameraMovie(const QUrl &movURL) {
  QPointer<ChatViewController> self(this);
  ChatVideoConversion::convert2Mp4(movURL, this, [self, movURL](const QUrl &mp4URL) {
    const QString source = movURL.toLocalFile();
    // Done before the guard is tested, so the camera's file is removed even when the conversion
    // failed or the screen has closed. The path is empty when the URL is not a local file.
    if (!source.isEmpty() && QFile::exists(source)) QFile::remove(source);
    if (!self) return;
    if (mp4URL.isEmpty()) {
      self->showHint(QStringLiteral("视频转换失败，未能发送"));
      return;
    }
    self->sendVideoMessage(ImVideoContent::fromPath(mp4URL.toLocalFile(), ChatSendHelper::kVideoDisplayName));
  });
}

void ChatViewController::imagePickerControllerDidCancel(QObject *) {
  ui::Application::shared().setStatusBarHidden(false);
  if (ui::NavigationController *nav = navigationController()) nav->setNavigationBarHidden(false);
  Preferences::standard().setBool(kChatSendingShowPickerKey, false);
  QPointer<ChatViewController> self(this);
  // Login pages are allowed again only after the picker has gone, while the screen counts as
  // visible at once.
  dismissViewController(true, [self]() {
    if (self) LoginManager::sharedManager()->setCanShowLoginViewControllerView(true);
  });
  setIsInvisible(false);
}

void ChatViewController::yesButtonPressedWithImages(const QVariantList &images) {
  if (ui::NavigationController *nav = navigationController()) nav->setNavigationBarHidden(false);
  sendImagesFrom(images, 0);
}

// One picture an event-loop turn, in the order chosen: fifteen large pictures
// confirmed at once would hold the window for the whole batch.
void ChatViewController::sendImagesFrom(const QVariantList &images, qsizetype first) {
  // Covers an empty list. With three pictures the calls run with first at 0, 1 and 2; after the
  // last, 3 < 3 fails and no further turn is queued.
  if (first >= images.size()) return;
  sendImageMessage(images.at(first).value<QImage>());
  if (first + 1 < images.size())
    Dispatch::mainAsync(this, [this, images, first] { sendImagesFrom(images, first + 1); });
}

void ChatViewController::noButtonPressed() {
  if (ui::NavigationController *nav = navigationController()) nav->setNavigationBarHidden(false);
  ui::Application::shared().setStatusBarHidden(false);
}

// ---------------------------------------------------------------- position

void ChatViewController::moreViewLocationAction(DXChatBarMoreView *) {
  keyBoardHidden();
  LocationViewController *page = LocationViewController::initWithNibName();
  page->setDelegate(this);
  // The navigation controller takes over the page. Without one nobody would own it, so it is
  // deleted here.
  if (ui::NavigationController *nav = navigationController())
    nav->pushViewController(page, true);
  else
    delete page;
}

void ChatViewController::sendLocationLatitude(double latitude, double longitude, const QString &address) {
  sendLocationMessage(latitude, longitude, address);
}

ImMessagePtr ChatViewController::sendLocationMessage(double latitude, double longitude, const QString &address) {
  if (!conversation_) return nullptr;
  ImMessagePtr m = ChatSendHelper::sendLocationLatitude(latitude, longitude, address, conversation_->peer(),
                                                        messageType(), false, sendExtras());
  if (m) addMessage(m);
  noteUncountedBurn(m);
  return m;
}

// ---------------------------------------------------------------- resend

void ChatViewController::resendMessageOfCell(EMChatViewCell *cell) {
  if (!cell || !tableView_) return;
  const MessageModelPtr model = cell->messageModel();
  if (!model || !model->message) return;
  const ImSendState state = model->message->sendPhase();
  // Only a failed or pending message may go again; in any other state a tap changes nothing, so it
  // is not sent twice.
  if (state != ImSendState::Failed && state != ImSendState::Pending) return;
  chatService().resendMessageAsync(model->message);
  // The row is looked up by message id, since rows may have moved since the cell was filled. The
  // same message is resent, so it keeps its place and addMessage is not called.
  for (int i = 0; i < dataSource_.size(); ++i) {
    if (dataSource_[i].model && dataSource_[i].model->messageId() == model->messageId()) {
      // The row shows the state the message is in now.
      dataSource_[i].model = modelFor(model->message);
      tableView()->reloadRowsAtIndexPaths({ui::IndexPath::indexPathForRow(i, 0)}, ui::TableView::RowAnimation::None);
      break;
    }
  }
}
