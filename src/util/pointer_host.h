// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The main window's pointer kind, as handlers read and set it.

namespace pictograve {

namespace pointer_kind {
inline constexpr int kDefault = 0;
inline constexpr int kArrow = 1;
inline constexpr int kBusy = 11;
inline constexpr int kCustom = 99;
}  // namespace pointer_kind

class PointerHost {
 public:
  virtual ~PointerHost() = default;
  virtual int pointerKind() const = 0;
  virtual void setPointerKind(int kind) = 0;
  bool isBusy() const { return pointerKind() == pointer_kind::kBusy; }
};

// A pointer host that only remembers the kind (tests, windowless runs).
class RememberedPointer : public PointerHost {
 public:
  int pointerKind() const override { return kind_; }
  void setPointerKind(int kind) override { kind_ = kind; }

 private:
  int kind_ = pointer_kind::kDefault;
};

}  // namespace pictograve
