#include "language.h"

#include "qt_translation_dir.h"
#include "window_settings.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTranslator>

namespace {
const char *const kLanguageKey = "window/language";

struct Installed {
    QTranslator *program = nullptr;
    QTranslator *qt = nullptr;
    QTranslator *lower = nullptr; // the layers' texts written in English
    Language language = Language::Chinese;
};

Installed &installed()
{
    static Installed i;
    return i;
}

// One translator, or none when its file is missing.
QTranslator *loaded(QCoreApplication &app, const QString &name, const QString &dir)
{
    auto *t = new QTranslator(&app);
    if (!t->load(name, dir)) {
        delete t;
        return nullptr;
    }
    return t;
}
} // namespace

std::optional<Language> languageNamed(const QString &name)
{
    const QString n = name.trimmed().toLower();
    if (n == QLatin1String("zh") || n == QLatin1String("zh_cn") || n == QLatin1String("zh-cn"))
        return Language::Chinese;
    if (n == QLatin1String("en"))
        return Language::English;
    return std::nullopt;
}

QString languageName(Language language)
{
    return language == Language::English ? QStringLiteral("en") : QStringLiteral("zh");
}

bool setLanguage(QCoreApplication &app, Language language)
{
    Installed &i = installed();
    for (QTranslator **t : {&i.program, &i.qt, &i.lower}) {
        if (*t) {
            QCoreApplication::removeTranslator(*t);
            delete *t;
            *t = nullptr;
        }
    }
    i.language = language;
    bool ok = true;
    if (language == Language::English) {
        // The program's texts are written in Chinese; English is their translation.
        i.program = loaded(app, QStringLiteral("encoder-config_en"), QStringLiteral(":/i18n"));
        ok = i.program != nullptr;
    } else {
        // qtbase alone: the window uses no other Qt module with texts of its own.
        i.qt = loaded(app, QStringLiteral("qtbase_zh_CN"), qtTranslationDir());
        // A search's findings and a file's problems are written in English, as encoder-cli's.
        i.lower = loaded(app, QStringLiteral("encoder-cli_zh_CN"), QStringLiteral(":/i18n"));
        ok = i.qt != nullptr && i.lower != nullptr;
    }
    for (QTranslator *t : {i.program, i.qt, i.lower})
        if (t)
            QCoreApplication::installTranslator(t);
    return ok;
}

Language currentLanguage()
{
    return installed().language;
}

Language rememberedLanguage()
{
    return languageNamed(windowSettings()->value(QLatin1String(kLanguageKey)).toString())
        .value_or(Language::Chinese);
}

void rememberLanguage(Language language)
{
    windowSettings()->setValue(QLatin1String(kLanguageKey), languageName(language));
}
