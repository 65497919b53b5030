// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// A main window built with fakes: a scripted user interface, settings in a
// temporary folder, an application folder of the test's making and a fixed
// random draw. Mouse events go straight to the widgets with the positions a
// test chooses, screen rows included.

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QPoint>
#include <memory>

#include "app/form1.h"
#include "support/file_fixtures.h"
#include "support/scripted_user_interface.h"
#include "util/settings_store.h"

namespace pictograve::testing {

class Form1Test : public ::testing::Test {
 protected:
  ~Form1Test() override;

  // Builds the window, runs start-up and shows it.
  Form1& start();
  // Builds the window without start-up (the design-time state).
  Form1& build();

  template <typename Control>
  Control* control(const char* name) {
    auto* found = form->findChild<Control*>(QLatin1String(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }

  QString stored(const QString& key) const { return SettingsStore(settingsFolder.path()).read(key, "<none>"); }
  void store(const QString& key, const QString& value) { SettingsStore(settingsFolder.path()).write(key, value); }
  // Copies one of the files the program ships into the application folder.
  void ship(const QString& name);

  TempFolder settingsFolder;
  TempFolder applicationFolder;
  ScriptedUserInterface ui;
  SettingsStore settings{settingsFolder.path()};
  double randomDraw = 0.5;
  std::unique_ptr<Form1> form;
};

void SendMouse(QWidget* target, QEvent::Type type, QPoint position, QPoint screenPosition, Qt::MouseButton button,
               Qt::MouseButtons buttons);
// A move with no button down, at the widget's centre.
void MoveOver(QWidget* target);

}  // namespace pictograve::testing
