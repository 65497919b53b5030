// SPDX-FileCopyrightText: 2026 The Pictograve developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "form1_fixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>

#include "util/window_messages.h"

namespace pictograve::testing {

Form1Test::~Form1Test() {
  // The window is destroyed first, and the flag is then cleared so the next test's
  // LetWindowMessagesRun does not throw.
  form.reset();
  ClearProgramEnding();
}

Form1& Form1Test::build() {
  // The draw is read through this, so a change to randomDraw after building still reaches later
  // draws.
  form = std::make_unique<Form1>(ui, settings, applicationFolder.path(), [this] { return randomDraw; });
  return *form;
}

Form1& Form1Test::start() {
  build();
  form->Form_Load();
  form->show();
  // Lets the events queued by show run before the test goes on.
  QApplication::processEvents();
  return *form;
}

void Form1Test::ship(const QString& name) {
  const QString target = applicationFolder.file(name);
  QDir().mkpath(QFileInfo(target).absolutePath());
  // QFile::copy does not overwrite an existing target, so any earlier copy is removed first.
  QFile::remove(target);
  ASSERT_TRUE(QFile::copy(QStringLiteral(PICTOGRAVE_RESOURCES_DIR "/") + name, target)) << name.toStdString();
}

void SendMouse(QWidget* target, QEvent::Type type, QPoint position, QPoint screenPosition, Qt::MouseButton button,
               Qt::MouseButtons buttons) {
  QMouseEvent event(type, QPointF(position), QPointF(screenPosition), button, buttons, Qt::NoModifier);
  // sendEvent delivers the event at once to the widget, so the positions are exactly the ones
  // given.
  QApplication::sendEvent(target, &event);
}

void MoveOver(QWidget* target) {
  const QPoint centre = target->rect().center();
  // The screen position is the centre mapped to global coordinates, so the two positions agree.
  SendMouse(target, QEvent::MouseMove, centre, target->mapToGlobal(centre), Qt::NoButton, Qt::NoButton);
}

}  // namespace pictograve::testing
