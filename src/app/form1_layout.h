// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The controls of the main window as designed: kinds, captions, positions,
// fonts, tab order and design-time values.

#include <array>

class QGroupBox;
class QLineEdit;
class QPushButton;
class QSlider;
class QWidget;

namespace pictograve {

class InputListView;
class TextProgressBar;

struct Form1Controls {
  QPushButton* pushButton1;  // Add Image File(s)
  QPushButton* pushButton2;  // Start Creating Thumbnails
  QPushButton* pushButton3;  // Add All File(s) In Folder
  QPushButton* pushButton4;  // Help
  QPushButton* pushButton5;  // Clear List
  QPushButton* pushButton6;  // Load Sample/Example Files
  QPushButton* pushButton7;  // ... (browse for the output folder)
  InputListView* listView1;
  QGroupBox* frame1;
  QSlider* slider1;
  QGroupBox* frame2;
  QLineEdit* text1;
  TextProgressBar* progressBar1;

  std::array<QPushButton*, 7> pushButtons() const {
    return {pushButton1, pushButton2, pushButton3, pushButton4, pushButton5, pushButton6, pushButton7};
  }
};

// The list's tool-tip: how to remove items and how to see long paths.
inline constexpr auto kListToolTip =
    "Drag and drop files here. Double-click item to remove it. Move | line to right and out of window to reveal "
    "full names.";

// Client area 8040 x 7140 twips.
inline constexpr int kFormWidthTwips = 8040;
inline constexpr int kFormHeightTwips = 7140;

// Creates the controls on the window, each named as designed ("PushButton1",
// "ListView1", "Frame1", ...), and gives the window its size and fonts.
Form1Controls BuildForm1Layout(QWidget& form);

}  // namespace pictograve
