// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/home_page.h"

#include <QTime>
#include <memory>
#include <random>

#include "util/identity.h"
#include "util/user_interface.h"

namespace pictograve {

// The seed is whole seconds since midnight, so two starts in the same second draw the same values.
// The engine sits behind a shared pointer so every copy of the returned function advances one
// engine.
RandomSource TimeOfDayRandomSource() {
  const auto secondsSinceMidnight = static_cast<unsigned>(QTime::currentTime().msecsSinceStartOfDay() / 1000);
  auto generator = std::make_shared<std::mt19937>(secondsSinceMidnight);
  return [generator] { return std::uniform_real_distribution<double>(0.0, 1.0)(*generator); };
}

// The draw is 1 to 100: random() lies in [0, 1), times 100 truncates to 0..99, plus 1. For
// example, 0.0642 gives 6.42, then 6, then 7, which opens the page; only draws in [0.06, 0.07) do.
void MaybeOpenHomePage(const RandomSource& random, UserInterface& ui) {
  const int drawn = static_cast<int>(random() * 100) + 1;
  if (drawn == 7) ui.openWithDesktop(identity::kHomePageAddress);
}

}  // namespace pictograve
