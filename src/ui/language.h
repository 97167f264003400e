#pragma once

#include <QString>

#include <optional>

class QCoreApplication;

// The window's language: Chinese, the texts as the program writes them, or
// English from its translation. Qt's own texts (buttons of boxes, standard
// dialogs) follow: Chinese from Qt's translation, English as Qt writes them.
enum class Language { Chinese, English };

// "zh" or "en" (as --lang takes them); nothing for anything else.
std::optional<Language> languageNamed(const QString &name);
QString languageName(Language language);

// Installs the translations of `language` into the application, replacing
// those of the one before; every window gets QEvent::LanguageChange. False
// when a translation it needs is not there (the texts then stay Chinese, or
// Qt's English).
bool setLanguage(QCoreApplication &app, Language language);
Language currentLanguage();

// The language chosen last (QSettings), Chinese when none was.
Language rememberedLanguage();
void rememberLanguage(Language language);
