// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// One start in a hundred, on average, opens the maker's home page.

#include <functional>

namespace pictograve {

class UserInterface;

// Values in [0, 1).
using RandomSource = std::function<double()>;

// A generator seeded from the time of day (seconds since midnight).
RandomSource TimeOfDayRandomSource();

// Draws a whole number from 1 to 100; on 7 hands the home page's address to
// the desktop's opener, which is not waited for.
void MaybeOpenHomePage(const RandomSource& random, UserInterface& ui);

}  // namespace pictograve
