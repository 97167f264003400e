#pragma once

#include "mainwindow.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenuBar>
#include <QTest>

// Chooses an entry of the window's 语言 menu ("englishAction",
// "chineseAction") as a person does, and lets the change reach the windows.
inline void chooseFromMenu(MainWindow &window, const char *action)
{
    QAction *a = window.menuBar()->findChild<QAction *>(QLatin1String(action));
    QVERIFY2(a, action);
    a->trigger();
    // The change reaches the windows as a posted event.
    QCoreApplication::processEvents();
}
