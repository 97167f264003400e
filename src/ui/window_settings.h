#pragma once

#include <QSettings>

#include <memory>

// What the window remembers between runs (the language, the last folder of a
// configuration file), in an INI file of the user's (on Windows under
// %APPDATA%, not in the registry); tests move it with QSettings::setPath.
inline std::unique_ptr<QSettings> windowSettings()
{
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                       QStringLiteral("encoder-config"),
                                       QStringLiteral("encoder-config"));
}
