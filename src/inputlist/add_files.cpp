// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "inputlist/add_files.h"

#include "inputlist/folder_expansion.h"
#include "inputlist/folder_scan.h"
#include "inputlist/input_list.h"
#include "util/error_trap.h"
#include "util/file_attributes.h"
#include "util/identity.h"
#include "util/location_tags.h"
#include "util/paths.h"
#include "util/pointer_host.h"
#include "util/runtime_error.h"
#include "util/settings_store.h"
#include "util/user_interface.h"

namespace pictograve {
namespace {

// "Add Image File(s)"
const QString kAddFilesTag = location::Form1HandlerTag("PushButton1_Click");
const QString kAddFilesTitle = QStringLiteral("Add File(s) - Hold Ctrl or Shift to select multiple files");
const QString kAddFilesFilter = QStringLiteral(
    "All Pictures (*.bmp;*.jpg;*.gif;*.png;*.ico;*.wmf)|*.bmp;*.jpg;*.gif;*.png;*.ico;*.wmf|All Files (*.*)|*.*");
// The CRs are the message's line breaks.
const QString kTooManyFiles =
    QStringLiteral("You've selected too many files to add.\r\rPlease try adding via the \"Add All\" button.");
constexpr int kLineShowDialog = 104;
constexpr int kLineAddOne = 112;
constexpr int kLineAddEach = 118;

// "Add All File(s) In Folder"
const QString kAddFolderTag = location::Form1HandlerTag("PushButton3_Click");
const QString kExtensionPrompt = QStringLiteral(
    "Enter file extension to load:\r\r(* for all files, txt for all txt files, doc for all doc files, etc.)");
const QString kFolderPrompt = QStringLiteral("Please select folder:");
const QString kExtensionKey = QStringLiteral("Extension");
const QString kLastFolderKey = QStringLiteral("LastFolder");
constexpr int kLineAskExtension = 102;
constexpr int kLineStoreExtension = 106;
constexpr int kLineBrowse = 108;
constexpr int kLineStoreFolder = 112;
constexpr int kLineScan = 116;

}  // namespace

// Only the dialog's "buffer too small" failure becomes the "too many files" message, shown outside
// the trap, and the handler ends there. Any other run-time error is rethrown into the trap. The
// answer is empty for none, one path for one file, or the folder, then NUL and each name.
void PushButton1_Click(HandlerContext& context) {
  ErrorTrap trap(context.ui, kAddFilesTag);
  QString answer;
  bool tooManyFiles = false;
  trap.step(kLineShowDialog, [&] {
    try {
      answer = context.ui.openFilesDialog(context.owner, kAddFilesTitle, kAddFilesFilter);
    } catch (const RunTimeError& error) {
      if (error.number() != error_number::kFileDialogBufferTooSmall) throw;
      tooManyFiles = true;
    }
  });
  if (tooManyFiles) {
    context.ui.messageBox(kTooManyFiles, identity::kApplicationTitle, MessageButtons::Ok, MessageIcon::None,
                          MessageAnswer::Ok);
    return;
  }
  if (answer.isEmpty()) return;

  // One chosen file has no NUL, so it gives one part and is appended as it stands. Several files
  // give the folder first and then each name. For example, folder F with names a and b splits into
  // F, a, b, and F + separator + a, then F + separator + b, are appended.
  const QStringList parts = answer.split(QChar(0));
  if (parts.size() == 1) {
    trap.step(kLineAddOne, [&] { context.list.append(parts.front()); });
    return;
  }
  // The folder may already end in a separator (the root); normalising keeps
  // it from doubling.
  const QString folder = parts.front() + kPathSeparator;
  // Each file gets its own trap step, so a failure on one is reported and the rest are still
  // added.
  for (qsizetype i = 1; i < parts.size(); ++i) {
    trap.step(kLineAddEach, [&] { context.list.append(NormalizeBackslashes(folder + parts[i])); });
  }
}

// Paths are handled in the order given. A path whose attributes can't be read is skipped. Files
// are appended as given, without normalising. A folder is expanded to all of its files and those
// of every subfolder, with "*.*" and no trap, so failures there skip silently.
void AddDroppedPaths(HandlerContext& context, const QStringList& paths) {
  for (const QString& path : paths) {
    // A path gone since the drag began is skipped without a word.
    const std::optional<int> word = GetFileAttributeWord(path);
    if (!word) continue;
    // A path with the directory bit that FolderExists still rejects is appended as a plain item.
    if ((*word & file_attribute::kDirectory) == 0 || !FolderExists(path)) {
      context.list.append(path);
      continue;
    }
    // The scanner reports its own errors; the file steps skip silently.
    QStringList folders{path + kPathSeparator};
    GetSubDirectories2016(folders, true, context.ui);
    AppendFilesOfFolders(context.list, folders, QStringLiteral("*.*"), nullptr);
  }
}

// The extension answer defaults to the stored one ("*" at first). The browser starts in the last
// folder chosen. An empty extension ends the handler before anything is stored; an empty folder
// ends it after the extension is stored.
void PushButton3_Click(HandlerContext& context) {
  ErrorTrap trap(context.ui, kAddFolderTag);
  QString extension;
  trap.step(kLineAskExtension, [&] {
    extension = context.ui.inputBox(kExtensionPrompt, identity::kApplicationTitle,
                                    context.settings.read(kExtensionKey, QStringLiteral("*")));
  });
  if (extension.isEmpty()) return;
  trap.step(kLineStoreExtension, [&] { context.settings.write(kExtensionKey, extension); });

  QString chosen;
  trap.step(kLineBrowse, [&] {
    chosen = context.ui.browseForFolder(context.owner, kFolderPrompt, context.settings.read(kLastFolderKey, {}));
  });
  if (chosen.isEmpty()) return;
  trap.step(kLineStoreFolder, [&] { context.settings.write(kLastFolderKey, chosen); });

  // The busy pointer is set only once both dialogs have been answered. It is reset after the files
  // are appended.
  context.pointer.setPointerKind(pointer_kind::kBusy);
  QStringList folders{chosen + kPathSeparator};
  trap.step(kLineScan, [&] { GetSubDirectories2016(folders, true, context.ui); });
  // Exactly as typed: "*" gives "*.*", "jpg" gives "*.jpg".
  AppendFilesOfFolders(context.list, folders, QStringLiteral("*.") + extension, &trap);
  context.pointer.setPointerKind(pointer_kind::kDefault);
}

}  // namespace pictograve
