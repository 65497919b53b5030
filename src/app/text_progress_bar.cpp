// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/text_progress_bar.h"

namespace pictograve {

// The bar starts at 0 on a 0..100 scale with the resting text centred. text() returns shownText_,
// so Qt's placeholders are never expanded.
TextProgressBar::TextProgressBar(QWidget* parent)
    : QProgressBar(parent), shownText_(QString::fromLatin1(kProgressRestingText)) {
  setRange(0, 100);
  setValue(0);
  setTextVisible(true);
  setAlignment(Qt::AlignCenter);
}

void TextProgressBar::setShownText(const QString& text) {
  // The same text again causes no repaint.
  if (text == shownText_) return;
  shownText_ = text;
  update();
}

}  // namespace pictograve
