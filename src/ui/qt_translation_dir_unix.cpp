#include "qt_translation_dir.h"

#include <QLibraryInfo>

QString qtTranslationDir()
{
    // The system's Qt: Debian's qt6-translations-l10n.
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}
