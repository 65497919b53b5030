// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Writes an 8-bit indexed picture as a GIF file; Qt reads GIF but cannot
// write it.

#include <QImage>
#include <QString>

bool WriteGif(const QImage& indexed8, const QString& path);
