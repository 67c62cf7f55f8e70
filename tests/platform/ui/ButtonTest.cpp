// The phone-style button: the touch events Qt's buttons lack, and the
// picture and title each state shows.
#include <gtest/gtest.h>
#include <QApplication>
#include <QMouseEvent>

#include "Button.h"

namespace {
// Positions are in the widget's own coordinates, and the global one is derived from them. The
// changed button is fixed to the left one, while held is the button state after the event:
// LeftButton for a press or a drag, NoButton for a release. sendEvent delivers before it returns,
// so the log can be checked on the next line.
void buttonTestMouse(QWidget *w, QEvent::Type type, QPoint at, Qt::MouseButtons held) {
  QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::LeftButton, held, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}
}  // namespace

TEST(ButtonTest, ReportsTouchesInsideAndOutside) {
  ui::Button b(QRect(0, 0, 100, 40));
  QStringList log;
  QObject::connect(&b, &ui::Button::touchDown, [&] { log << "down"; });
  QObject::connect(&b, &ui::Button::touchDragExit, [&] { log << "exit"; });
  QObject::connect(&b, &ui::Button::touchDragEnter, [&] { log << "enter"; });
  QObject::connect(&b, &ui::Button::touchUpInside, [&] { log << "upInside"; });
  QObject::connect(&b, &ui::Button::touchUpOutside, [&] { log << "upOutside"; });
  QObject::connect(&b, &QAbstractButton::clicked, [&] { log << "clicked"; });
  const QPoint in(50, 20), out(50, -50);

  buttonTestMouse(&b, QEvent::MouseButtonPress, in, Qt::LeftButton);
  EXPECT_TRUE(b.isHighlighted());
  buttonTestMouse(&b, QEvent::MouseMove, QPoint(60, 25), Qt::LeftButton);  // still inside: nothing
  buttonTestMouse(&b, QEvent::MouseMove, out, Qt::LeftButton);
  EXPECT_FALSE(b.isHighlighted());
  buttonTestMouse(&b, QEvent::MouseMove, QPoint(50, -60), Qt::LeftButton);  // still outside: nothing
  buttonTestMouse(&b, QEvent::MouseMove, in, Qt::LeftButton);
  // At release touchUpInside comes before Qt's own clicked, and the comparison below holds that
  // order.
  buttonTestMouse(&b, QEvent::MouseButtonRelease, in, Qt::NoButton);
  EXPECT_EQ(log, QStringList({"down", "exit", "enter", "upInside", "clicked"}));

  log.clear();
  buttonTestMouse(&b, QEvent::MouseButtonPress, in, Qt::LeftButton);
  buttonTestMouse(&b, QEvent::MouseMove, out, Qt::LeftButton);
  // Released outside, the press ends in touchUpOutside and no clicked.
  buttonTestMouse(&b, QEvent::MouseButtonRelease, out, Qt::NoButton);
  EXPECT_EQ(log, QStringList({"down", "exit", "upOutside"}));
  // A move without a press reports nothing.
  log.clear();
  buttonTestMouse(&b, QEvent::MouseMove, out, Qt::NoButton);
  EXPECT_TRUE(log.isEmpty());
}

TEST(ButtonTest, EachStateShowsItsOwnOrTheNormalLook) {
  // high and sel start as copies of normal to get its size and format. QImage shares pixels until
  // a write, so each fill below detaches its image and the three stay distinct.
  QImage normal(4, 4, QImage::Format_ARGB32), high = normal, sel = normal;
  normal.fill(Qt::red), high.fill(Qt::green), sel.fill(Qt::blue);
  ui::Button b(QRect(0, 0, 40, 40));
  b.setImage(normal);
  b.setTitle(QStringLiteral("按住说话"));
  b.setTitle(QStringLiteral("松开发送"), ui::Button::State::Highlighted);
  EXPECT_EQ(b.currentImage(), normal);
  b.setSelected(true);
  EXPECT_EQ(b.currentImage(), normal) << "no selected picture: the normal one";
  b.setImage(sel, ui::Button::State::Selected);
  EXPECT_EQ(b.currentImage(), sel);
  EXPECT_EQ(b.currentTitle(), QStringLiteral("按住说话"));
  // Picture and title fall back separately: the highlighted title exists and is shown, while the
  // picture, lacking a highlighted one, falls to the selected one before the normal one.
  b.setDown(true);
  EXPECT_EQ(b.currentImage(), sel) << "pressed while selected, no highlighted picture";
  EXPECT_EQ(b.currentTitle(), QStringLiteral("松开发送"));
  b.setImage(high, ui::Button::State::Highlighted);
  EXPECT_EQ(b.currentImage(), high);
  b.setDown(false);
  b.setSelected(false);
  EXPECT_EQ(b.currentImage(), normal);
  b.setTag(66);
  EXPECT_EQ(b.tag(), 66);
}
