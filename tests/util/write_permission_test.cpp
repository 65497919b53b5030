// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/file_fixtures.h"
#include "util/file_attributes.h"
#include "util/write_permission.h"

namespace pictograve {
namespace {

constexpr uid_t kUser = 1000;
constexpr gid_t kGroup = 1000;
constexpr gid_t kPhotos = 1200;

TEST(WritePermission, TheClassIsChosenFirstThenItsBitDecides) {
  // As the cases use it, UserIds holds the user id, the primary group and the supplementary
  // groups, in that order.
  const UserIds user{kUser, kGroup, {27, kPhotos}};
  const UserIds root{0, 0, {}};
  struct Case {
    const char* what;
    mode_t mode;
    uid_t owner;
    gid_t group;
    const UserIds& ids;
    bool mayWrite;
  };
  // Only one class applies: the owner uses the owner bit, else a matching primary or supplementary
  // group uses the group bit, else the others bit. So mode 0022 owned by the user is refused
  // though group and others may write, and root is refused both a 0444 file it owns and another
  // user's 0644 file.
  const Case cases[] = {
      {"owner", 0200, kUser, 5, user, true},
      {"owner without its bit, others may", 0022, kUser, kGroup, user, false},
      {"primary group", 0020, 5, kGroup, user, true},
      {"supplementary group", 0020, 5, kPhotos, user, true},
      {"supplementary group without its bit, others may", 0002, 5, kPhotos, user, false},
      {"others", 0002, 5, 6, user, true},
      {"others without their bit, the group may", 0020, 5, 6, user, false},
      {"root owning a read-only file", 0444, 0, 0, root, false},
      {"root and another's file", 0644, kUser, kGroup, root, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MayWriteByMode(c.mode, c.owner, c.group, c.ids), c.mayWrite) << c.what;
  }
}

// Needs root that may give files away and change the process's groups;
// the decision itself is checked above with given ids.
TEST(WritePermission, AHiddenFileWritableThroughASupplementaryGroupIsNotReadOnly) {
  // The test is skipped unless the effective user id is 0.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to set up foreign owners and groups";
  testing::TempFolder temp;
  const QString file = temp.write(".shared.jpg");
  const QByteArray bytes = file.toUtf8();
  // Mode 0464 lets the owner read only, the group read and write, and others read only; the file
  // then goes to another user and the group kPhotos.
  ASSERT_EQ(::chmod(bytes.constData(), 0464), 0);
  if (::chown(bytes.constData(), kUser + 1, kPhotos) != 0) GTEST_SKIP() << "this process may not give files away";

  const gid_t withPhotos[] = {kPhotos};
  if (::setgroups(1, withPhotos) != 0) GTEST_SKIP() << "this process may not change its groups";
  // With kPhotos among the process's groups the group write bit applies, so only the hidden bit is
  // added: 32 + 2 = 34.
  EXPECT_EQ(GetFileAttributeWord(file), 34);
  ASSERT_EQ(::setgroups(0, nullptr), 0);
  // With no supplementary groups the others class applies, which may not write, so the read-only
  // bit returns: 35.
  EXPECT_EQ(GetFileAttributeWord(file), 35);
}

}  // namespace
}  // namespace pictograve
