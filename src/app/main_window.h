#pragma once
// The main window.

#include <QWidget>

namespace pictograve {

class Form1 : public QWidget {
  Q_OBJECT

 public:
  explicit Form1(QWidget* parent = nullptr);
};

}  // namespace pictograve
