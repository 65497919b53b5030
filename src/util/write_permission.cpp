// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "util/write_permission.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace pictograve {

UserIds CurrentUserIdsFor(uid_t fileOwner, gid_t fileGroup) {
  UserIds ids{::geteuid(), ::getegid(), {}};
  // When the owner or the group already matches, the owner or group class decides, so the
  // supplementary groups are not read.
  if (fileOwner == ids.user || fileGroup == ids.group) return ids;
  // Called with 0 it only returns the count; the second call may return fewer groups or -1, so the
  // result is trimmed to what was read.
  const int count = ::getgroups(0, nullptr);
  if (count > 0) {
    ids.supplementaryGroups.resize(static_cast<size_t>(count));
    const int read = ::getgroups(count, ids.supplementaryGroups.data());
    ids.supplementaryGroups.resize(static_cast<size_t>(std::max(read, 0)));
  }
  return ids;
}

bool MayWriteByMode(mode_t mode, uid_t fileOwner, gid_t fileGroup, const UserIds& user) {
  // Only one class is tested, e.g. an owner without S_IWUSR gets false even if S_IWOTH is set.
  if (fileOwner == user.user) return (mode & S_IWUSR) != 0;
  const auto& groups = user.supplementaryGroups;
  if (fileGroup == user.group || std::find(groups.begin(), groups.end(), fileGroup) != groups.end()) {
    return (mode & S_IWGRP) != 0;
  }
  return (mode & S_IWOTH) != 0;
}

}  // namespace pictograve
