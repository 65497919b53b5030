// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// What the window's handlers work on, handed to the windowless routines that
// do their work: the input list, the pointer, the user interface, the
// settings and the application folder.

#include <QString>

class QWidget;

namespace pictograve {

class InputList;
class PointerHost;
class SettingsStore;
class UserInterface;

struct HandlerContext {
  InputList& list;
  PointerHost& pointer;
  UserInterface& ui;
  SettingsStore& settings;
  // Owner of the dialogs the handlers open (the main window; null in tests).
  QWidget* owner = nullptr;
  // The folder of the running executable, without a trailing separator.
  QString applicationFolder;
};

}  // namespace pictograve
