// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The converter program carried inside the executable.

#include <QByteArray>

namespace pictograve {

// The converter's bytes, without a copy: they live as long as the program.
QByteArray EmbeddedConverterImage();

}  // namespace pictograve
