#pragma once

class QCoreApplication;

// Loads Qt's own Chinese texts (message-box buttons, the standard dialogs,
// context menus) into the application, so the window speaks one language.
// False when the translation is not installed; Qt's texts then stay English.
bool loadQtTranslation(QCoreApplication &app);
