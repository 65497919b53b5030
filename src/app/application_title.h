// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

namespace pictograve {

// The title of message boxes that name none of their own: the product name
// cut before its last space, again and again while it is longer than 40
// characters ("Pictograve Software" gives "Pictograve"). A name without a
// space raises run-time error 5.
QString DeriveApplicationTitle(const QString& productName);

}  // namespace pictograve
