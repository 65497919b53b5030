// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The ways of adding files to the input list besides the sample files.

#include <QStringList>

#include "util/handler_context.h"

namespace pictograve {

// "Add Image File(s)": the multiple-selection file dialog.
void PushButton1_Click(HandlerContext& context);

// Files and folders dropped on the list, in the order of the drop.
void AddDroppedPaths(HandlerContext& context, const QStringList& paths);

// "Add All File(s) In Folder": an extension prompt, a folder browser and a
// scan of the folder tree.
void PushButton3_Click(HandlerContext& context);

}  // namespace pictograve
