#pragma once

// What every way of closing the port leaves, as the button's close does.

#include "form1.h"
#include "poll_state.h"
#include "selector.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

inline void verifyClosedWindow(Form1 &w)
{
    QVERIFY(!w.MSComm1->portOpen());
    QCOMPARE(w.Command1->text(), QStringLiteral("打开串口"));
    QVERIFY(w.Combo1->isEnabled());
    QVERIFY(!w.Timer2->isActive());
    QVERIFY(!w.Timer3->isActive());
    for (QPushButton *b : {w.Command2, w.Command3, w.Command4, w.Command5})
        QVERIFY(!b->isEnabled());
    QCOMPARE(w.Label18->text(), QStringLiteral("串口关闭"));
    QCOMPARE(w.module().PollState, uint8_t(StateIdle));
}
