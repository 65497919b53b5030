// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Long work stays on the window's thread and lets pending window messages run
// between its steps, so other handlers may run in the middle of it.

#include <functional>

namespace pictograve {

// Thrown out of LetWindowMessagesRun once the main window has closed: it is
// not a run-time error, no trap catches it, and it unwinds whatever handler
// was running so that the program ends at once.
struct ProgramEnding {};

void LetWindowMessagesRun();

// Set when the main window closes; from then on LetWindowMessagesRun throws.
void MarkProgramEnding();
bool IsProgramEnding();
// For tests that end a window and go on with the next.
void ClearProgramEnding();

// Tests replace the message pump to play events in the middle of long work.
// Returns the previous pump; an empty function restores the Qt one.
std::function<void()> ReplaceWindowMessagePump(std::function<void()> pump);

}  // namespace pictograve
