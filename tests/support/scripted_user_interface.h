// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// A user interface that answers from a script and records what was shown.

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <vector>

#include "util/user_interface.h"

namespace pictograve::testing {

struct ShownMessage {
  QString text;
  QString title;
  MessageButtons buttons;
  MessageIcon icon;
  MessageAnswer defaultButton;
};

struct AskedInput {
  QString prompt;
  QString title;
  QString defaultAnswer;
};

struct AskedFolder {
  QWidget* owner;
  QString title;
  QString initialFolder;
};

class ScriptedUserInterface : public UserInterface {
 public:
  MessageAnswer messageBox(const QString& text, const QString& title, MessageButtons buttons, MessageIcon icon,
                           MessageAnswer defaultButton) override;
  QString inputBox(const QString& prompt, const QString& title, const QString& defaultAnswer) override;
  QString browseForFolder(QWidget* owner, const QString& title, const QString& initialFolder) override;
  QString openFilesDialog(QWidget* owner, const QString& title, const QString& filter) override;
  void openWithDesktop(const QString& folderOrAddress) override;

  // Answers, taken in order; when a queue is empty a message box answers its
  // default button, an input box "", a folder browser "", a file dialog "".
  std::deque<MessageAnswer> messageAnswers;
  std::deque<QString> inputAnswers;
  std::deque<QString> folderAnswers;
  // A file-dialog answer is a function so that it may also throw.
  std::deque<std::function<QString()>> fileDialogAnswers;
  // Runs inside every message box, as the user's moment of reading it.
  std::function<void(const ShownMessage&)> onMessage;

  std::vector<ShownMessage> messages;
  std::vector<AskedInput> inputs;
  std::vector<AskedFolder> folders;
  QStringList fileDialogTitles;
  QStringList fileDialogFilters;
  QStringList opened;

  QStringList messageTexts() const;
};

}  // namespace pictograve::testing
