// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "inputlist/folder_scan.h"

#include "inputlist/folder_listing.h"
#include "inputlist/link_loops.h"
#include "inputlist/unsafe_names.h"
#include "util/error_trap.h"
#include "util/file_attributes.h"
#include "util/location_tags.h"
#include "util/paths.h"
#include "util/runtime_error.h"
#include "util/window_messages.h"

namespace pictograve {
namespace {

const QString& kScannerTag = location::kFolderScannerTag;
constexpr int kLineDescend = 140;
constexpr int kLineMerge = 152;

// Hidden system folders (22) and hidden system links (1046) are not entered.
constexpr int kHiddenSystemFolder = 22;
constexpr int kHiddenSystemLink = 1046;

int AttributeWordOf(const QString& folder) {
  const std::optional<int> word = GetFileAttributeWord(folder);
  if (!word) throw RunTimeError(error_number::kPathNotFound);
  return *word;
}

bool MayEnter(const QString& folder) {
  if (IsRootFolder(folder)) return true;
  const int word = AttributeWordOf(folder);
  return word != kHiddenSystemFolder && word != kHiddenSystemLink;
}

bool IsAcceptableSubfolderName(const QString& name) {
  return name.size() < kMaxPathLength && !HasUnsafeCharacters(name) && name != QLatin1String(".") &&
         name != QLatin1String("..");
}

// Appends folder's acceptable subfolders to newFolders. False when the folder
// can't be opened or is gone, and so leaves the scan.
bool CollectSubfolders(const QString& folder, QStringList& newFolders) {
  try {
    if (!MayEnter(folder)) return true;
    const QStringList names = ListSubfolderNames(folder);
    for (const QString& name : names) {
      LetWindowMessagesRun();
      if (!IsAcceptableSubfolderName(name)) continue;
      const QString subfolder = folder + name + kPathSeparator;
      if (!IsLinkBackIntoItsAncestry(subfolder)) newFolders.append(subfolder);
    }
  } catch (const RunTimeError& error) {
    if (error.number() == error_number::kPermissionDenied || error.number() == error_number::kPathNotFound) {
      return false;
    }
    // Any other failure only ends this folder's listing; what was found stays.
  }
  return true;
}

}  // namespace

bool IsRootFolder(const QString& folder) {
  if (folder.isEmpty()) return false;
  for (const QChar c : folder) {
    if (c != kPathSeparator) return false;
  }
  return true;
}

void GetSubDirectories2016(QStringList& folderList, bool recurse, UserInterface& ui) {
  ErrorTrap trap(ui, kScannerTag);
  QStringList newFolders;

  qsizetype index = 0;
  while (index < folderList.size()) {
    const QString folder = folderList.at(index);
    if (!FolderExists(folder) || folder.size() >= kMaxPathLength) {
      ++index;
      continue;
    }
    LetWindowMessagesRun();
    if (CollectSubfolders(folder, newFolders)) {
      ++index;
    } else {
      // The first equal entry sits at index or before it, so the entry that
      // followed this one is now at index.
      folderList.removeAt(folderList.indexOf(folder));
    }
  }

  if (recurse && !newFolders.isEmpty()) {
    trap.step(kLineDescend, [&] { GetSubDirectories2016(newFolders, true, ui); });
  }

  folderList.reserve(folderList.size() + newFolders.size());
  for (const QString& folder : std::as_const(newFolders)) {
    if (!FolderExists(folder)) continue;
    LetWindowMessagesRun();
    trap.step(kLineMerge, [&] {
      if (MayEnter(folder)) folderList.append(folder);
    });
  }
}

}  // namespace pictograve
