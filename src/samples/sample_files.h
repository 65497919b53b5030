// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The sample pictures shipped in "Samples" beside the executable: recorded in
// the settings at start-up, loaded into the list on request.

#include <QString>

#include "util/handler_context.h"

namespace pictograve {

// At start-up: records the bundled sample files, once, when "Snapshot" reads
// as "" (the first start), and marks them recorded.
void RecordSampleFilesAtStartUp(HandlerContext& context);

// "Load Sample/Example Files".
void PushButton6_Click(HandlerContext& context);

// Joins the full paths of the files in the sample folder with "|", scrambles
// them and stores the result under "Snapshot". Errors reach the caller.
void RecordSampleFiles(HandlerContext& context);

// Appends every recorded sample that still exists and is not yet listed, in
// record order, then offers to open the sample folder. Errors reach the caller.
void LoadSampleFiles(HandlerContext& context);

// True when some item's text equals path exactly, letter case included.
bool IsInList(const InputList& list, const QString& path);

// The application folder's "Samples" followed by a separator.
QString SampleFolderPrefix(const QString& applicationFolder);

}  // namespace pictograve
