// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/command_line_files.h"

#include <QDir>
#include <QFileInfo>

namespace pictograve {
namespace {

// The toolkit's options a desktop or a user may add; the first group takes
// a value, as the next argument or after "=".
const QStringList kToolkitOptionsWithValue = {
    QStringLiteral("platform"),        QStringLiteral("platformpluginpath"),
    QStringLiteral("platformtheme"),   QStringLiteral("plugin"),
    QStringLiteral("style"),           QStringLiteral("stylesheet"),
    QStringLiteral("qwindowgeometry"), QStringLiteral("geometry"),
    QStringLiteral("qwindowtitle"),    QStringLiteral("title"),
    QStringLiteral("qwindowicon"),     QStringLiteral("display"),
    QStringLiteral("session"),         QStringLiteral("name"),
};
// These flags take no value; written with "=value" they miss this list's test and, not being value
// options either, end in refusal.
const QStringList kToolkitFlags = {QStringLiteral("reverse"), QStringLiteral("widgetcount"), QStringLiteral("nograb"),
                                   QStringLiteral("dograb"), QStringLiteral("sync")};

// The option's name without its dashes and without "=value".
QString OptionName(const QString& argument) {
  // Both "-style" and "--style=fusion" give "style", so the toolkit's options are known whether
  // written with one dash or two.
  QString name = argument.mid(argument.startsWith(QStringLiteral("--")) ? 2 : 1);
  const qsizetype equals = name.indexOf(QLatin1Char('='));
  return equals < 0 ? name : name.left(equals);
}

}  // namespace

// Walks the arguments once, left to right; help and version return at once with any paths
// collected so far, while a refused option also clears the paths so nothing is opened.
CommandLine ReadCommandLine(const QStringList& arguments, const QString& workingFolder) {
  CommandLine line;
  // The program name comes first even when arguments is empty, in which case value(0) gives an
  // empty string.
  line.toolkitArguments.append(arguments.value(0));
  const QDir working(workingFolder);
  bool pathsOnly = false;
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString& argument = arguments.at(i);
    // A lone "-" is a name like any other.
    if (pathsOnly || !argument.startsWith(QLatin1Char('-')) || argument == QStringLiteral("-")) {
      // A relative name is joined to the working folder and cleanPath folds "." and ".." away:
      // "pics/../a.png" under "/home/u" gives "/home/u/a.png".
      line.paths.append(QDir::cleanPath(working.absoluteFilePath(argument)));
      continue;
    }
    if (argument == QStringLiteral("--")) {
      // After this, every argument, a second "--" included, goes to the first branch as a path.
      pathsOnly = true;
      continue;
    }
    if (argument == QStringLiteral("--help") || argument == QStringLiteral("-h")) {
      line.action = CommandLine::Action::kShowHelp;
      return line;
    }
    if (argument == QStringLiteral("--version")) {
      line.action = CommandLine::Action::kShowVersion;
      return line;
    }
    const QString name = OptionName(argument);
    // A flag is passed on only in its bare form, keeping its dashes as typed.
    if (kToolkitFlags.contains(name) && !argument.contains(QLatin1Char('='))) {
      line.toolkitArguments.append(argument);
      continue;
    }
    if (kToolkitOptionsWithValue.contains(name)) {
      if (argument.contains(QLatin1Char('='))) {
        line.toolkitArguments.append(argument);
        continue;
      }
      // A value option that ends the line with no value left falls through to refusal.
      if (i + 1 < arguments.size()) {
        // The option and its value stay two separate arguments, in their original order, and the
        // value is skipped by the walk.
        line.toolkitArguments.append({argument, arguments.at(++i)});
        continue;
      }
    }
    // Reached by any unknown option, a flag with "=", or a value option missing its value.
    line.action = CommandLine::Action::kRefuse;
    line.refusedOption = argument;
    line.paths.clear();
    return line;
  }
  return line;
}

QString UsageText(const QString& programName) {
  return QStringLiteral(
             "Usage: %1 [OPTION]... [FILE|FOLDER]...\n"
             "Makes reduced copies of many pictures in one run.\n"
             "\n"
             "Files named on the command line are added to the list, folders with\n"
             "every file of their folder tree, as if they had been dropped on it;\n"
             "names that do not exist are skipped.\n"
             "\n"
             "  -h, --help     show this help and exit\n"
             "      --version  show the version and exit\n"
             "      --         every later argument is a file or folder\n"
             "\n"
             "Qt's own options (-platform, -style, -stylesheet, -reverse, ...) are\n"
             "passed on to Qt.\n")
      .arg(programName);
}

// PICTOGRAVE_VERSION is joined to the literals by the compiler, so it must be a string literal
// defined for the build.
QString VersionText() { return QString::fromLatin1("pictograve " PICTOGRAVE_VERSION "\n"); }

QString RefusalText(const QString& programName, const QString& option) {
  // %1 appears twice and both take programName; the option fills %2.
  return QStringLiteral("%1: unknown option '%2' (try '%1 --help')\n").arg(programName, option);
}

}  // namespace pictograve
