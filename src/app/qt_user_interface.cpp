// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/qt_user_interface.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QUrl>

#include "util/local_file_url.h"
#include "util/runtime_error.h"

namespace pictograve {
namespace {

// The return after the switch covers values outside the named cases.
QMessageBox::StandardButton ToQt(MessageAnswer answer) {
  switch (answer) {
    case MessageAnswer::Ok: return QMessageBox::Ok;
    case MessageAnswer::Cancel: return QMessageBox::Cancel;
    case MessageAnswer::Yes: return QMessageBox::Yes;
    case MessageAnswer::No: return QMessageBox::No;
  }
  return QMessageBox::NoButton;
}

// A value outside the named cases falls back to a single Ok button.
QMessageBox::StandardButtons ToQt(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::Ok: return QMessageBox::Ok;
    case MessageButtons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case MessageButtons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case MessageButtons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
  }
  return QMessageBox::Ok;
}

// Exclamation is shown with Qt's warning icon.
QMessageBox::Icon ToQt(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::None: return QMessageBox::NoIcon;
    case MessageIcon::Critical: return QMessageBox::Critical;
    case MessageIcon::Question: return QMessageBox::Question;
    case MessageIcon::Exclamation: return QMessageBox::Warning;
    case MessageIcon::Information: return QMessageBox::Information;
  }
  return QMessageBox::NoIcon;
}

// Escape or the title bar gives a code that is none of the four buttons. A YesNo box has no
// cancel, so it answers No; an Ok box answers Ok; an OkCancel or YesNoCancel box answers Cancel.
MessageAnswer FromQt(int button, MessageButtons buttons) {
  switch (button) {
    case QMessageBox::Ok: return MessageAnswer::Ok;
    case QMessageBox::Yes: return MessageAnswer::Yes;
    case QMessageBox::No: return MessageAnswer::No;
    case QMessageBox::Cancel: return MessageAnswer::Cancel;
    default:
      // Closed with Escape or the title bar: the answer a cancel gives.
      if (buttons == MessageButtons::YesNo) return MessageAnswer::No;
      return buttons == MessageButtons::Ok ? MessageAnswer::Ok : MessageAnswer::Cancel;
  }
}

}  // namespace

// Takes description and pattern pairs split by '|', and drops an unpaired trailing part. "Pictures
// (*.png)|*.png;*.jpg|All (*.*)|*.*" becomes "Pictures (*.png *.jpg);;All (*)". The description is
// cut at its first '(' so the patterns are listed once.
QString FileDialogNameFilters(const QString& filter) {
  const QStringList parts = filter.split(QLatin1Char('|'));
  QStringList qtFilters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
    // "*.*" is every file, also one without a dot; Qt's wildcard would want the dot.
    for (QString& pattern : patterns) {
      if (pattern == QLatin1String("*.*")) pattern = QStringLiteral("*");
    }
    QString description = parts[i];
    const qsizetype bracket = description.indexOf(QLatin1Char('('));
    if (bracket >= 0) description = description.left(bracket).trimmed();
    qtFilters << description + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
  }
  return qtFilters.join(QStringLiteral(";;"));
}

// A single file comes back whole. Several come back as their shared folder followed by
// NUL-separated names relative to it. For /a/b/x.png and /a/c/y.png, the folder shrinks from /a/b
// to /a, giving "/a", NUL, "b/x.png", NUL, "c/y.png", with native separators.
QString FileDialogAnswer(const QStringList& files) {
  if (files.isEmpty()) return {};
  if (files.size() == 1) return QDir::toNativeSeparators(files.front());
  // The folder all the files are in. The dialog's search and recent-files
  // views select across folders; the names then keep their subfolders.
  const QString root = QStringLiteral("/");
  QString folder = QFileInfo(files.front()).path();
  for (const QString& file : files) {
    while (folder != root && !file.startsWith(folder + root)) folder = QFileInfo(folder).path();
  }
  // At the root the names start after its single slash rather than after folder plus separator.
  const qsizetype namesFrom = folder == root ? 1 : folder.size() + 1;
  QString answer = QDir::toNativeSeparators(folder);
  for (const QString& file : files) answer += QChar(0) + QDir::toNativeSeparators(file.mid(namesFrom));
  return answer;
}

// CRLF is replaced first so each pair becomes one break, not two; a lone CR then becomes one break
// too.
QString DisplayLineBreaks(const QString& text) {
  QString shown = text;
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return shown;
}

MessageAnswer QtUserInterface::messageBox(const QString& text, const QString& title, MessageButtons buttons,
                                          MessageIcon icon, MessageAnswer defaultButton) {
  // Plain text format keeps a message holding '<' or '&' from being read as rich text.
  QMessageBox box(ToQt(icon), title, DisplayLineBreaks(text), ToQt(buttons), parent_);
  box.setDefaultButton(ToQt(defaultButton));
  box.setTextFormat(Qt::PlainText);
  return FromQt(box.exec(), buttons);
}

// A cancel returns an empty string, the same as an empty confirmed entry.
QString QtUserInterface::inputBox(const QString& prompt, const QString& title, const QString& defaultAnswer) {
  bool confirmed = false;
  const QString answer =
      QInputDialog::getText(parent_, title, DisplayLineBreaks(prompt), QLineEdit::Normal, defaultAnswer, &confirmed);
  return confirmed ? answer : QString();
}

// Without an owner the dialog uses parent_, and only local folders are offered. A cancel gives an
// empty path; otherwise cleanPath resolves '.' and '..' parts and drops a trailing separator.
QString QtUserInterface::browseForFolder(QWidget* owner, const QString& title, const QString& initialFolder) {
  const QString chosen = LocalPathFromUrl(
      QFileDialog::getExistingDirectoryUrl(owner != nullptr ? owner : parent_, title, UrlFromLocalPath(initialFolder),
                                           QFileDialog::ShowDirsOnly, {QStringLiteral("file")}));
  if (chosen.isEmpty()) return {};
  const QString native = QDir::toNativeSeparators(QDir::cleanPath(chosen));
  return native;
}

QString QtUserInterface::openFilesDialog(QWidget* owner, const QString& title, const QString& filter) {
  // Addresses rather than names: they keep the bytes of a name that is not
  // UTF-8 when the platform's dialog hands them over that way.
  const QList<QUrl> chosen =
      QFileDialog::getOpenFileUrls(owner != nullptr ? owner : parent_, title, QUrl(), FileDialogNameFilters(filter),
                                   nullptr, {}, {QStringLiteral("file")});
  // A URL that yields no local path is dropped.
  QStringList files;
  for (const QUrl& url : chosen) {
    if (const QString path = LocalPathFromUrl(url); !path.isEmpty()) files << path;
  }
  const QString answer = FileDialogAnswer(files);
  // A joined answer longer than kFileDialogAnswerLimit throws rather than being returned.
  if (answer.size() > kFileDialogAnswerLimit) throw RunTimeError(error_number::kFileDialogBufferTooSmall);
  return answer;
}

void QtUserInterface::openWithDesktop(const QString& folderOrAddress) {
  // Text with "://" is taken as an address; anything else is treated as a local folder or file
  // path. Whether openUrl succeeds is not checked.
  const QUrl address =
      folderOrAddress.contains(QStringLiteral("://")) ? QUrl(folderOrAddress) : UrlFromLocalPath(folderOrAddress);
  QDesktopServices::openUrl(address);
}

}  // namespace pictograve
