// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>

#include "app/input_list_model.h"
#include "util/file_name_text.h"
#include "util/runtime_error.h"

namespace pictograve {
namespace {

QStringList Texts(const InputList& list) {
  QStringList texts;
  for (int item = 1; item <= list.count(); ++item) texts << list.text(item);
  return texts;
}

// Appends count for the list at once, while the view hears of them in
// batches; every edit keeps the two in step (the tester checks each signal).
TEST(InputListModel, EditsKeepTheListAndTheViewInStep) {
  InputListModel model;
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  model.addColumn("Image File(s)");
  for (int i = 1; i <= 500; ++i) model.append(QStringLiteral("/p/%1").arg(i));
  EXPECT_EQ(model.count(), 500);
  EXPECT_LE(model.rowCount(), 500);
  EXPECT_GE(model.rowCount(), 1);  // the first of a burst shows at once

  model.setText(400, "/moved");
  model.remove(2);
  EXPECT_EQ(model.rowCount(), 499);
  EXPECT_EQ(model.text(2), "/p/3");
  EXPECT_EQ(model.text(399), "/moved");
  EXPECT_EQ(model.data(model.index(398, 0), Qt::DisplayRole).toString(), "/moved");

  model.append("/last");
  model.showAppendedRows();
  EXPECT_EQ(model.rowCount(), 500);
  EXPECT_EQ(model.data(model.index(499, 0), Qt::DisplayRole).toString(), "/last");

  model.append("/pending");
  model.clear();
  EXPECT_EQ(model.count(), 0);
  EXPECT_EQ(model.rowCount(), 0);
  model.append("/after");
  EXPECT_EQ(Texts(model), QStringList{"/after"});
  EXPECT_THROW(model.text(2), RunTimeError);
  EXPECT_THROW(model.remove(0), RunTimeError);
}

TEST(InputListModel, DuplicatesAndAnyCharactersAreKeptAsGiven) {
  InputListModel model;
  const QStringList paths = {"/a b/c.jpg", "/a b/c.jpg", QString::fromUtf8("/\xe5\x86\x99/%1 %p.png"), ""};
  for (const QString& path : paths) model.append(path);
  EXPECT_EQ(Texts(model), paths);
}

TEST(InputListModel, ANameThatIsNotUtf8ShowsReadablyAndKeepsItsPath) {
  InputListModel model;
  model.addColumn("Image File(s)");
  const QString path = PathFromBytes("/in/caf\xe9.jpg");
  model.append(path);
  model.showAppendedRows();
  EXPECT_EQ(model.text(1), path);
  EXPECT_EQ(model.data(model.index(0, 0), Qt::DisplayRole).toString(), QString::fromUtf8("/in/caf\xef\xbf\xbd.jpg"));
}

}  // namespace
}  // namespace pictograve
