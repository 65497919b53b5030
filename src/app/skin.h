// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The optional skin: a Qt style sheet in "x/o.cjs" beside the executable.

#include <QString>

class QColor;
class QWidget;

namespace pictograve {

inline constexpr auto kSkinFile = "x/o.cjs";

// Without the file (or with a hidden one) nothing changes and the window
// keeps its white design colours. With it, the window and its frames take the
// colour of button faces, then the file's text becomes the window's style
// sheet. A skin that cannot be read raises a run-time error.
void ApplySkin(QWidget& window, const QString& applicationFolder);

// The white background the window and its frames have as designed.
void SetBackgroundColour(QWidget& widget, const QColor& colour);

}  // namespace pictograve
