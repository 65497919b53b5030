// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include "thumbnails/converter_call.h"

namespace pictograve {
namespace {

TEST(ConverterCallTest, ArgumentsAndTheirCommandLineText) {
  // The call holds the program, then "-resize", the percentage twice, "--" and the output path.
  const ProgramCall call = ConverterCall("/tmp/T/pictograve-convert", 40, "/home/u/Out/a b.jpg");
  EXPECT_EQ(call.program, "/tmp/T/pictograve-convert");
  EXPECT_EQ(call.arguments, QStringList({"-resize", "40%", "40%", "--", "/home/u/Out/a b.jpg"}));
  // In the text, the program and the path with a space are quoted, and the plain arguments are
  // not.
  EXPECT_EQ(CommandLineText(call), "\"/tmp/T/pictograve-convert\" -resize 40% 40% -- \"/home/u/Out/a b.jpg\"");
  // A relative output folder that begins with "-" still names the file.
  EXPECT_EQ(ConverterCall("c", 5, OutputPathFor("-out", "/in/-a.jpg")).arguments,
            QStringList({"-resize", "5%", "5%", "--", "-out/-a.jpg"}));
}

TEST(ConverterCallTest, OutputPathIsTheFolderAndTheInputsName) {
  // A trailing slash on the folder or none gives one separator. The input's folder is dropped, and
  // a bare name works too.
  EXPECT_EQ(OutputPathFor("/out/", "/in/a.jpg"), "/out/a.jpg");
  EXPECT_EQ(OutputPathFor("/out", "/in/a.jpg"), "/out/a.jpg");
  EXPECT_EQ(OutputPathFor("/out", "a.jpg"), "/out/a.jpg");
}

}  // namespace
}  // namespace pictograve
