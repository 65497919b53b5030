// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Everything a handler works on, held in memory: the list, the pointer, a
// scripted user interface and a settings store in a temporary folder.

#include "inputlist/input_list.h"
#include "support/file_fixtures.h"
#include "support/scripted_user_interface.h"
#include "util/handler_context.h"
#include "util/pointer_host.h"
#include "util/settings_store.h"

namespace pictograve::testing {

struct HandlerFixture {
  explicit HandlerFixture(QString applicationFolder = {})
      : settings(settingsFolder.path()), context{list, pointer, ui, settings, nullptr, std::move(applicationFolder)} {}

  TempFolder settingsFolder;
  MemoryInputList list;
  RememberedPointer pointer;
  ScriptedUserInterface ui;
  SettingsStore settings;
  HandlerContext context;
};

}  // namespace pictograve::testing
