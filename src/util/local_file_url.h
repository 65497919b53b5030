// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Local file addresses (file:///...) as dialogs and drops hand them over. The
// address keeps a name's bytes percent-encoded; the toolkit's own conversion
// to a path decodes them as UTF-8 and loses those that are not. These go
// through the file-name mapping instead.

#include <QString>
#include <QUrl>

namespace pictograve {

// The path that a local file address names, its bytes kept; "" for any
// other address.
QString LocalPathFromUrl(const QUrl& url);

// The local file address of a full path, its bytes kept; the empty address
// for "".
QUrl UrlFromLocalPath(const QString& path);

}  // namespace pictograve
