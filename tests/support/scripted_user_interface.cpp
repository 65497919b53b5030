// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/scripted_user_interface.h"

namespace pictograve::testing {

// Each call is recorded before onMessage runs, so the callback finds the message it is reading at
// messages.back(), with every earlier one before it.
MessageAnswer ScriptedUserInterface::messageBox(const QString& text, const QString& title, MessageButtons buttons,
                                                MessageIcon icon, MessageAnswer defaultButton) {
  messages.push_back({text, title, buttons, icon, defaultButton});
  if (onMessage) onMessage(messages.back());
  // When no answer is scripted, the box returns the caller's own default button, so an unscripted
  // question gets its default answer.
  if (messageAnswers.empty()) return defaultButton;
  const MessageAnswer answer = messageAnswers.front();
  messageAnswers.pop_front();
  return answer;
}

QString ScriptedUserInterface::inputBox(const QString& prompt, const QString& title, const QString& defaultAnswer) {
  inputs.push_back({prompt, title, defaultAnswer});
  if (inputAnswers.empty()) return {};
  const QString answer = inputAnswers.front();
  inputAnswers.pop_front();
  return answer;
}

QString ScriptedUserInterface::browseForFolder(QWidget* owner, const QString& title, const QString& initialFolder) {
  folders.push_back({owner, title, initialFolder});
  if (folderAnswers.empty()) return {};
  const QString answer = folderAnswers.front();
  folderAnswers.pop_front();
  return answer;
}

// The owner window is ignored, unlike in browseForFolder. Title and filter go into two parallel
// lists, one entry each per call.
QString ScriptedUserInterface::openFilesDialog(QWidget*, const QString& title, const QString& filter) {
  fileDialogTitles << title;
  fileDialogFilters << filter;
  if (fileDialogAnswers.empty()) return {};
  const auto answer = fileDialogAnswers.front();
  fileDialogAnswers.pop_front();
  // The queued function runs only here, after the title and filter are recorded, so an answer that
  // throws does so from inside the dialog call.
  return answer();
}

void ScriptedUserInterface::openWithDesktop(const QString& folderOrAddress) { opened << folderOrAddress; }

// The texts come in the order the boxes were shown, so a test can compare the whole run with one
// QStringList.
QStringList ScriptedUserInterface::messageTexts() const {
  QStringList texts;
  for (const auto& message : messages) texts << message.text;
  return texts;
}

}  // namespace pictograve::testing
