#include "qt_translation_dir.h"

#include <QCoreApplication>

QString qtTranslationDir()
{
    // Shipped beside the Qt DLLs, which are beside the program.
    return QCoreApplication::applicationDirPath();
}
