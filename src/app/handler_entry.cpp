// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/handler_entry.h"

#include <QCoreApplication>

#include "util/user_interface.h"
#include "util/window_messages.h"

namespace pictograve {
namespace {

// The report itself may be cut short by the window closing, and that must not escape into Qt
// either.
void ReportUntrapped(UserInterface& ui, const QString& locationTag, const QString& description) {
  try {
    ShowStandardErrorReport(ui, description, locationTag, 0);
  } catch (const ProgramEnding&) {
    QCoreApplication::quit();
  }
}

}  // namespace

void RunWindowHandler(UserInterface& ui, const QString& locationTag, const std::function<void()>& handler) {
  try {
    handler();
  } catch (const ProgramEnding&) {
    QCoreApplication::quit();
  } catch (const RunTimeError& error) {
    ReportUntrapped(ui, locationTag, error.description());
  } catch (const std::exception& error) {
    ReportUntrapped(ui, locationTag, QString::fromLocal8Bit(error.what()));
  }
}

void ChangeEventRelay::assign(const std::function<void()>& assignment) {
  // Clears any error left over from an earlier assignment.
  failure_.reset();
  assigning_ = true;
  try {
    assignment();
  } catch (...) {
    // The flag is reset on every exit path, so later changes made by the user are reported on
    // their own again.
    assigning_ = false;
    throw;
  }
  assigning_ = false;
  // If several change events fired during one assignment, each error overwrote the one before, so
  // only the last one is rethrown.
  if (failure_) {
    const RunTimeError failure = *failure_;
    failure_.reset();
    throw failure;
  }
}

void ChangeEventRelay::raise(const std::function<void()>& changeHandler) {
  if (!assigning_) {
    // A change made by the user is reported under the change handler's own tag.
    RunWindowHandler(ui_, locationTag_, changeHandler);
    return;
  }
  try {
    changeHandler();
  } catch (const RunTimeError& error) {
    // Only run-time errors are held back; any other exception leaves raise at once.
    failure_ = error;
  }
}

}  // namespace pictograve
