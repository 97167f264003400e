// The record of changes from the real window on a pseudo-terminal against the
// virtual encoder: a save and a preset acknowledged, a save refused, each one
// line with what the encoder held before and what was written.

#include "change_log.h"
#include "window_on_pty.h"

#include <QTemporaryDir>

// Each test gives the window a change log in a temporary directory of its own, connects to the
// virtual encoder, fills in a field and clicks, then waits for the number of lines in the log to
// grow. That line is the sign that the exchange has ended; the entry and the encoder's registers
// are compared after it. The save tests use the same new value, 2048 over 3600, once accepted and
// once refused.
class TestChangeRecordE2E : public QObject {
    Q_OBJECT
private slots:
    void savesAndPresetsAreRecorded();
    void refusedSaveIsRecorded();
};

namespace {
std::vector<nlohmann::json> linesIn(const QTemporaryDir &dir)
{
    // The directory is read afresh on every call, so a wait that polls this sees lines added since
    // the last look.
    return ChangeLog(dir.path()).readAll();
}
} // namespace

void TestChangeRecordE2E::savesAndPresetsAreRecorded()
{
    QTemporaryDir dir;
    WindowOnPty rig;
    rig.w.setChangeLog(ChangeLog(dir.path()));
    // The position has to stand still, or it would have moved on from 777 before the last
    // comparison with the preset.
    rig.sim.setStepPerSecond(0);
    QVERIFY(rig.openConnected());
    rig.w.Text4->setText(QStringLiteral("2048"));
    rig.w.Command3->click();
    QTRY_VERIFY_WITH_TIMEOUT(linesIn(dir).size() == 1, 20000);
    QCOMPARE(int(rig.sim.reg(0x07)), 2048);
    rig.w.Text9->setText(QStringLiteral("777"));
    rig.w.Command4->click();
    QTRY_VERIFY_WITH_TIMEOUT(linesIn(dir).size() == 2, 20000);

    const auto lines = linesIn(dir);
    QCOMPARE(QString::fromStdString(lines[0]["action"]), QStringLiteral("save"));
    QCOMPARE(QString::fromStdString(lines[0]["result"]), QStringLiteral("ACKNOWLEDGED"));
    QCOMPARE(QString::fromStdString(lines[0]["port"]), rig.sim.slavePath());
    QCOMPARE(lines[0]["before"]["resolution"].get<int>(), 3600);
    QCOMPARE(lines[0]["after"]["resolution"].get<int>(), 2048);
    QCOMPARE(QString::fromStdString(lines[1]["action"]), QStringLiteral("preset"));
    QCOMPARE(QString::fromStdString(lines[1]["result"]), QStringLiteral("ACKNOWLEDGED"));
    QCOMPARE(lines[1]["preset"].get<int>(), 777);
    QCOMPARE(rig.sim.position(), uint32_t(777));
    QVERIFY(rig.messages.isEmpty());
}

void TestChangeRecordE2E::refusedSaveIsRecorded()
{
    QTemporaryDir dir;
    WindowOnPty rig;
    rig.w.setChangeLog(ChangeLog(dir.path()));
    SimFaults f;
    f.refuseConfigWrite = true;
    // The fault goes in with the connection: it concerns configuration writes, so loading the
    // configuration still works and the save is what fails.
    QVERIFY(rig.openConnected(f));
    rig.w.Text4->setText(QStringLiteral("2048"));
    rig.w.Command3->click();
    QTRY_VERIFY_WITH_TIMEOUT(linesIn(dir).size() == 1, 20000);
    const auto lines = linesIn(dir);
    QCOMPARE(QString::fromStdString(lines[0]["result"]), QStringLiteral("REFUSED"));
    QCOMPARE(lines[0]["exception"].get<int>(), 4);
    // The register still holds 3600, so the refused 2048 was not stored.
    QCOMPARE(int(rig.sim.reg(0x07)), 3600);
}

QTEST_MAIN(TestChangeRecordE2E)
#include "tst_change_record.moc"
