// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The same work as a thumbnail run, done by other tools one file at a time:
// copy the file into the output folder, then start a program on the copy.

#include <string>
#include <vector>

namespace pictograve::bench {

struct CorpusFile {
  std::string path;
  std::string name;
  int width = 0;
  int height = 0;
};

// Starts a program (no shell) and waits for it; true when it exited with 0.
bool SpawnAndWait(const std::vector<std::string>& arguments);

// copy + vipsthumbnail to P% of width and height (written beside the copy,
// then renamed over it, as vipsthumbnail does not write in place).
bool VipsThumbnailPipeline(const std::vector<CorpusFile>& files, const std::string& outputFolder, int percent);
// copy + gm mogrify -resize P%xP% on the copy.
bool GraphicsMagickPipeline(const std::vector<CorpusFile>& files, const std::string& outputFolder, int percent);
// copy + /bin/true: what copying and starting a program cost at the least.
bool CopyAndTruePipeline(const std::vector<CorpusFile>& files, const std::string& outputFolder);

}  // namespace pictograve::bench
