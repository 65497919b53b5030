// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The location tags of the standard error report: where a trapped error
// happened, as "in <project>.<module>.<handler> " (the trailing space comes
// before "at line N"). Kept beside the identity texts so no handler types the
// prefix out again.

#include <QLatin1String>
#include <QString>

namespace pictograve::location {

// The main window's module; every button and start-up handler lives there.
inline const QString kForm1Prefix = QStringLiteral("in Quorvel2021/08/31.Form1.");

// The tag of one of the main window's handlers, e.g. "PushButton2_Click".
inline QString Form1HandlerTag(const char* handler) { return kForm1Prefix + QLatin1String(handler) + QLatin1Char(' '); }

// The folder scanner lives in a module of its own.
inline const QString kFolderScannerTag = QStringLiteral("in FerrowTitle2021/08/31.AddFolder.GetSubDirectories2016 ");

}  // namespace pictograve::location
