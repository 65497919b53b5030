// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// What the user is shown and asked: message boxes, input boxes, the file and
// folder dialogs and the desktop opener. The program uses the Qt form; tests
// use a scripted fake, so no test ever opens a real dialog or browser.

#include <QString>

class QWidget;

namespace pictograve {

enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MessageIcon { None, Critical, Question, Exclamation, Information };
enum class MessageAnswer { Ok, Cancel, Yes, No };

class UserInterface {
 public:
  virtual ~UserInterface() = default;

  virtual MessageAnswer messageBox(const QString& text, const QString& title, MessageButtons buttons, MessageIcon icon,
                                   MessageAnswer defaultButton) = 0;

  // The typed answer; "" when the user cancels.
  virtual QString inputBox(const QString& prompt, const QString& title, const QString& defaultAnswer) = 0;

  // A modal folder picker. The chosen folder without a trailing separator
  // (except the root), or "" on cancel.
  virtual QString browseForFolder(QWidget* owner, const QString& title, const QString& initialFolder) = 0;

  // A multiple-selection file-open dialog. The answer is "" on cancel, one full
  // path for one file, or the folder, NUL, and the names separated by NUL.
  // Throws RunTimeError 20476 when the answer would pass kFileDialogAnswerLimit.
  virtual QString openFilesDialog(QWidget* owner, const QString& title, const QString& filter) = 0;

  // Hands a folder or a web address to the desktop's own opener (not waited for).
  virtual void openWithDesktop(const QString& folderOrAddress) = 0;
};

inline constexpr int kFileDialogAnswerLimit = 30000;

// Shows the standard error report through the given interface.
void ShowStandardErrorReport(UserInterface& ui, const QString& description, const QString& locationTag, int line);

}  // namespace pictograve
