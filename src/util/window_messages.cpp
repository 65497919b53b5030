// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "util/window_messages.h"

#include <QCoreApplication>

namespace pictograve {
namespace {
// Shared by every caller; once set it stays set until ClearProgramEnding.
bool programEnding = false;
std::function<void()> messagePump;
}  // namespace

void LetWindowMessagesRun() {
  if (programEnding) throw ProgramEnding{};
  if (messagePump) {
    // A pump set by a test replaces the Qt event loop completely.
    messagePump();
  } else if (QCoreApplication::instance() != nullptr) {
    QCoreApplication::processEvents();
  }
  // Checked again so that a close delivered during this pass unwinds the caller at once.
  if (programEnding) throw ProgramEnding{};
}

void MarkProgramEnding() { programEnding = true; }
bool IsProgramEnding() { return programEnding; }
void ClearProgramEnding() { programEnding = false; }

std::function<void()> ReplaceWindowMessagePump(std::function<void()> pump) {
  // Swapping hands the old pump back through the parameter.
  std::swap(messagePump, pump);
  return pump;
}

}  // namespace pictograve
