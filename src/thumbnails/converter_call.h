// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// How the run calls the converter for one file.

#include <QString>
#include <QStringList>

namespace pictograve {

// A program and its arguments, started as they are: no shell, no splitting.
struct ProgramCall {
  QString program;
  QStringList arguments;
};

// The output folder text, a separator unless it already ends in one, and the
// input's file name.
QString OutputPathFor(const QString& outputFolder, const QString& inputPath);

// converter -resize P% P% -- FILE: the file is shrunk in place to P percent
// of its width and of its height. "--" ends the options, so a file whose path
// begins with "-" (a relative output folder "-out") is still the file.
ProgramCall ConverterCall(const QString& converterPath, int percent, const QString& outputPath);

// The converter call written as one command line: "converter" -resize P% P%
// -- "FILE", the program and the file (the last argument) in double quotes.
// For display and checks; the process is started from the argument list.
QString CommandLineText(const ProgramCall& call);

}  // namespace pictograve
