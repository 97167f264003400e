#include "app_icon.h"
#include "commissioning_tools.h"
#include "form1.h"
#include "mainwindow.h"
#include "qt_translation.h"
#include "trace_output.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // Under X11 with MIT-SHM, Qt waits for a round trip to the X server
    // before it repaints a region it has just shown, and the position field
    // is repainted five times a second. Without it Qt keeps the window's
    // pixels in a server-side pixmap and sends only what changed, the same
    // pixels. A value set by the operator is left alone.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("encoder-config"));
    // Every window of the program, message boxes included, shows the icon;
    // a desktop shell that matches windows to their desktop entry (Wayland)
    // finds the installed one by this name.
    QApplication::setWindowIcon(applicationIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("encoder-config"));
    routeLineTrace();
    loadQtTranslation(app);
    MainWindow window;
    window.form().Form_Load();
    addCommissioningTools(window);
    // Whole on the screen, or scrolled in a window the screen holds.
    window.showFitted();
    return app.exec();
}
