// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <QApplication>
#include <QFileInfo>
#include <QTimer>
#include <cstdio>
#include <vector>

#include "app/command_line_files.h"
#include "app/form1.h"
#include "app/home_page.h"
#include "app/input_list_view.h"
#include "app/program_location.h"
#include "app/qt_user_interface.h"
#include "util/file_name_text.h"
#include "util/settings_store.h"

int main(int argc, char* argv[]) {
  // The command line is read before the toolkit starts: help, version and a
  // mistyped option are answered without a display.
  const QStringList arguments = pictograve::ArgumentsFromBytes(argc, argv);
  const pictograve::CommandLine line = pictograve::ReadCommandLine(arguments, pictograve::WorkingFolder());
  const QString programName = QFileInfo(arguments.value(0)).fileName();
  switch (line.action) {
    case pictograve::CommandLine::Action::kShowHelp:
      std::fputs(pictograve::UsageText(programName).toLocal8Bit().constData(), stdout);
      return 0;
    case pictograve::CommandLine::Action::kShowVersion:
      std::fputs(pictograve::VersionText().toLocal8Bit().constData(), stdout);
      return 0;
    case pictograve::CommandLine::Action::kRefuse:
      std::fputs(pictograve::RefusalText(programName, line.refusedOption).toLocal8Bit().constData(), stderr);
      return pictograve::kBadCommandLineExitCode;
    case pictograve::CommandLine::Action::kStart: break;
  }

  // Only the toolkit's own options reach it; the paths never do.
  std::vector<QByteArray> toolkitBytes;
  for (const QString& argument : line.toolkitArguments) toolkitBytes.push_back(pictograve::PathToBytes(argument));
  std::vector<char*> toolkitArgv;
  for (QByteArray& bytes : toolkitBytes) toolkitArgv.push_back(bytes.data());
  toolkitArgv.push_back(nullptr);
  int toolkitArgc = static_cast<int>(toolkitBytes.size());

  QApplication application(toolkitArgc, toolkitArgv.data());
  QGuiApplication::setDesktopFileName(QStringLiteral("pictograve"));

  pictograve::QtUserInterface ui;
  pictograve::SettingsStore settings;
  pictograve::Form1 window(ui, settings, pictograve::ApplicationFolder(), pictograve::TimeOfDayRandomSource());
  ui.setParent(&window);
  window.Form_Load();
  window.show();
  // Once the window is up, the named files take the drop route.
  if (!line.paths.isEmpty()) {
    QTimer::singleShot(0, &window, [&window, &line] { emit window.controls().listView1->filesDropped(line.paths); });
  }
  return application.exec();
}
