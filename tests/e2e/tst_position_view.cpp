// The live position view on the real window, polling the virtual encoder over
// a pseudo-terminal while its position moves.

#include "position_view.h"
#include "window_on_pty.h"

#include <QLabel>

class TestPositionViewE2E : public QObject {
    Q_OBJECT
private slots:
    void followsTheTurningShaft_data();
    void followsTheTurningShaft();
    void wrapOfTheCountKeepsTheCurveWhole();
};

namespace {
// Counts a second between the first and the last position of the trace's
// latest joined stretch; nothing while it spans less than `ms`.
std::optional<double> measuredRate(const PositionTrace &t, qint64 ms)
{
    if (t.size() < 2)
        return std::nullopt;
    std::size_t first = t.size() - 1;
    while (first > 0 && t.at(first).joined)
        --first;
    const PositionTrace::Sample &a = t.at(first), &b = t.at(t.size() - 1);
    if (b.ms - a.ms < ms)
        return std::nullopt;
    return double(b.unwrapped - a.unwrapped) * 1000.0 / double(b.ms - a.ms);
}
} // namespace

void TestPositionViewE2E::followsTheTurningShaft_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("direction");

    QTest::newRow("forwards 1000/s") << 1000 << QStringLiteral("方向 增加");
    QTest::newRow("backwards 400/s") << -400 << QStringLiteral("方向 减少");
}

void TestPositionViewE2E::followsTheTurningShaft()
{
    QFETCH(int, step);
    QFETCH(QString, direction);

    WindowOnPty rig;
    rig.sim.setPosition(1000000);
    rig.sim.setStepPerSecond(step);
    QVERIFY(rig.openConnected());
    const int polledBefore = rig.count(QStringLiteral("position"));
    PositionView *view = openPositionView(rig.w);
    // Three seconds of polls: the window's own, one every 200 ms.
    std::optional<double> rate;
    QTRY_VERIFY_WITH_TIMEOUT((rate = measuredRate(view->trace(), 3000)).has_value(), 30000);
    QVERIFY2(std::abs(*rate - step) < std::abs(step) * 0.2,
             qPrintable(QStringLiteral("%1 counts a second").arg(*rate)));
    QTRY_COMPARE_WITH_TIMEOUT(view->directionLabel->text(), direction, 5000);
    const QString rateText = view->rateLabel->text();
    QVERIFY2(rateText.startsWith(step > 0 ? QStringLiteral("速度 ") : QStringLiteral("速度 -")),
             qPrintable(rateText));
    const double shown = rateText.section(QLatin1Char(' '), 1, 1).toDouble();
    QVERIFY2(std::abs(shown - step) < std::abs(step) * 0.3, qPrintable(rateText));
    // The count shown is the window's own.
    QTRY_COMPARE_WITH_TIMEOUT(view->countLabel->text().section(QLatin1Char(' '), 1),
                              QString::number(view->trace().latest()->count), 5000);

    // The view added no request: every request since is a position poll,
    // and the polls keep the window's pace.
    const QStringList names = rig.requestNames();
    QVERIFY(names.mid(names.size() - 10).count(QStringLiteral("position")) == 10);
    QVERIFY(rig.count(QStringLiteral("position")) - polledBefore >= int(view->trace().size()));
    QVERIFY(rig.messages.isEmpty());
}

void TestPositionViewE2E::wrapOfTheCountKeepsTheCurveWhole()
{
    WindowOnPty rig;
    // Two seconds short of the count's end at 2000 counts a second.
    rig.sim.setPosition(uint32_t(PositionTrace::kCountRange - 4000));
    rig.sim.setStepPerSecond(2000);
    QVERIFY(rig.open());
    PositionView *view = openPositionView(rig.w);
    QVERIFY(rig.waitConnected());
    // Past the wrap and a second on.
    QTRY_VERIFY_WITH_TIMEOUT(view->trace().size() > 0 && view->trace().latest()->count > 2000 &&
                                 view->trace().latest()->count < 1000000,
                             30000);
    const PositionTrace &t = view->trace();
    bool wrapped = false;
    for (std::size_t i = 1; i < t.size(); ++i)
        if (t.at(i).count < t.at(i - 1).count) {
            wrapped = true;
            QVERIFY2(t.at(i).joined, "the wrap broke the curve");
            QVERIFY(t.at(i).unwrapped > t.at(i - 1).unwrapped);
        }
    QVERIFY(wrapped);
    const auto rate = measuredRate(t, 1000);
    QVERIFY(rate);
    QVERIFY2(std::abs(*rate - 2000) < 2000 * 0.2, qPrintable(QString::number(*rate)));
    // Drawn across the edge: one piece ends at the top of the range, the next
    // starts at its bottom.
    const auto pieces = t.pieces(t.at(0).ms - 1, t.latest()->ms);
    QVERIFY(pieces.size() >= 2);
    bool acrossTheEdge = false;
    for (std::size_t i = 1; i < pieces.size(); ++i)
        acrossTheEdge |= pieces[i - 1].back().count == double(PositionTrace::kCountRange) &&
                         pieces[i].front().count == 0.0;
    QVERIFY(acrossTheEdge);
}

QTEST_MAIN(TestPositionViewE2E)
#include "tst_position_view.moc"
