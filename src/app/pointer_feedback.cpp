// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/pointer_feedback.h"

#include <QEvent>
#include <QWidget>

#include "util/pointer_host.h"

namespace pictograve {

void PointerFeedback::watch(QWidget* widget, int kind) {
  kindOver_.insert(widget, kind);
  widget->setMouseTracking(true);
  // A move the widget does not take must not reach its parent: that would
  // count as a move over the parent's background as well.
  widget->setAttribute(Qt::WA_NoMousePropagation);
  widget->installEventFilter(this);
}

bool PointerFeedback::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseMove && !pointer_.isBusy()) {
    const auto found = kindOver_.constFind(watched);
    if (found != kindOver_.constEnd()) pointer_.setPointerKind(found.value());
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace pictograve
