// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The product's identity texts, kept in one place.

#include <QString>

namespace pictograve::identity {

// Main window caption, settings section, source of the application title.
inline const QString kInternalProductName = QStringLiteral("Pictograve Software");
// Settings application name (the maker).
inline const QString kSettingsApplication = QStringLiteral("Velmarine");
// Title of every message box and input box that names no title of its own.
// Start-up derives it from the internal product name; this is what it yields.
inline const QString kApplicationTitle = QStringLiteral("Pictograve");
inline const QString kSupportEmail = QStringLiteral("support@velmarine.example");
inline const QString kHomePageAddress = QStringLiteral("https://www.velmarine.example/pictograve/");
// Title of the standard error report.
inline const QString kErrorReportTitle = QStringLiteral("Application Error");

}  // namespace pictograve::identity
