// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "benchmark_list.h"

#include <QCoreApplication>

#include "app/input_list_model.h"
#include "app/input_list_view.h"

namespace pictograve::bench {
namespace {

// ListView1 as the window has it: 7800 x 2535 twips at 96 dots per inch.
constexpr int kViewWidth = 520;
constexpr int kViewHeight = 169;

class ShownInputList : public BenchmarkList {
 public:
  ShownInputList() {
    model_.addColumn(QStringLiteral("Image File(s)"));
    view_.setModel(&model_);
    view_.resize(kViewWidth, kViewHeight);
    view_.show();
    QCoreApplication::processEvents();
  }

  int count() const override { return model_.count(); }
  QString text(int item) const override { return model_.text(item); }
  void append(const QString& text) override { model_.append(text); }
  void remove(int item) override { model_.remove(item); }
  void clear() override { model_.clear(); }

  void settle() override {
    model_.showAppendedRows();
    QCoreApplication::processEvents();
  }

 private:
  InputListModel model_;
  InputListView view_;  // destroyed before the model it shows
};

}  // namespace

std::unique_ptr<BenchmarkList> MakeBenchmarkList() { return std::make_unique<ShownInputList>(); }

const char* BenchmarkListName() { return "InputListModel shown in InputListView (offscreen)"; }

}  // namespace pictograve::bench
