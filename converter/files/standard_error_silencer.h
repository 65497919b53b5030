// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace pictograve::convert {

// While it lives, whatever is written to standard error goes to /dev/null.
// Some codec libraries log there on their own (dav1d writes "Unknown OBU
// type" lines for damaged AV1 data), and the converter's one failure line
// must stay the only one.
class StandardErrorSilencer {
public:
    StandardErrorSilencer();
    ~StandardErrorSilencer();
    StandardErrorSilencer(const StandardErrorSilencer&) = delete;
    StandardErrorSilencer& operator=(const StandardErrorSilencer&) = delete;

private:
    int saved_ = -1;
};

}  // namespace pictograve::convert
