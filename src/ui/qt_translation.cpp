#include "qt_translation.h"

#include "qt_translation_dir.h"

#include <QCoreApplication>
#include <QTranslator>

bool loadQtTranslation(QCoreApplication &app)
{
    auto *translator = new QTranslator(&app);
    // qtbase alone: the window uses no other Qt module with texts of its own.
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), qtTranslationDir())) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}
