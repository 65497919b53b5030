/* SPDX-FileCopyrightText: 2026 The Pictograve developers */
/* SPDX-License-Identifier: GPL-3.0-or-later */

/* Pictograve skin: a Qt style sheet that the program applies to its main
   window when this file sits beside the executable as x/o.cjs. */

QWidget#Form1 {
  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #eef2f7, stop:1 #dde4ee);
}

QGroupBox {
  background: #f7f9fc;
  border: 1px solid #b8c4d6;
  border-radius: 5px;
  margin-top: 9px;
  color: #28364d;
}
QGroupBox::title {
  subcontrol-origin: margin;
  subcontrol-position: top left;
  left: 8px;
  padding: 0 4px;
  color: #28364d;
}

QPushButton {
  color: #1f2d44;
  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, stop:1 #e3e9f2);
  border: 1px solid #9fb0c8;
  border-radius: 5px;
  padding: 2px 8px;
}
QPushButton:hover {
  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, stop:1 #d4e2f6);
  border-color: #5b84c4;
}
QPushButton:pressed {
  background: #c5d6f0;
}
QPushButton:focus {
  border: 2px solid #5b84c4;
}
QPushButton#PushButton2 {
  color: #ffffff;
  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #4f86d9, stop:1 #2f62b5);
  border-color: #244f94;
}
QPushButton#PushButton2:hover {
  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #5f94e4, stop:1 #3a6fc4);
}
QPushButton#PushButton2:pressed {
  background: #2a58a3;
}

QTreeView {
  background: #ffffff;
  alternate-background-color: #f3f6fb;
  border: 1px solid #9fb0c8;
  border-radius: 3px;
  selection-background-color: #3d72c8;
  selection-color: #ffffff;
  color: #1f2d44;
}
QHeaderView::section {
  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fbfcfe, stop:1 #e4eaf3);
  color: #28364d;
  border: none;
  border-right: 1px solid #b8c4d6;
  border-bottom: 1px solid #b8c4d6;
  padding: 3px 6px;
}

QLineEdit {
  background: #ffffff;
  border: 1px solid #9fb0c8;
  border-radius: 3px;
  padding: 1px 4px;
  color: #1f2d44;
  selection-background-color: #3d72c8;
}
QLineEdit:focus {
  border-color: #5b84c4;
}

QSlider::groove:horizontal {
  height: 6px;
  background: #d3dbe7;
  border-radius: 3px;
}
QSlider::sub-page:horizontal {
  background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #7ea7e6, stop:1 #3d72c8);
  border-radius: 3px;
}
QSlider::handle:horizontal {
  width: 16px;
  margin: -6px 0;
  border-radius: 8px;
  background: qradialgradient(cx:0.4, cy:0.35, radius:0.8, stop:0 #ffffff, stop:1 #cfdcef);
  border: 1px solid #5b84c4;
}

QProgressBar {
  background: #ffffff;
  border: 1px solid #9fb0c8;
  border-radius: 5px;
  color: #1f2d44;
  text-align: center;
}
QProgressBar::chunk {
  border-radius: 4px;
  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #a8d08d, stop:1 #6fae4f);
}

QToolTip {
  background: #fffbe6;
  color: #1f2d44;
  border: 1px solid #c9b870;
}
