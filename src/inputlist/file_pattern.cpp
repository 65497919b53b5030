// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "inputlist/file_pattern.h"

#include <QList>

namespace pictograve {
namespace {

// Both name and pattern are case-folded and split into code points, so "?" counts a character
// beyond the basic plane as one.
std::u32string FoldedCodePoints(const QString& text) {
  const QList<uint> codes = text.toCaseFolded().toUcs4();
  return std::u32string(codes.begin(), codes.end());
}

// Greedy matching that backs up to the last "*" on a mismatch: linear in
// practice and never exponential.
bool WildcardMatch(const std::u32string& name, const std::u32string& pattern) {
  // When a "*" is reached, starAt keeps its position and nameAtStar keeps the name position. For
  // example, "*c" against "cbc" matches "c" first, fails on "b", and then lets the star take one
  // more character each time until the last "c" matches.
  size_t n = 0, p = 0;
  size_t starAt = std::u32string::npos, nameAtStar = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == U'?' || pattern[p] == name[n])) {
      ++n;
      ++p;
    } else if (p < pattern.size() && pattern[p] == U'*') {
      starAt = p++;
      nameAtStar = n;
    } else if (starAt != std::u32string::npos) {
      p = starAt + 1;
      n = ++nameAtStar;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == U'*') ++p;
  return p == pattern.size();
}

}  // namespace

// For example, "*.*" keeps "*" as its shortened form, so "README" matches too.
FilePattern::FilePattern(const QString& pattern) : pattern_(FoldedCodePoints(pattern)) {
  if (pattern_.size() >= 2 && pattern_.ends_with(U".*")) {
    hasFinalDotStar_ = true;
    withoutFinalDotStar_ = pattern_.substr(0, pattern_.size() - 2);
  }
}

// The full pattern is tried first and the shortened one second.
bool FilePattern::matches(const QString& name) const {
  const std::u32string folded = FoldedCodePoints(name);
  if (WildcardMatch(folded, pattern_)) return true;
  return hasFinalDotStar_ && WildcardMatch(folded, withoutFinalDotStar_);
}

// This builds the pattern afresh on each call; ListFilesInFolder builds one FilePattern per folder
// instead.
bool MatchesFilePattern(const QString& name, const QString& pattern) { return FilePattern(pattern).matches(name); }

}  // namespace pictograve
