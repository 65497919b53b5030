#include <QApplication>

#include "app/home_page.h"
#include "app/form1.h"
#include "app/qt_user_interface.h"
#include "util/settings_store.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QGuiApplication::setDesktopFileName(QStringLiteral("pictograve"));

  pictograve::QtUserInterface ui;
  pictograve::SettingsStore settings;
  pictograve::Form1 window(ui, settings, QCoreApplication::applicationDirPath(),
                           pictograve::TimeOfDayRandomSource());
  ui.setParent(&window);
  window.Form_Load();
  window.show();
  return application.exec();
}
