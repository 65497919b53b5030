// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "util/error_trap.h"

#include <filesystem>
#include <new>

#include "util/error_report.h"
#include "util/identity.h"
#include "util/user_interface.h"

namespace pictograve {

// The report box offers only OK, which is also its preset answer, and shows the exclamation icon
// under the fixed error-report title.
void ShowStandardErrorReport(UserInterface& ui, const QString& description, const QString& locationTag, int line) {
  ui.messageBox(StandardErrorReportText(description, locationTag, line), identity::kErrorReportTitle,
                MessageButtons::Ok, MessageIcon::Exclamation, MessageAnswer::Ok);
}

void ErrorTrap::report(int line, const QString& description) {
  ShowStandardErrorReport(ui_, description, locationTag_, line);
}

// Out-of-memory gets a fixed text; a file-system error is described through the run-time error its
// code value maps to; any other exception shows its what() text read in the local 8-bit encoding.
QString ErrorTrap::DescriptionOfUnexpected(const std::exception& error) {
  if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) return QStringLiteral("Out of memory");
  if (const auto* fsError = dynamic_cast<const std::filesystem::filesystem_error*>(&error)) {
    return RunTimeErrorFromErrno(fsError->code().value()).description();
  }
  return QString::fromLocal8Bit(error.what());
}

}  // namespace pictograve
