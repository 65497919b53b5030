// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Once the main window has closed nothing more is shown: every dialog the
// handlers ask for ends the handler instead (ProgramEnding), and a dialog
// that was open when the window closed ends it as soon as it returns.

#include "util/user_interface.h"

namespace pictograve {

class ProgramEndingGuard : public UserInterface {
 public:
  explicit ProgramEndingGuard(UserInterface& shown) : shown_(shown) {}

  MessageAnswer messageBox(const QString& text, const QString& title, MessageButtons buttons, MessageIcon icon,
                           MessageAnswer defaultButton) override;
  QString inputBox(const QString& prompt, const QString& title, const QString& defaultAnswer) override;
  QString browseForFolder(QWidget* owner, const QString& title, const QString& initialFolder) override;
  QString openFilesDialog(QWidget* owner, const QString& title, const QString& filter) override;
  void openWithDesktop(const QString& folderOrAddress) override;

 private:
  UserInterface& shown_;
};

}  // namespace pictograve
