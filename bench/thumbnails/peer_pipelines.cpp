// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "peer_pipelines.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>

// Runs each corpus file through an outside tool one file at a time. EachFile copies the file into
// the output folder, hands the copy to a step and counts failures. The three pipelines each supply
// only that step. Every step starts its program through SpawnAndWait, which looks it up on the
// PATH, passes this process's environment and sends its standard output to /dev/null.
extern char** environ;

namespace pictograve::bench {
namespace {

bool CopyInto(const CorpusFile& file, const std::string& copy) {
  std::error_code error;
  return std::filesystem::copy_file(file.path, copy, std::filesystem::copy_options::overwrite_existing, error);
}

// Copies every file and runs the step on each copy; counts what failed.
bool EachFile(const std::vector<CorpusFile>& files, const std::string& outputFolder, const char* tool,
              const std::function<bool(const CorpusFile&, const std::string& copy)>& step) {
  int failed = 0;
  for (const CorpusFile& file : files) {
    const std::string copy = outputFolder + "/" + file.name;
    // The step runs only after a successful copy, so a failed copy counts once and skips the step.
    if (!CopyInto(file, copy) || !step(file, copy)) ++failed;
  }
  if (failed > 0) std::fprintf(stderr, "%s: %d of %zu files failed\n", tool, failed, files.size());
  return failed == 0;
}

// Rounds to the nearest pixel and never returns less than 1: 1001 at 40% gives (40040+50)/100 =
// 400, and 1 at 10% gives 0, which is raised to 1.
int Scaled(int length, int percent) { return std::max(1, (length * percent + 50) / 100); }

}  // namespace

bool SpawnAndWait(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  // These pointers stay valid only while arguments lives, which covers the spawn and the wait.
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  // posix_spawnp returns an error number instead of setting errno; nonzero means no child was
  // started, so there is nothing to wait for.
  const int failure = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failure != 0) return false;
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool VipsThumbnailPipeline(const std::vector<CorpusFile>& files, const std::string& outputFolder, int percent) {
  return EachFile(files, outputFolder, "vipsthumbnail", [&](const CorpusFile& file, const std::string& copy) {
    const std::string extension = std::filesystem::path(file.name).extension().string();
    // For a.jpg this gives .vips-a.jpg.jpg, a hidden name that still ends in the copy's extension.
    const std::string written = outputFolder + "/.vips-" + file.name + extension;
    // The trailing "!" asks for exactly this width and height rather than keeping the aspect
    // ratio.
    const std::string size =
        std::to_string(Scaled(file.width, percent)) + "x" + std::to_string(Scaled(file.height, percent)) + "!";
    if (!SpawnAndWait({"vipsthumbnail", copy, "--no-rotate", "-s", size, "-o", written})) return false;
    std::error_code error;
    std::filesystem::rename(written, copy, error);
    return !error;
  });
}

bool GraphicsMagickPipeline(const std::vector<CorpusFile>& files, const std::string& outputFolder, int percent) {
  // For example, 40 gives "40%x40%".
  const std::string resize = std::to_string(percent) + "%x" + std::to_string(percent) + "%";
  return EachFile(files, outputFolder, "gm mogrify", [&](const CorpusFile&, const std::string& copy) {
    return SpawnAndWait({"gm", "mogrify", "-resize", resize, copy});
  });
}

bool CopyAndTruePipeline(const std::vector<CorpusFile>& files, const std::string& outputFolder) {
  return EachFile(files, outputFolder, "/bin/true",
                  [](const CorpusFile&, const std::string&) { return SpawnAndWait({"/bin/true"}); });
}

}  // namespace pictograve::bench
