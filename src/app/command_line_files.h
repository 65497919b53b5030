// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The program's command line: "pictograve [OPTION]... [FILE|FOLDER]...".
// Files and folders named there are listed after start-up exactly as if they
// had been dropped on the list. Read before any window exists, so that
// --help, --version and a mistyped option never need a display.

#include <QString>
#include <QStringList>

namespace pictograve {

struct CommandLine {
  enum class Action { kStart, kShowHelp, kShowVersion, kRefuse };

  Action action = Action::kStart;
  // Absolute paths in the order given, for the drop route.
  QStringList paths;
  // The toolkit's own options (-platform offscreen, -style=fusion, ...),
  // passed on to it unchanged, with the program name first.
  QStringList toolkitArguments;
  // The option that made the line refused, as typed.
  QString refusedOption;
};

// arguments: the whole command line, program name first. Relative paths are
// taken relative to workingFolder. Everything after "--" is a path.
CommandLine ReadCommandLine(const QStringList& arguments, const QString& workingFolder);

QString UsageText(const QString& programName);
QString VersionText();
// One line for standard error, ending in a newline.
QString RefusalText(const QString& programName, const QString& option);

// Exit code of a refused command line.
inline constexpr int kBadCommandLineExitCode = 2;

}  // namespace pictograve
