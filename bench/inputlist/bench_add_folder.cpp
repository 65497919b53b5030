// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Builds a tree of files in a temporary folder, lists it once with find and
// once through "Add All File(s) In Folder" into the input list, and prints
// both times, their ratio and the peak memory. Then removes a stretch of
// items from the middle of the filled list, as a user would.
//
//   bench_add_folder [--files N] [--folders F] [--rounds R]

#include <sys/resource.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <string>

#include "benchmark_list.h"
#include "inputlist/add_files.h"
#include "inputlist/folder_expansion.h"
#include "inputlist/folder_scan.h"
#include "util/handler_context.h"
#include "util/pointer_host.h"
#include "util/settings_store.h"
#include "util/user_interface.h"
#include "util/window_messages.h"

namespace pictograve::bench {
namespace {

struct Options {
  int files = 100000;
  int folders = 1000;
  int rounds = 3;
};

Options ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i + 1 < argc; i += 2) {
    const int value = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--files") == 0) options.files = value;
    if (std::strcmp(argv[i], "--folders") == 0) options.folders = value;
    if (std::strcmp(argv[i], "--rounds") == 0) options.rounds = value;
  }
  return options;
}

// Answers the two prompts of the button the same way every time.
class FakePrompts : public UserInterface {
 public:
  explicit FakePrompts(QString folder) : folder_(std::move(folder)) {}
  MessageAnswer messageBox(const QString& text, const QString&, MessageButtons, MessageIcon,
                           MessageAnswer defaultButton) override {
    std::fprintf(stderr, "unexpected message: %s\n", qPrintable(text));
    return defaultButton;
  }
  QString inputBox(const QString&, const QString&, const QString&) override { return QStringLiteral("*"); }
  QString browseForFolder(QWidget*, const QString&, const QString&) override { return folder_; }
  QString openFilesDialog(QWidget*, const QString&, const QString&) override { return {}; }
  void openWithDesktop(const QString&) override {}

 private:
  QString folder_;
};

// Ten top folders, the rest spread below them, the files spread over all.
void BuildTree(const QString& root, const Options& options) {
  const int top = std::max(1, options.folders / 100);
  QStringList folders;
  for (int i = 0; i < options.folders; ++i) {
    const QString parent = QStringLiteral("/Album %1").arg(i % top, 2, 10, QLatin1Char('0'));
    folders << (i < top ? parent : parent + QStringLiteral("/Day %1").arg(i, 4, 10, QLatin1Char('0')));
  }
  for (const QString& folder : folders) QDir().mkpath(root + folder);
  for (int i = 0; i < options.files; ++i) {
    QFile file(root + folders[i % folders.size()] + QStringLiteral("/IMG_%1.JPG").arg(i, 6, 10, QLatin1Char('0')));
    if (!file.open(QIODevice::WriteOnly)) {
      std::fprintf(stderr, "cannot create %s\n", qPrintable(file.fileName()));
      std::exit(1);
    }
  }
}

double SecondsOfFind(const QString& root, long& lines) {
  QElapsedTimer timer;
  timer.start();
  const std::string command = "find '" + root.toStdString() + "' -type f";
  FILE* output = ::popen(command.c_str(), "r");
  lines = 0;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, output) != nullptr) {
    if (std::strchr(buffer, '\n') != nullptr) ++lines;
  }
  ::pclose(output);
  return timer.nsecsElapsed() / 1e9;
}

double SecondsOfAddFolder(const QString& root, const QString& settingsFolder, int& items, int& messagePasses) {
  const std::unique_ptr<BenchmarkList> list = MakeBenchmarkList();
  RememberedPointer pointer;
  FakePrompts prompts(root);
  SettingsStore settings(settingsFolder);
  HandlerContext context{*list, pointer, prompts, settings, nullptr, {}};
  messagePasses = 0;
  ReplaceWindowMessagePump([&] {
    ++messagePasses;
    QCoreApplication::processEvents();
  });
  QElapsedTimer timer;
  timer.start();
  PushButton3_Click(context);
  list->settle();  // the view shows the last rows
  const double seconds = timer.nsecsElapsed() / 1e9;
  ReplaceWindowMessagePump({});
  items = list->count();

  // A user removing items from the middle of the full list one by one, the
  // view catching up after each, as after each double-click.
  QElapsedTimer removal;
  removal.start();
  qint64 slowest = 0;
  int removed = 0;
  for (; removed < 1000 && list->count() > 0; ++removed) {
    const qint64 before = removal.nsecsElapsed();
    list->remove(list->count() / 2);
    list->settle();
    slowest = std::max(slowest, removal.nsecsElapsed() - before);
  }
  std::printf("remove %d items from the middle: %.3f s (slowest %.1f ms)\n", removed, removal.nsecsElapsed() / 1e9,
              slowest / 1e6);
  return seconds;
}

// The two halves of the button's work without the window: the folder scan,
// then each folder's files through the per-file tests into a list in memory.
void PrintBreakdown(const QString& root) {
  FakePrompts prompts(root);
  QElapsedTimer timer;
  timer.start();
  QStringList folders{root + QStringLiteral("/")};
  GetSubDirectories2016(folders, true, prompts);
  const double scan = timer.nsecsElapsed() / 1e9;
  timer.restart();
  MemoryInputList list;
  AppendFilesOfFolders(list, folders, QStringLiteral("*.*"), nullptr);
  const double files = timer.nsecsElapsed() / 1e9;
  std::printf("  of which, windowless: folder scan %.3f s (%lld folders), files and tests %.3f s\n", scan,
              static_cast<long long>(folders.size()), files);
}

long PeakMemoryKilobytes() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace
}  // namespace pictograve::bench

int main(int argc, char** argv) {
  using namespace pictograve::bench;
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication application(argc, argv);
  const Options options = ParseOptions(argc, argv);

  QTemporaryDir tree(QDir::tempPath() + QStringLiteral("/pictograve-bench-XXXXXX"));
  QTemporaryDir settingsFolder;
  const QString root = tree.path() + QStringLiteral("/Pictures");
  std::printf("building %d files in %d folders under %s ...\n", options.files, options.folders, qPrintable(root));
  BuildTree(root, options);
  const long memoryBeforeScan = PeakMemoryKilobytes();

  long found = 0;
  SecondsOfFind(root, found);  // once to warm the cache for both
  double bestFind = 1e9, bestAdd = 1e9;
  int items = 0, passes = 0;
  for (int round = 0; round < options.rounds; ++round) {
    bestFind = std::min(bestFind, SecondsOfFind(root, found));
    bestAdd = std::min(bestAdd, SecondsOfAddFolder(root, settingsFolder.path(), items, passes));
  }
  std::printf("list: %s\n", BenchmarkListName());
  std::printf("find -type f:        %.3f s (%ld files)\n", bestFind, found);
  std::printf("Add All File(s):     %.3f s (%d items, %d window-message passes)\n", bestAdd, items, passes);
  PrintBreakdown(root);
  std::printf("ratio:               %.1fx find (goal: under 20x)\n", bestAdd / bestFind);
  std::printf("peak memory:         %ld MB (%ld MB before the first scan)\n", PeakMemoryKilobytes() / 1024,
              memoryBeforeScan / 1024);
  return items == found ? 0 : 1;
}
