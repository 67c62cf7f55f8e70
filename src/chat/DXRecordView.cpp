/*
 * Draws the recording overlay and drives its two changing parts, the level picture and the hint.
 * Touch down starts a repeating timer whose ticks read the recorder's level; either touch-up stops
 * it, and drags change only the hint. The view does not start or end a recording itself.
 */
#include "DXRecordView.h"

#include <QLabel>
#include <cmath>

#include "EMCDDeviceManager.h"
#include "ImageNamed.h"
#include "ImageView.h"

DXRecordView::DXRecordView(const QRect &frame, QWidget *parent) : QWidget(parent) {
  setGeometry(frame);
  const int w = frame.width(), h = frame.height();
  auto *background = new QWidget(this);
  background->setObjectName(QStringLiteral("recordBackground"));
  background->setGeometry(0, 0, w, h);
  background->setAttribute(Qt::WA_StyledBackground);
  background->setStyleSheet(QStringLiteral("#recordBackground { background: rgba(128,128,128,153); border-radius: 5px; }"));

  recordAnimationView_ = new ui::ImageView(this);
  recordAnimationView_->setGeometry(10, 0, w - 20, h - 10);
  recordAnimationView_->setContentMode(ui::ImageView::ContentMode::ScaleAspectFit);
  imageName_ = voiceImageNameForLevel(0);
  recordAnimationView_->setImage(ui::Image::named(imageName_));

  // Made after the picture, so it is drawn over the picture's lower edge.
  textLabel_ = new QLabel(this);
  textLabel_->setGeometry(5, h - 30, w - 10, 25);
  textLabel_->setAlignment(Qt::AlignCenter);
  QFont f = textLabel_->font();
  f.setPixelSize(13);
  textLabel_->setFont(f);
  setInstruction(kSlideUpText, false);
}

void DXRecordView::setInstruction(const QString &text, bool onRed) {
  onRed_ = onRed;
  textLabel_->setText(text);
  textLabel_->setStyleSheet(onRed ? QStringLiteral("QLabel { color: white; background: red; border-radius: 5px; }")
                                  : QStringLiteral("QLabel { color: white; background: transparent; border-radius: 5px; }"));
}

void DXRecordView::recordButtonTouchDown() {
  // The last hold may have ended outside, with the red hint still set.
  setInstruction(kSlideUpText, false);
  timer_.start(kLevelInterval, [this] { setVoiceImage(); });
}

void DXRecordView::recordButtonDragInside() { setInstruction(kSlideUpText, false); }

void DXRecordView::recordButtonDragOutside() { setInstruction(kReleaseText, true); }

void DXRecordView::recordButtonTouchUpInside() { timer_.stop(); }

void DXRecordView::recordButtonTouchUpOutside() { timer_.stop(); }

// Zero and below give 001. A level of 0.12 passes 0.05 and 0.10 but not 0.15, so the loop stops at
// 004; 0.9 itself ends at 019.
QString DXRecordView::voiceImageNameForLevel(double level) {
  int number = 1;
  if (level > 0.9) {
    number = 20;
  } else if (level > 0) {
    // 0.05 * (k - 2) < level <= 0.05 * (k - 1); compared as the ranges are
    // written, so 0.05 itself stays on 002 despite binary rounding.
    number = 2;
    while (number < 19 && level > 0.05 * (number - 1)) ++number;
  }
  return QStringLiteral("VoiceSearchFeedback%1").arg(number, 3, 10, QLatin1Char('0'));
}

void DXRecordView::setVoiceImage() {
  const QString name = voiceImageNameForLevel(EMCDDeviceManager::sharedInstance().emPeekRecorderVoiceMeter());
  // Most useful at twenty ticks a second: an unchanged level loads no picture again.
  if (name == imageName_) return;
  imageName_ = name;
  recordAnimationView_->setImage(ui::Image::named(name));
}
