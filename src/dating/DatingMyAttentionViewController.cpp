/*
 * Builds a white page with a strip of four titles in viewDidLoad(); a change of title only writes
 * the strip's index to chosen_, which chosenIndex() hands out.
 */
#include "DatingMyAttentionViewController.h"

#include "TabStrip.h"

DatingMyAttentionViewController::DatingMyAttentionViewController(QObject *parent) : ui::ViewController(parent) {}

void DatingMyAttentionViewController::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  setTitle(QStringLiteral("我"));
  QWidget *root = view();
  root->setAutoFillBackground(true);
  QPalette pal = root->palette();
  pal.setColor(QPalette::Window, Qt::white);
  root->setPalette(pal);
  const QColor pink(255, 64, 129);
  segmentControl_ = new TabStrip({QStringLiteral("关注我的"), QStringLiteral("我关注的"), QStringLiteral("谁看过我"),
                                  QStringLiteral("我看过谁")},
                                 root);
  segmentControl_->setSegmentEdgeInsets(10, 10);
  segmentControl_->setScrollEnabled(true);
  segmentControl_->setSelectedSegmentIndex(0);
  segmentControl_->setTitleColor(Qt::black);
  segmentControl_->setSelectedTitleColor(pink);
  segmentControl_->setSelectionIndicatorColor(pink);
  QFont f = segmentControl_->font();
  f.setPixelSize(13);
  segmentControl_->setFont(f);
  // chosen_ starts at 0, the index selected above, so the two agree before the first change.
  segmentControl_->setIndexChangeAction([this](TabStrip *strip) { chosen_ = strip->selectedSegmentIndex(); });
}

// The strip is made in viewDidLoad(), so a layout pass before that does nothing. Later passes keep
// it 44 high at y 64 and follow the view's width.
void DatingMyAttentionViewController::viewDidLayoutSubviews() {
  // The strip across the page under the navigation bar.
  if (segmentControl_) segmentControl_->setGeometry(0, 64, view()->width(), 44);
}
