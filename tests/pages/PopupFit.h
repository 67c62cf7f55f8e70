#pragma once
// A full-window pop-up (a drop-down menu, an action sheet) opened over a page
// at the phone size must keep covering the window as it is resized, its panel
// on the edge it stands on, and be back where it was after the round trip.
#include <QPointer>
#include <QSize>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "PopupWindow.h"

namespace popupfit {

enum class Edge { TopRight, Bottom };

inline std::string sizeName(QSize s) { return std::to_string(s.width()) + "x" + std::to_string(s.height()); }

// What is wrong at one stop, empty when nothing.
inline std::string checkAt(const ui::PopupWindow *popup, const QWidget *panel, const QWidget *window, Edge edge) {
  if (!popup->isVisible()) return "the pop-up closed";
  if (popup->geometry() != window->rect())
    return "covers " + sizeName(popup->size()) + " of a " + sizeName(window->size()) + " window";
  const QRect p = panel->geometry();
  if (!popup->rect().contains(p)) return "its panel lies outside it";
  // Placement rounds to whole points.
  if (edge == Edge::TopRight && std::abs(p.x() + p.width() - popup->width()) > 1)
    return "its menu ends " + std::to_string(popup->width() - p.x() - p.width()) + " from the right edge";
  if (edge == Edge::Bottom && std::abs(p.y() + p.height() - popup->height()) > 1)
    return "its sheet ends " + std::to_string(popup->height() - p.y() - p.height()) + " above the bottom edge";
  return {};
}

// Resizes the window (opened at 375×667) to 320×480, 690×950 and back.
inline std::vector<std::string> sweep(ui::PopupWindow *popup, QWidget *panel, QWidget *window, Edge edge,
                                      const std::function<void(QSize)> &resizeTo) {
  std::vector<std::string> findings;
  QPointer<ui::PopupWindow> alive(popup);
  if (std::string f = checkAt(popup, panel, window, edge); !f.empty()) findings.push_back("opened: " + f);
  const QRect popupAtLoad = popup->geometry(), panelAtLoad = panel->geometry();
  const QSize phone = window->size();
  for (const QSize stop : {QSize(320, 480), QSize(690, 950), phone}) {
    resizeTo(stop);
    if (!alive) {
      findings.push_back("destroyed by a resize to " + sizeName(stop));
      return findings;
    }
    if (std::string f = checkAt(popup, panel, window, edge); !f.empty())
      findings.push_back("resized to " + sizeName(stop) + ": " + f);
  }
  if (popup->geometry() != popupAtLoad || panel->geometry() != panelAtLoad)
    findings.push_back("not back where it was after the round trip");
  return findings;
}

}  // namespace popupfit
