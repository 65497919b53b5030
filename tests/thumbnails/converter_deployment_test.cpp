// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>

#include "support/file_fixtures.h"
#include "thumbnails/converter_deployment.h"
#include "thumbnails/embedded_converter_image.h"
#include "util/paths.h"
#include "util/runtime_error.h"

namespace pictograve {
namespace {

using testing::ReadBytes;
using testing::TempFolder;

// Returns the permission bits together with the setuid, setgid and sticky bits. It returns -1 when
// stat fails, which never equals a mode.
int ModeOf(const QString& path) {
  struct stat info {};
  if (::stat(path.toUtf8().constData(), &info) != 0) return -1;
  return static_cast<int>(info.st_mode & 07777);
}

QStringList EntriesOf(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// TEMP is pointed at the fixture's folder so every deployment lands where the test can look.
class ConverterDeploymentTest : public ::testing::Test {
 protected:
  void SetUp() override { qputenv("TEMP", temp.path().toUtf8()); }
  void TearDown() override { qunsetenv("TEMP"); }
  TempFolder temp;
};

TEST_F(ConverterDeploymentTest, WritesIntoANewPrivateFolderAndRemovesBoth) {
  // A file planted at the plain temporary path must be neither used nor changed.
  const QString planted = temp.write("pictograve-convert", "#!/bin/sh\nexit 0\n");
  const QByteArray image("converter bytes");
  ConverterDeployment first;
  ConverterDeployment second;
  first.DeployConverter(image);
  second.DeployConverter(image);

  const QString folder = GetParentFolder(first.converterPath());
  // The folder must begin with the temporary path plus a slash, that is, lie inside it.
  EXPECT_EQ(folder.left(temp.path().size() + 1), temp.path() + "/");
  EXPECT_EQ(GetFileName(first.converterPath()), "pictograve-convert");
  // Each deployment gets its own new folder, even with the same image.
  EXPECT_NE(folder, GetParentFolder(second.converterPath()));
  // Both the folder and the converter are owner-only: 0700.
  EXPECT_EQ(ModeOf(folder), 0700);
  EXPECT_EQ(ModeOf(first.converterPath()), 0700);
  EXPECT_EQ(ReadBytes(first.converterPath()), image);

  first.RemoveConverter();
  second.RemoveConverter();
  // After removal the path reads empty, and only the planted file is left in the temporary folder.
  EXPECT_EQ(first.converterPath(), "");
  EXPECT_EQ(EntriesOf(temp.path()), QStringList({"pictograve-convert"}));
  EXPECT_EQ(ReadBytes(planted), "#!/bin/sh\nexit 0\n");
}

// Removal happens when the deployment object is destroyed, so leaving the scope by an exception
// still deletes the folder.
TEST_F(ConverterDeploymentTest, LeavingByExceptionStillRemovesIt) {
  try {
    ConverterDeployment deployment;
    deployment.DeployConverter("bytes");
    ASSERT_EQ(EntriesOf(temp.path()).size(), 1);
    throw std::runtime_error("the run is left");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(EntriesOf(temp.path()).isEmpty());
}

TEST_F(ConverterDeploymentTest, AMissingTemporaryFolderIsARunTimeError) {
  qputenv("TEMP", temp.file("missing").toUtf8());
  ConverterDeployment deployment;
  try {
    deployment.DeployConverter("bytes");
    FAIL() << "deployed into a missing folder";
  } catch (const RunTimeError& error) {
    // A missing temporary folder is reported as RunTimeError with the file-not-found number, and
    // no path is kept.
    EXPECT_EQ(error.number(), error_number::kFileNotFound);
  }
  EXPECT_EQ(deployment.converterPath(), "");
}

TEST(TemporaryFolderTest, TempThenTmpdirThenTmp) {
  struct Case {
    const char* temp;
    const char* tmpdir;
    const char* expected;
  };
  // TEMP comes first, and an empty TEMP counts as unset. Then comes TMPDIR, and "/tmp" is the
  // fallback.
  const Case cases[] = {
      {"/a", "/b", "/a"},
      {nullptr, "/b", "/b"},
      {"", "/b", "/b"},
      {nullptr, nullptr, "/tmp"},
  };
  // TMPDIR is saved and restored because all tests share one process. A null value means it was
  // unset, so it is unset again.
  const QByteArray savedTmpdir = qgetenv("TMPDIR");
  for (const auto& c : cases) {
    c.temp ? qputenv("TEMP", c.temp) : qunsetenv("TEMP");
    c.tmpdir ? qputenv("TMPDIR", c.tmpdir) : qunsetenv("TMPDIR");
    EXPECT_EQ(TemporaryFolder(), c.expected) << (c.temp ? c.temp : "unset") << " " << (c.tmpdir ? c.tmpdir : "unset");
  }
  qunsetenv("TEMP");
  savedTmpdir.isNull() ? qunsetenv("TMPDIR") : qputenv("TMPDIR", savedTmpdir);
}

TEST(EmbeddedConverterTest, TheProgramCarriesAnExecutable) {
  const QByteArray image = EmbeddedConverterImage();
  ASSERT_GT(image.size(), 4);
  // The embedded image must start with the ELF magic number.
  EXPECT_EQ(image.left(4), QByteArray("\x7f"
                                      "ELF"));
}

}  // namespace
}  // namespace pictograve
