// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/skin.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QWidget>

#include "util/runtime_error.h"

namespace pictograve {

// Auto-fill is what makes the palette's Window colour paint this widget's own background; without
// it a child widget shows what lies behind it, and the colour set here would not appear.
void SetBackgroundColour(QWidget& widget, const QColor& colour) {
  QPalette palette = widget.palette();
  palette.setColor(QPalette::Window, colour);
  widget.setPalette(palette);
  widget.setAutoFillBackground(true);
}

void ApplySkin(QWidget& window, const QString& applicationFolder) {
  const QString path = applicationFolder + QLatin1Char('/') + QLatin1String(kSkinFile);
  const QFileInfo skin(path);
  // A missing or hidden skin returns here, before any colour changes.
  if (!skin.isFile() || skin.isHidden()) return;

  // The button-face colour is read before the window's palette changes. It goes to the window and
  // to its group boxes, check boxes, radio buttons and labels only; other children keep their
  // palettes.
  const QColor buttonFace = window.palette().color(QPalette::Button);
  SetBackgroundColour(window, buttonFace);
  for (QWidget* child : window.findChildren<QWidget*>()) {
    if (qobject_cast<QGroupBox*>(child) || qobject_cast<QCheckBox*>(child) || qobject_cast<QRadioButton*>(child) ||
        qobject_cast<QLabel*>(child)) {
      SetBackgroundColour(*child, buttonFace);
    }
  }

  // The file is opened after the colours change, so an unreadable skin leaves the button-face
  // background in place and then raises the error.
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) throw RunTimeError(error_number::kPathFileAccessError);
  window.setStyleSheet(QString::fromUtf8(file.readAll()));
}

}  // namespace pictograve
