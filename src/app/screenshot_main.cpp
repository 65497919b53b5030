// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

// pictograve_screenshot OUTPUT.png: renders the main window as a user first
// sees it (fresh settings, empty list, skin and pointers from the folder of
// this executable) into a PNG file. Nothing is shown on screen: run it on the
// offscreen platform.

#include <QApplication>
#include <QPixmap>
#include <QTemporaryDir>
#include <cstdio>

#include "app/form1.h"
#include "util/settings_store.h"
#include "util/user_interface.h"

namespace {

// Start-up shows no dialog; should one be asked for, it is printed instead.
class PrintingUserInterface : public pictograve::UserInterface {
 public:
  pictograve::MessageAnswer messageBox(const QString& text, const QString&, pictograve::MessageButtons,
                                       pictograve::MessageIcon, pictograve::MessageAnswer defaultButton) override {
    std::fprintf(stderr, "message: %s\n", qPrintable(text));
    return defaultButton;
  }
  QString inputBox(const QString& prompt, const QString&, const QString&) override {
    std::fprintf(stderr, "input: %s\n", qPrintable(prompt));
    return {};
  }
  QString browseForFolder(QWidget*, const QString&, const QString&) override { return {}; }
  QString openFilesDialog(QWidget*, const QString&, const QString&) override { return {}; }
  void openWithDesktop(const QString&) override {}
};

}  // namespace

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
    return 2;
  }
  QTemporaryDir settingsFolder;
  PrintingUserInterface ui;
  pictograve::SettingsStore settings(settingsFolder.path());
  // A draw of 1: this start does not visit the home page.
  pictograve::Form1 window(ui, settings, QCoreApplication::applicationDirPath(), [] { return 0.0; });
  window.Form_Load();
  window.show();
  QApplication::processEvents();
  if (!window.grab().save(QString::fromLocal8Bit(argv[1]), "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
