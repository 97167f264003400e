// The 50 ms silence on the window's real Timer1: pieces of a reply that come
// closer together than that make one run, pieces further apart make two.
// Each piece is put on the line by a precise timer of its own, and Qt hands
// out due timers in the order they fall due, so the outcome does not depend
// on how busy the machine is: a piece due before Timer1 is always taken
// first, however late the event loop gets to both.

#include "form1_rig.h"

#include <QtTest>

using rig::Window;

class TestForm1Silence : public QObject {
    Q_OBJECT
private slots:
    void receiveRestartsTimer1_data();
    void receiveRestartsTimer1();
};

void TestForm1Silence::receiveRestartsTimer1_data()
{
    QTest::addColumn<QList<int>>("at"); // ms after the first piece
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::addColumn<int>("runs");
    QTest::addColumn<QStringList>("shown"); // Text10, change by change

    const QByteArray p = replies::position(256);
    // Without the restart, the count started by the first piece would end
    // the run at 50 ms, before the third piece.
    QTest::newRow("three pieces 35 ms apart, one reply")
        << QList<int>{0, 35, 70} << QList<QByteArray>{p.left(3), p.mid(3, 3), p.mid(6)} << 1
        << QStringList{"256"};
    QTest::newRow("two replies 120 ms apart")
        << QList<int>{0, 120} << QList<QByteArray>{replies::position(111), replies::position(222)}
        << 2 << QStringList{"111", "222"};
}

void TestForm1Silence::receiveRestartsTimer1()
{
    QFETCH(QList<int>, at);
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(int, runs);
    QFETCH(QStringList, shown);

    Window r;
    r.connectWith();
    r.m().LoadOnConnect = 0; // position replies only show the position
    QStringList texts;
    connect(r.w.Text10, &QLineEdit::textChanged, this, [&texts](const QString &t) { texts << t; });
    int ticks = 0;
    connect(r.w.Timer1, &QTimer::timeout, this, [&ticks] { ++ticks; });

    int fed = 0;
    std::vector<std::unique_ptr<QTimer>> feeders;
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        auto timer = std::make_unique<QTimer>();
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        connect(timer.get(), &QTimer::timeout, this, [&r, &fed, piece = pieces[i]] {
            r.comm->receive(piece);
            ++fed;
        });
        timer->start(at[i]);
        feeders.push_back(std::move(timer));
    }
    r.comm->receive(pieces.first());
    ++fed;

    QTRY_VERIFY_WITH_TIMEOUT(fed == pieces.size() && !r.w.Timer1->isActive(), 10000);
    QCOMPARE(ticks, runs);
    QCOMPARE(texts, shown);
    QCOMPARE(r.m().RxCount, int16_t(0));
}

QTEST_MAIN(TestForm1Silence)
#include "tst_form1_silence.moc"
