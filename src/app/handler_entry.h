// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Where the toolkit calls into a handler. Nothing a handler throws may pass
// into Qt: when the window has closed (ProgramEnding) the handler is simply
// over and the application is told to quit; a run-time error that no trap of
// the handler took is shown with the standard error report at line 0.

#include <QString>
#include <functional>
#include <optional>

#include "util/runtime_error.h"

namespace pictograve {

class UserInterface;

void RunWindowHandler(UserInterface& ui, const QString& locationTag, const std::function<void()>& handler);

// A control's change handler runs from the control's change signal. When the
// program itself assigns the control, the handler's run-time error comes out
// of the assignment, so the assigning handler's trap reports it under its own
// tag and line; when the user changed the control it is reported under the
// change handler's tag.
class ChangeEventRelay {
 public:
  ChangeEventRelay(UserInterface& ui, QString locationTag) : ui_(ui), locationTag_(std::move(locationTag)) {}

  void assign(const std::function<void()>& assignment);
  void raise(const std::function<void()>& changeHandler);

 private:
  UserInterface& ui_;
  QString locationTag_;
  bool assigning_ = false;
  std::optional<RunTimeError> failure_;
};

}  // namespace pictograve
