// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/form1_layout.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include "app/input_list_view.h"
#include "app/skin.h"
#include "app/text_progress_bar.h"
#include "app/twips.h"

namespace pictograve {
namespace {

// The substitutes are registered only once, when the static is first initialised on the first
// call.
QFont ArialBold(double points) {
  // Where Arial itself is missing, faces of the same widths stand in.
  static const bool substitutesKnown = [] {
    QFont::insertSubstitutions(QStringLiteral("Arial"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                                QStringLiteral("Nimbus Sans"), QStringLiteral("Nimbus Sans L")});
    return true;
  }();
  Q_UNUSED(substitutesKnown);
  QFont font(QStringLiteral("Arial"));
  font.setPointSizeF(points);
  font.setBold(true);
  // If neither Arial nor any substitute is present, the hint still asks for a sans-serif face.
  font.setStyleHint(QFont::SansSerif);
  return font;
}

template <typename Control>
Control* Place(QWidget* parent, const char* name, QRect twipsRect) {
  auto* control = new Control(parent);
  control->setObjectName(QLatin1String(name));
  // setGeometry takes the rectangle exactly as given, in the parent's coordinates.
  control->setGeometry(twipsRect);
  return control;
}

QPushButton* PlaceButton(QWidget* parent, const char* name, const char* caption, QRect twipsRect) {
  auto* button = Place<QPushButton>(parent, name, twipsRect);
  button->setText(QLatin1String(caption));
  button->setFont(ArialBold(11.25));
  // Stops a focused button from turning into the default button, which Qt otherwise does for
  // buttons in dialogs.
  button->setAutoDefault(false);
  return button;
}

QGroupBox* PlaceFrame(QWidget* parent, const char* name, const char* caption, QRect twipsRect) {
  auto* frame = Place<QGroupBox>(parent, name, twipsRect);
  frame->setTitle(QLatin1String(caption));
  SetBackgroundColour(*frame, Qt::white);
  return frame;
}

}  // namespace

Form1Controls BuildForm1Layout(QWidget& form) {
  // Controls inherit this 9-point bold font unless they set their own; the buttons use 11.25
  // points.
  form.setFont(ArialBold(9));
  // The window cannot be resized, so the fixed positions below always fit.
  form.setFixedSize(TwipsToPixels(kFormWidthTwips), TwipsToPixels(kFormHeightTwips));
  SetBackgroundColour(form, Qt::white);

  Form1Controls c{};
  c.pushButton4 = PlaceButton(&form, "PushButton4", "Help", TwipsRect(120, 120, 7800, 405));
  c.listView1 = Place<InputListView>(&form, "ListView1", TwipsRect(120, 630, 7800, 2535));
  c.listView1->setToolTip(QLatin1String(kListToolTip));
  c.pushButton1 = PlaceButton(&form, "PushButton1", "Add Image File(s)", TwipsRect(120, 3250, 3840, 405));
  c.pushButton3 = PlaceButton(&form, "PushButton3", "Add All File(s) In Folder", TwipsRect(4080, 3250, 3840, 405));
  c.pushButton5 = PlaceButton(&form, "PushButton5", "Clear List", TwipsRect(120, 3760, 3840, 405));
  c.pushButton6 = PlaceButton(&form, "PushButton6", "Load Sample/Example Files", TwipsRect(4080, 3760, 3840, 405));

  c.frame1 = PlaceFrame(&form, "Frame1", "Dimension Of Thumbnail (Percent)", TwipsRect(120, 4230, 7800, 855));
  // Positions of children count from the top-left corner of their frame, not from the window.
  c.slider1 = Place<QSlider>(c.frame1, "Slider1", TwipsRect(120, 240, 7560, 495));
  c.slider1->setOrientation(Qt::Horizontal);
  // Sizes range from 1 to 100 percent; 40 is only the starting value, which Form_Load replaces
  // with the stored one.
  c.slider1->setRange(1, 100);
  c.slider1->setSingleStep(1);
  c.slider1->setPageStep(5);
  c.slider1->setValue(40);
  c.slider1->setTickPosition(QSlider::TicksBelow);
  c.slider1->setTickInterval(5);
  // The slider has no number beside it; its tool-tip tells the size.
  const auto showSize = [slider = c.slider1](int value) { slider->setToolTip(QString::number(value) + " %"); };
  showSize(c.slider1->value());
  // The slider is the connection's context, so the link goes away together with the slider.
  QObject::connect(c.slider1, &QSlider::valueChanged, c.slider1, showSize);

  c.frame2 = PlaceFrame(&form, "Frame2", "Save Results To This Folder", TwipsRect(120, 5160, 7800, 810));
  c.text1 = Place<QLineEdit>(c.frame2, "Text1", TwipsRect(240, 300, 6495, 345));
  c.pushButton7 = PlaceButton(c.frame2, "PushButton7", "...", TwipsRect(6840, 300, 720, 345));

  c.pushButton2 = PlaceButton(&form, "PushButton2", "Start Creating Thumbnails", TwipsRect(120, 6090, 7800, 405));
  c.progressBar1 = Place<TextProgressBar>(&form, "ProgressBar1", TwipsRect(120, 6610, 7800, 405));

  // Tab order as designed; the progress bar and the frames take no focus.
  QWidget* const tabOrder[] = {c.listView1,   c.slider1,     c.pushButton1, c.pushButton3, c.pushButton2,
                               c.pushButton4, c.pushButton5, c.pushButton6, c.text1,       c.pushButton7};
  // Chains the controls pairwise: ten controls give nine links, the last one from text1 to
  // pushButton7.
  for (std::size_t i = 0; i + 1 < std::size(tabOrder); ++i) QWidget::setTabOrder(tabOrder[i], tabOrder[i + 1]);
  for (QWidget* control : tabOrder) {
    // A control that takes no focus at all is raised to tab focus so the chain can reach it; any
    // other policy is left as it is.
    if (control->focusPolicy() == Qt::NoFocus) control->setFocusPolicy(Qt::TabFocus);
  }
  return c;
}

}  // namespace pictograve
