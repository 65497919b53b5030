// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include "util/file_name_text.h"
#include "util/local_file_url.h"

namespace pictograve {
namespace {

TEST(LocalFileUrlTest, AddressesGiveThePathsOwnBytes) {
  struct Case {
    const char* address;
    QString path;
  };
  // Percent escapes are taken as raw bytes: %E9 alone gives an escaped lone byte, %C3%A9 forms
  // valid UTF-8 and gives ordinary text, and %25 gives a literal percent; an address that is not a
  // file address gives an empty path.
  const Case cases[] = {
      {"file:///tmp/caf%E9.jpg", PathFromBytes("/tmp/caf\xe9.jpg")},
      {"file:///tmp/caf%C3%A9.jpg", QString::fromUtf8("/tmp/caf\xc3\xa9.jpg")},
      {"file:///tmp/a%20b%3F%2A%23.jpg", "/tmp/a b?*#.jpg"},
      {"file:///tmp/100%25.jpg", "/tmp/100%.jpg"},
      {"file:///tmp/%E9t%E9/", PathFromBytes("/tmp/\xe9t\xe9/")},
      {"https://example.com/a.jpg", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LocalPathFromUrl(QUrl::fromEncoded(c.address)), c.path) << c.address;
  }
}

TEST(LocalFileUrlTest, PathsRoundTripThroughTheirAddress) {
  // The paths hold characters with meaning in addresses (space, ?, *, #, %), lone high bytes,
  // escape-range bytes, valid UTF-8 and the bare root.
  for (const QByteArray& bytes : {QByteArray("/a b/c?d*e#f%g.jpg"), QByteArray("/caf\xe9/\xff\x80.png"),
                                  QByteArray("/\xef\x9e\x80"), QByteArray("/caf\xc3\xa9"), QByteArray("/")}) {
    const QString path = PathFromBytes(bytes);
    const QUrl url = UrlFromLocalPath(path);
    EXPECT_TRUE(url.isLocalFile()) << bytes.toHex().constData();
    EXPECT_EQ(LocalPathFromUrl(url), path) << bytes.toHex().constData();
    // Another program reading the address gets the same bytes.
    EXPECT_EQ(QByteArray::fromPercentEncoding(url.toEncoded().mid(7)), bytes) << url.toEncoded().constData();
  }
  // An empty path gives an empty QUrl rather than an address for the root.
  EXPECT_TRUE(UrlFromLocalPath("").isEmpty());
}

}  // namespace
}  // namespace pictograve
