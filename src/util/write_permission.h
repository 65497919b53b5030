// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Whether a user may write a file by its mode bits, the way the file system
// picks the owner, group or others class.

#include <sys/types.h>

#include <vector>

namespace pictograve {

// The effective ids a process acts with: its user, its group and its
// supplementary groups.
struct UserIds {
  uid_t user = 0;
  gid_t group = 0;
  std::vector<gid_t> supplementaryGroups;
};

// The current ids, as far as a file of this owner and group needs them: the
// supplementary groups (a system call to read) only when neither the owner
// nor the group is the user's own.
UserIds CurrentUserIdsFor(uid_t fileOwner, gid_t fileGroup);

// The owner's bits when the user owns the file; else the group's bits when the
// file's group is the user's group or one of the supplementary groups; else
// the others' bits. Root is read the same way: a file marked read-only reads
// as such for it too.
bool MayWriteByMode(mode_t mode, uid_t fileOwner, gid_t fileGroup, const UserIds& user);

}  // namespace pictograve
