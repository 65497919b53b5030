// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The light scrambling that keeps the sample record from reading as plain
// paths in the settings file. Not a cipher: anyone with the key reads it.

#include <QByteArray>
#include <QString>

namespace pictograve {

inline const QString kSampleRecordKey = QStringLiteral("mirthold");

// Longest text, in single-byte codes, either direction accepts; a longer one
// raises run-time error 6 (Overflow) before any work is done.
inline constexpr qsizetype kMaxScrambledLength = 32767;

// Each code c is combined with the next key code k as ((c + k - 1) mod 255) + 1,
// the key starting over after its last character. The result holds one
// character per code, U+0001..U+00FF. Lets window messages run once per code.
QString ScrambleCodes(const QByteArray& codes, const QString& key);
// The inverse: ((v - k - 1) mod 255) + 1. A character above U+00FF counts as
// "?", as a single-byte code page would make it.
QByteArray UnscrambleCodes(const QString& scrambled, const QString& key);

// The same on the text's 8-bit (UTF-8) form, so every path round-trips.
QString ScrambleText(const QString& text, const QString& key);
QString UnscrambleText(const QString& scrambled, const QString& key);

}  // namespace pictograve
