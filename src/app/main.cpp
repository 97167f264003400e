#include "app_icon.h"
#include "commissioning_tools.h"
#include "form1.h"
#include "mainwindow.h"
#include "language.h"
#include "trace_output.h"

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {
void describeOptions(QCommandLineParser &parser)
{
    parser.setApplicationDescription(QStringLiteral(
        "The configuration tool of an absolute rotary encoder on an RS485 line: a MODBUS RTU "
        "master that loads, shows and saves the encoder's configuration and polls its "
        "position."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(QCommandLineOption(
        QStringLiteral("lang"),
        QStringLiteral("The window's language: zh (Chinese, the default) or en (English). "
                       "Without it, the one chosen last in the window's 语言 menu."),
        QStringLiteral("zh|en")));
}

// --help and --version answer without a window, also where there is no display.
bool answersWithoutWindow(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i)
        for (const char *o : {"-h", "-?", "--help", "--help-all", "-v", "--version"})
            if (std::strcmp(argv[i], o) == 0)
                return true;
    return false;
}
} // namespace

int main(int argc, char *argv[])
{
    if (answersWithoutWindow(argc, argv)) {
        QCoreApplication core(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("encoder-config"));
        QCoreApplication::setApplicationVersion(QStringLiteral(ENCODER_CONFIG_VERSION));
        QCommandLineParser parser;
        describeOptions(parser);
        parser.process(core); // prints and exits
        return 0;
    }
    // Under X11 with MIT-SHM, Qt waits for a round trip to the X server
    // before it repaints a region it has just shown, and the position field
    // is repainted five times a second. Without it Qt keeps the window's
    // pixels in a server-side pixmap and sends only what changed, the same
    // pixels. A value set by the operator is left alone.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("encoder-config"));
    QApplication::setApplicationVersion(QStringLiteral(ENCODER_CONFIG_VERSION));
    QCommandLineParser parser;
    describeOptions(parser);
    // Qt's own options (-platform, -qwindowgeometry, ...) are taken by now;
    // anything else unknown ends the program with a message.
    parser.process(app);
    // Every window of the program, message boxes included, shows the icon;
    // a desktop shell that matches windows to their desktop entry (Wayland)
    // finds the installed one by this name.
    QApplication::setWindowIcon(applicationIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("encoder-config"));
    routeLineTrace();
    Language language = rememberedLanguage();
    if (parser.isSet(QStringLiteral("lang"))) {
        const auto named = languageNamed(parser.value(QStringLiteral("lang")));
        if (!named) {
            std::fprintf(stderr, "encoder-config: --lang takes zh or en, not \"%s\"\n",
                         qPrintable(parser.value(QStringLiteral("lang"))));
            return 1;
        }
        language = *named;
    }
    setLanguage(app, language);
    MainWindow window;
    window.form().Form_Load();
    addCommissioningTools(window);
    // Whole on the screen, or scrolled in a window the screen holds.
    window.showFitted();
    return app.exec();
}
