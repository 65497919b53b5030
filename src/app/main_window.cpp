/*
 * Sets up a bare window titled with the product name, 640 by 480.
 */
#include "app/main_window.h"

#include "util/identity.h"

namespace pictograve {

Form1::Form1(QWidget* parent) : QWidget(parent) {
  setWindowTitle(identity::kInternalProductName);
  resize(640, 480);
}

}  // namespace pictograve
