#pragma once

#include <QString>

// Where this platform keeps Qt's translations (qtbase_zh_CN.qm).
QString qtTranslationDir();
