// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Handlers run their steps under a trap: a step that raises a run-time error
// shows the standard error report with its line number, and the handler goes
// on with the next step. Routines without a trap simply let errors pass up.

#include <QString>
#include <utility>

#include "util/runtime_error.h"

namespace pictograve {

class UserInterface;

class ErrorTrap {
 public:
  ErrorTrap(UserInterface& ui, QString locationTag) : ui_(ui), locationTag_(std::move(locationTag)) {}

  // Runs one step. Returns true when it finished, false when it raised an error
  // (which has then been reported). ProgramEnding is not trapped.
  template <typename Step>
  bool step(int line, Step&& body) {
    try {
      std::forward<Step>(body)();
      return true;
    } catch (const RunTimeError& error) {
      report(line, error.description());
    } catch (const std::exception& error) {
      report(line, DescriptionOfUnexpected(error));
    }
    return false;
  }

  const QString& locationTag() const { return locationTag_; }
  UserInterface& ui() { return ui_; }

 private:
  void report(int line, const QString& description);
  static QString DescriptionOfUnexpected(const std::exception& error);

  UserInterface& ui_;
  QString locationTag_;
};

}  // namespace pictograve
