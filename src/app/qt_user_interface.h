// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The Qt form of the user-interface seam.

#include <QStringList>

#include "util/user_interface.h"

namespace pictograve {

class QtUserInterface : public UserInterface {
 public:
  explicit QtUserInterface(QWidget* parent = nullptr) : parent_(parent) {}
  void setParent(QWidget* parent) { parent_ = parent; }

  MessageAnswer messageBox(const QString& text, const QString& title, MessageButtons buttons, MessageIcon icon,
                           MessageAnswer defaultButton) override;
  QString inputBox(const QString& prompt, const QString& title, const QString& defaultAnswer) override;
  QString browseForFolder(QWidget* owner, const QString& title, const QString& initialFolder) override;
  QString openFilesDialog(QWidget* owner, const QString& title, const QString& filter) override;
  void openWithDesktop(const QString& folderOrAddress) override;

 private:
  QWidget* parent_;
};

// A file-dialog filter in "description|patterns|description|patterns" form,
// with ";" between patterns, as the Qt dialog takes it:
// "description (patterns);;...". "*.*" becomes "*", every file.
QString FileDialogNameFilters(const QString& filter);

// The files chosen in the dialog (absolute, "/"-separated), as the answer of
// openFilesDialog: "" for none, the path of one, or the folder they are all
// in, then NUL and each one's path below that folder.
QString FileDialogAnswer(const QStringList& files);

// Message texts use CR and CRLF as line breaks; Qt shows "\n".
QString DisplayLineBreaks(const QString& text);

}  // namespace pictograve
