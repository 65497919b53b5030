// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "inputlist/folder_expansion.h"

#include <optional>

#include "inputlist/folder_listing.h"
#include "inputlist/input_list.h"
#include "util/error_trap.h"
#include "util/file_attributes.h"
#include "util/paths.h"
#include "util/runtime_error.h"
#include "util/window_messages.h"

namespace pictograve {
namespace {

// The attribute test is an exact comparison: hidden + archive together with any further bit is
// still accepted.
constexpr int kHiddenArchiveFile = file_attribute::kHidden | file_attribute::kArchive;
constexpr int kLineListFolder = 118;
constexpr int kLineFileTests = 122;

// With a trap, the step goes through it. Without one, only a RunTimeError is swallowed, so just
// that folder or file is skipped; other exceptions still propagate.
template <typename Step>
void RunStep(ErrorTrap* trap, int line, Step&& step) {
  if (trap != nullptr) {
    trap->step(line, std::forward<Step>(step));
    return;
  }
  try {
    step();
  } catch (const RunTimeError&) {
  }
}

}  // namespace

void AppendIfAccepted(InputList& list, const QString& folder, const QString& name) {
  // "~" names are dropped before any file-system call.
  if (name.startsWith(QLatin1Char('~'))) return;
  const QString path = folder + kPathSeparator + name;
  // A path that isn't an existing file is skipped silently. One that exists but whose attributes
  // can't be read raises an error for the caller's step.
  if (!IsExistingFile(path)) return;
  const std::optional<int> word = GetFileAttributeWord(path);
  if (!word) throw RunTimeError(error_number::kFileNotFound);
  if (*word == kHiddenArchiveFile) return;
  list.append(NormalizeBackslashes(path));
}

void AppendFilesOfFolders(InputList& list, const QStringList& folders, const QString& pattern, ErrorTrap* trap) {
  for (const QString& entry : folders) {
    // chopped(1) drops the final separator, so "F/" lists "F". An empty entry is skipped, since it
    // has nothing to chop.
    if (entry.isEmpty()) continue;
    const QString folder = entry.chopped(1);
    // Once per folder, never inside one folder's listing: a tree of many
    // thousand files keeps the window repainting while it is added.
    LetWindowMessagesRun();
    QStringList names;
    // If the step fails, names stays empty and the folder adds nothing. Each file then has its own
    // step, so one failure leaves the others.
    RunStep(trap, kLineListFolder, [&] { names = ListFilesInFolder(folder, pattern); });
    for (const QString& name : std::as_const(names)) {
      RunStep(trap, kLineFileTests, [&] { AppendIfAccepted(list, folder, name); });
    }
  }
}

}  // namespace pictograve
