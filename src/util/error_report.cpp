// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "util/error_report.h"

#include "util/identity.h"

namespace pictograve {

// The description, CRLF, the tag joined straight to "at line " and the number, two bare CRs, then
// the request to email a screenshot to the support address.
QString StandardErrorReportText(const QString& description, const QString& locationTag, int line) {
  return description + QStringLiteral("\r\n") + locationTag + QStringLiteral("at line ") + QString::number(line) +
         QStringLiteral("\r\r") + QStringLiteral("Please email screenshot of this message to ") +
         identity::kSupportEmail;
}

}  // namespace pictograve
