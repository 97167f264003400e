#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QCoreApplication;

// The language encoder-cli speaks: Chinese where the locale's messages ask for
// it (LC_ALL, else LC_MESSAGES, else LANG, the first one set and not empty, as
// the C library reads them), English otherwise. `variable` reads the
// environment. Returns "zh_CN" or "en".
QString cliLanguage(const std::function<QByteArray(const char *)> &variable);

// Installs the program's Chinese texts and Qt's own when `language` is
// Chinese; English is the texts as written.
void loadCliTranslations(QCoreApplication &app, const QString &language);
