// Each save, preset and imported file saved from the window leaves its line
// in the record of changes: what the encoder held before, what was written,
// and how the encoder answered. A record that cannot be written is said, and
// the write goes out all the same. On the in-memory line, handlers driven
// directly.

#include "form1_rig.h"

#include "change_log.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using rig::Window;

namespace {
using Frames = QList<QByteArray>;

struct Recorded {
    QTemporaryDir dir;
    Window r;
    Recorded()
    {
        r.w.setChangeLog(ChangeLog(dir.path()));
        rig::EncoderConfig c;
        c.resolution = 3600;
        r.connectWith(c);
        r.w.Timer2->stop();
    }
    std::vector<nlohmann::json> lines() const { return ChangeLog(dir.path()).readAll(); }
    // Clicks "保存配置" with the resolution changed, and sends the write.
    QByteArray save()
    {
        r.w.Text4->setText(QStringLiteral("2048"));
        r.w.Command3_Click();
        const Frames sent = r.tick();
        return sent.isEmpty() ? QByteArray() : sent.front();
    }
};
} // namespace

class TestForm1Record : public QObject {
    Q_OBJECT
private slots:
    void saveEndsAsTheEncoderAnswered_data();
    void saveEndsAsTheEncoderAnswered();
    void presetIsRecorded();
    void importedFileSavedIsRecorded();
    void closedBeforeAnAnswerIsRecorded();
    void recordThatCannotBeWrittenIsSaid();
};

void TestForm1Record::saveEndsAsTheEncoderAnswered_data()
{
    QTest::addColumn<QByteArray>("answer"); // empty: none
    QTest::addColumn<QString>("result");
    QTest::addColumn<int>("exception");

    QTest::newRow("acknowledged") << replies::writeAck(0, 19) << QStringLiteral("ACKNOWLEDGED")
                                  << -1;
    QTest::newRow("refused") << replies::exception(0x90, 0x04) << QStringLiteral("REFUSED") << 4;
    QTest::newRow("unanswered") << QByteArray() << QStringLiteral("UNANSWERED") << -1;
}

void TestForm1Record::saveEndsAsTheEncoderAnswered()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, result);
    QFETCH(int, exception);

    Recorded t;
    const QByteArray frame = t.save();
    QCOMPARE(frame.size(), 47);
    QVERIFY(t.lines().empty()); // not before the encoder has answered
    if (answer.isEmpty()) {
        for (int i = 0; i < 2 * Session::kAnswerWaitTicks && t.lines().empty(); ++i)
            t.r.tick();
    } else {
        t.r.feed(answer);
    }
    const auto lines = t.lines();
    QCOMPARE(lines.size(), std::size_t(1));
    const nlohmann::json &o = lines.front();
    QCOMPARE(QString::fromStdString(o["program"]), QStringLiteral("encoder-config"));
    QCOMPARE(QString::fromStdString(o["action"]), QStringLiteral("save"));
    QCOMPARE(QString::fromStdString(o["port"]), QStringLiteral("COM3"));
    QCOMPARE(QString::fromStdString(o["result"]), result);
    QCOMPARE(o["exception"].is_null(), exception < 0);
    if (exception >= 0)
        QCOMPARE(o["exception"].get<int>(), exception);
    // Before as last read, after as written: the keys of encoder-cli's JSON.
    QCOMPARE(o["before"]["resolution"].get<int>(), 3600);
    QCOMPARE(o["after"]["resolution"].get<int>(), 2048);
    QCOMPARE(o["after"]["baud"].get<std::string>(), "115200");
    QVERIFY(o["read_back"].is_null());
    QCOMPARE(o["change"].get<int>(), 1);
    QVERIFY(t.r.texts.isEmpty());
    // Each write once.
    for (int i = 0; i < 3 * Session::kAnswerWaitTicks; ++i)
        t.r.tick();
    QCOMPARE(t.lines().size(), std::size_t(1));
}

void TestForm1Record::presetIsRecorded()
{
    Recorded t;
    t.r.w.Text9->setText(QStringLiteral("1000"));
    t.r.w.Command4_Click();
    QCOMPARE(t.r.tick().front().left(7), rig::hex("00100013000204"));
    t.r.feed(replies::writeAck(0x13, 2));
    const auto lines = t.lines();
    QCOMPARE(lines.size(), std::size_t(1));
    QCOMPARE(QString::fromStdString(lines[0]["action"]), QStringLiteral("preset"));
    QCOMPARE(QString::fromStdString(lines[0]["result"]), QStringLiteral("ACKNOWLEDGED"));
    QCOMPARE(lines[0]["preset"].get<int>(), 1000);
    QVERIFY(lines[0]["after"].is_null());
}

void TestForm1Record::importedFileSavedIsRecorded()
{
    Recorded t;
    // A file exported from the window, its resolution changed.
    const QString path = t.dir.filePath(QStringLiteral("encoder.json"));
    QVERIFY(t.r.w.exportConfiguration(path, *t.r.w.checkedConfiguration()));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QByteArray text = f.readAll();
    f.close();
    QVERIFY(text.contains("\"resolution\": 3600"));
    text.replace("\"resolution\": 3600", "\"resolution\": 1024");
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
    f.close();
    QVERIFY(t.r.w.importConfiguration(path));
    t.r.w.Command3_Click();
    t.r.tick();
    t.r.feed(replies::writeAck(0, 19));
    // The next save is a save again.
    t.save();
    t.r.feed(replies::writeAck(0, 19));
    const auto lines = t.lines();
    QCOMPARE(lines.size(), std::size_t(2));
    QCOMPARE(QString::fromStdString(lines[0]["action"]), QStringLiteral("import"));
    QCOMPARE(lines[0]["after"]["resolution"].get<int>(), 1024);
    QCOMPARE(QString::fromStdString(lines[1]["action"]), QStringLiteral("save"));
}

void TestForm1Record::closedBeforeAnAnswerIsRecorded()
{
    Recorded t;
    t.save();
    t.r.w.Command1_Click();
    const auto lines = t.lines();
    QCOMPARE(lines.size(), std::size_t(1));
    QCOMPARE(QString::fromStdString(lines[0]["result"]), QStringLiteral("FAILED"));
    QVERIFY(QString::fromStdString(lines[0]["error"]).contains(QStringLiteral("closed")));
}

void TestForm1Record::recordThatCannotBeWrittenIsSaid()
{
    Recorded t;
    const QString file = t.dir.filePath(QStringLiteral("a-file"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    t.r.w.setChangeLog(ChangeLog(file + QStringLiteral("/encoder-config")));
    // The write goes out and is acknowledged, and only the record fails.
    QCOMPARE(t.save().size(), 47);
    t.r.feed(replies::writeAck(0, 19));
    QCOMPARE(t.r.w.Label18->text(), QStringLiteral("保存配置参数成功"));
    QCOMPARE(t.r.texts, QStringList{QStringLiteral("本次写入未能记入通讯记录")});
    QCOMPARE(t.r.informative,
             QStringList{QStringLiteral("cannot make the folder %1/encoder-config for the record "
                                        "of changes")
                             .arg(file)});
}

QTEST_MAIN(TestForm1Record)
#include "tst_form1_record.moc"
