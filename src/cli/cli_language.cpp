#include "cli_language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

QString cliLanguage(const std::function<QByteArray(const char *)> &variable)
{
    for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QByteArray value = variable(name);
        if (value.isEmpty())
            continue;
        // "zh_CN.UTF-8", "zh_TW", "zh": Chinese; "C", "POSIX", "en_US": English.
        return value == "zh" || value.startsWith("zh_") || value.startsWith("zh.")
                   ? QStringLiteral("zh_CN")
                   : QStringLiteral("en");
    }
    return QStringLiteral("en");
}

namespace {
bool install(QCoreApplication &app, const QString &name, const QString &dir)
{
    auto *translator = new QTranslator(&app);
    if (!translator->load(name, dir)) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}
} // namespace

void loadCliTranslations(QCoreApplication &app, const QString &language)
{
    if (language != QLatin1String("zh_CN"))
        return;
    install(app, QStringLiteral("encoder-cli_zh_CN"), QStringLiteral(":/i18n"));
#ifdef Q_OS_WIN
    // Shipped beside the Qt DLLs, which are beside the program.
    const QString qtDir = QCoreApplication::applicationDirPath();
#else
    const QString qtDir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
#endif
    // Qt's own texts the program passes on: a file's and a serial port's errors.
    install(app, QStringLiteral("qtbase_zh_CN"), qtDir);
    install(app, QStringLiteral("qtserialport_zh_CN"), qtDir);
}
