/*
 * Wraps the action so that it receives the derived recogniser; an empty action is skipped.
 */
#include "YMTapGestureRecongnizer.h"

YMTapGestureRecongnizer::YMTapGestureRecongnizer(QWidget *view, Action action)
    : ui::TapGestureRecognizer(view, [action = std::move(action)](ui::TapGestureRecognizer *tap) {
        if (action) action(static_cast<YMTapGestureRecongnizer *>(tap));
      }) {}
