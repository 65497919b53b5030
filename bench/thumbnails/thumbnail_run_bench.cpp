// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

// thumbnail_run_bench CORPUS_FOLDER [PERCENT]
//
// Drives the whole thumbnail run over every file of the corpus, as the Start
// button does, with the converter the program carries; then does the same
// work with the per-file pipelines of other tools, and prints wall time, CPU
// time and peak memory side by side. A second pair measures the run's own
// cost per file with a converter that exits at once, against copying the
// file and starting /bin/true.

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "inputlist/input_list.h"
#include "measured_child.h"
#include "peer_pipelines.h"
#include "thumbnails/batch_run.h"
#include "util/pointer_host.h"
#include "util/progress_display.h"
#include "util/user_interface.h"

namespace pictograve::bench {
namespace {

// Answers every box at once and keeps the last message.
class QuietUserInterface : public UserInterface {
 public:
  MessageAnswer messageBox(const QString& text, const QString&, MessageButtons, MessageIcon,
                           MessageAnswer defaultButton) override {
    lastMessage = text;
    return defaultButton;
  }
  QString inputBox(const QString&, const QString&, const QString&) override { return {}; }
  QString browseForFolder(QWidget*, const QString&, const QString&) override { return {}; }
  QString openFilesDialog(QWidget*, const QString&, const QString&) override { return {}; }
  void openWithDesktop(const QString&) override {}

  QString lastMessage;
};

std::vector<CorpusFile> ReadCorpus(const QString& folder) {
  std::vector<CorpusFile> files;
  for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files, QDir::Name)) {
    const QSize size = QImageReader(info.filePath()).size();
    files.push_back({info.filePath().toStdString(), info.fileName().toStdString(), size.width(), size.height()});
  }
  return files;
}

// The run as Start drives it, in a process that has an application object
// like the program has.
bool ThumbnailRun(const std::vector<CorpusFile>& files, const QString& outputFolder, int percent,
                  const QString& temporaryFolder, BatchRunServices services) {
  int argc = 1;
  char name[] = "thumbnail_run_bench";
  char* argv[] = {name, nullptr};
  QCoreApplication application(argc, argv);
  qputenv("TEMP", temporaryFolder.toUtf8());
  MemoryInputList list;
  for (const CorpusFile& file : files) list.append(QString::fromStdString(file.path));
  RememberedProgress progress;
  RememberedPointer pointer;
  QuietUserInterface ui;
  BatchRun run(BatchRunControls{list, [&] { return outputFolder; }, [&] { return percent; }, progress, pointer, ui},
               std::move(services));
  run.PushButton2_Click();
  if (ui.lastMessage != QLatin1String("Done.")) std::fprintf(stderr, "run: %s\n", qPrintable(ui.lastMessage));
  return ui.lastMessage == QLatin1String("Done.");
}

constexpr int kCheapRounds = 5;

void KeepFaster(Measurement& best, const Measurement& next) {
  if (best.wallSeconds == 0 || next.wallSeconds < best.wallSeconds) best = next;
}

void PrintRow(const Measurement& m) {
  std::printf("%-36s %9.2f %9.2f %10.1f %s\n", m.name.c_str(), m.wallSeconds, m.cpuSeconds, m.peakKilobytes / 1024.0,
              m.succeeded ? "" : "(failures)");
}

void PrintRatio(const char* what, double ratio, double goal) {
  std::printf("%-52s %6.2fx  (goal <= %.2fx: %s)\n", what, ratio, goal, ratio <= goal ? "met" : "missed");
}

}  // namespace
}  // namespace pictograve::bench

int main(int argc, char** argv) {
  using namespace pictograve;
  using namespace pictograve::bench;
  if (argc < 2) {
    std::fprintf(stderr, "usage: thumbnail_run_bench CORPUS_FOLDER [PERCENT]\n");
    return 2;
  }
  const QString corpus = QString::fromLocal8Bit(argv[1]);
  const int percent = argc > 2 ? std::atoi(argv[2]) : 40;
  const std::vector<CorpusFile> files = ReadCorpus(corpus);
  if (files.empty()) {
    std::fprintf(stderr, "no files in %s\n", argv[1]);
    return 2;
  }
  QTemporaryDir work(QDir::tempPath() + QStringLiteral("/thumbnail-bench-XXXXXX"));
  const QString temporaryFolder = work.filePath(QStringLiteral("temp"));
  QDir().mkpath(temporaryFolder);
  // Each measurement writes into an output folder of its own, removed after it.
  auto measure = [&](const std::string& name, const std::function<bool(const QString& outputFolder)>& body) {
    const QString folder = work.filePath(QStringLiteral("output"));
    QDir().mkpath(folder);
    const Measurement measurement = MeasureInChild(name, [&] { return body(folder); });
    QDir(folder).removeRecursively();
    return measurement;
  };

  QFile trueProgram(QStringLiteral("/bin/true"));
  trueProgram.open(QIODevice::ReadOnly);
  const QByteArray exitsAtOnce = trueProgram.readAll();

  std::printf("%zu files, %d%%\n\n%-36s %9s %9s %10s\n", files.size(), percent, "", "wall s", "CPU s", "peak MiB");
  const Measurement run = measure("thumbnail run (pictograve-convert)", [&](const QString& folder) {
    return ThumbnailRun(files, folder, percent, temporaryFolder, {});
  });
  PrintRow(run);
  const Measurement vips = measure("copy + vipsthumbnail", [&](const QString& folder) {
    return VipsThumbnailPipeline(files, folder.toStdString(), percent);
  });
  PrintRow(vips);
  const Measurement gm = measure("copy + gm mogrify", [&](const QString& folder) {
    return GraphicsMagickPipeline(files, folder.toStdString(), percent);
  });
  PrintRow(gm);

  // The cheap pair runs several times, in turn, and keeps each side's best,
  // so that write-back of earlier measurements weighs on neither.
  Measurement quickRun{"thumbnail run, converter exits"};
  Measurement copyAndTrue{"copy + /bin/true"};
  for (int round = 0; round < kCheapRounds; ++round) {
    KeepFaster(quickRun, measure(quickRun.name, [&](const QString& folder) {
                 BatchRunServices services;
                 services.converterImage = [&] { return exitsAtOnce; };
                 return ThumbnailRun(files, folder, percent, temporaryFolder, services);
               }));
    KeepFaster(copyAndTrue, measure(copyAndTrue.name, [&](const QString& folder) {
                 return CopyAndTruePipeline(files, folder.toStdString());
               }));
  }
  PrintRow(quickRun);
  PrintRow(copyAndTrue);

  const double count = static_cast<double>(files.size());
  std::printf("\n");
  PrintRatio("run / vipsthumbnail pipeline, wall time", run.wallSeconds / vips.wallSeconds, 0.5);
  PrintRatio("run / vipsthumbnail pipeline, peak memory",
             static_cast<double>(run.peakKilobytes) / static_cast<double>(vips.peakKilobytes), 1.0);
  std::printf("%-52s %6.2fx\n", "run / gm mogrify pipeline, wall time", run.wallSeconds / gm.wallSeconds);
  std::printf("%-52s %6.2fx\n", "run / gm mogrify pipeline, peak memory",
              static_cast<double>(run.peakKilobytes) / static_cast<double>(gm.peakKilobytes));
  std::printf("%-52s %6.2f ms vs %.2f ms\n", "per file: copy, spawn and wait (run vs copy + true)",
              quickRun.wallSeconds / count * 1000, copyAndTrue.wallSeconds / count * 1000);
  PrintRatio("run's own cost per file / copy + /bin/true", quickRun.wallSeconds / copyAndTrue.wallSeconds, 1.5);
  return run.succeeded && vips.succeeded && gm.succeeded && quickRun.succeeded && copyAndTrue.succeeded ? 0 : 1;
}
