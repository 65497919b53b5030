// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The text of the standard error report that every trapped handler shows.

#include <QString>

namespace pictograve {

// description CRLF tag "at line " N CR CR "Please email screenshot ..." address
QString StandardErrorReportText(const QString& description, const QString& locationTag, int line);

}  // namespace pictograve
