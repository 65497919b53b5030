// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// File names on disk are bytes (anything but "/" and NUL); inside the program
// paths are Unicode text. One lossless mapping joins the two, and every place
// where a path meets the file system goes through it.
//
// Bytes to text: each valid UTF-8 sequence becomes its character. Each byte
// that is not part of one becomes a character of its own from the private-use
// range U+F780..U+F7FF (byte 0x80 + n -> U+F780 + n). A real name holding a
// character of that range (UTF-8 EF 9E 80 .. EF 9F BF) keeps it as three such
// byte characters, so that no text stands for two names.
// Text to bytes: characters of that range become their byte, every other
// character its UTF-8 form (half a surrogate pair, which no name yields,
// that of U+FFFD). So bytes -> text -> bytes gives the same bytes for every
// name, and text made from UTF-8 names is their ordinary text. Text typed by
// a person that holds a character of that range stands for that byte.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <filesystem>

namespace pictograve {

// The name's bytes as text (the decoding above).
QString PathFromBytes(QByteArrayView bytes);
// The bytes that the text stands for (the encoding above).
QByteArray PathToBytes(const QString& path);
// The same bytes as a standard-library path.
std::filesystem::path NativePath(const QString& path);

// True when the path's bytes are not UTF-8: it holds a byte that no character
// can carry.
bool HoldsUndecodableBytes(const QString& path);

// The path for people to read: each byte that is no character shows as the
// replacement mark U+FFFD. For display only; it names no file.
QString ReadablePath(const QString& path);

}  // namespace pictograve
