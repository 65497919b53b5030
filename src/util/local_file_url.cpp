// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "util/local_file_url.h"

#include "util/file_name_text.h"

namespace pictograve {

QString LocalPathFromUrl(const QUrl& url) {
  if (!url.isLocalFile()) return {};
  // A host names a share, which only the toolkit spells.
  if (!url.host().isEmpty()) return url.toLocalFile();
  return PathFromBytes(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
}

QUrl UrlFromLocalPath(const QString& path) {
  // Only a full path has an address of its own; the toolkit places the rest.
  if (!path.startsWith(QLatin1Char('/'))) return path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path);
  return QUrl::fromEncoded(QByteArrayLiteral("file://") + PathToBytes(path).toPercentEncoding("/"));
}

}  // namespace pictograve
