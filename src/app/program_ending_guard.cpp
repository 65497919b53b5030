// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/program_ending_guard.h"

#include "util/window_messages.h"

namespace pictograve {
namespace {

// Throwing ProgramEnding unwinds the calling handler, so none of its code after the request runs
// once the program is ending.
void StopIfEnding() {
  if (IsProgramEnding()) throw ProgramEnding{};
}

// The check runs before the call so no new dialog opens. It runs again after so a dialog left open
// when the window closed does not hand its answer back to the handler.
template <typename Call>
auto Guarded(Call&& call) {
  StopIfEnding();
  auto answer = call();
  StopIfEnding();
  return answer;
}

}  // namespace

// Each dialog call goes through Guarded, so the message box, input box and both file choosers obey
// the same before-and-after check.
MessageAnswer ProgramEndingGuard::messageBox(const QString& text, const QString& title, MessageButtons buttons,
                                             MessageIcon icon, MessageAnswer defaultButton) {
  return Guarded([&] { return shown_.messageBox(text, title, buttons, icon, defaultButton); });
}

QString ProgramEndingGuard::inputBox(const QString& prompt, const QString& title, const QString& defaultAnswer) {
  return Guarded([&] { return shown_.inputBox(prompt, title, defaultAnswer); });
}

QString ProgramEndingGuard::browseForFolder(QWidget* owner, const QString& title, const QString& initialFolder) {
  return Guarded([&] { return shown_.browseForFolder(owner, title, initialFolder); });
}

QString ProgramEndingGuard::openFilesDialog(QWidget* owner, const QString& title, const QString& filter) {
  return Guarded([&] { return shown_.openFilesDialog(owner, title, filter); });
}

// Opening with the desktop returns nothing to wait for, so only the check before it is needed.
void ProgramEndingGuard::openWithDesktop(const QString& folderOrAddress) {
  StopIfEnding();
  shown_.openWithDesktop(folderOrAddress);
}

}  // namespace pictograve
