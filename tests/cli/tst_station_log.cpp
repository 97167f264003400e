// The station's report of a unit: the fields a write changes, the line for
// people and the JSON line of the log.

#include "config_keys.h"
#include "encodersim.h"
#include "json_lines_log.h"
#include "log_schema.h"
#include "station_log.h"

#include <QFile>
#include <QJsonDocument>

#include <QTest>
#include <QTimeZone>

namespace {
using Regs = std::vector<uint16_t>;

// Registers 0x00-0x14 of the virtual encoder's start-up configuration.
Regs startRegisters()
{
    // The range below takes indexes 0 to 20, so defaultRegisters has to hold at least 21 values. A
    // write ends at 0x12, so this copy also carries the two registers after it.
    const EncoderSim::Registers all = EncoderSim::defaultRegisters();
    return Regs(all.begin(), all.begin() + 21);
}

// The same configuration in encoder-cli's terms.
// A configuration by encoder-cli's keys.
Configuration byKeys(std::initializer_list<std::pair<const char *, int>> values)
{
    Configuration c;
    // Each key has to be one that cliField knows, because its result is dereferenced at once. If a
    // key is given twice, the later value stays.
    for (const auto &[key, value] : values)
        c[cliField(QLatin1String(key))->field] = value;
    return c;
}

// List fields stand here as codes and the others as plain numbers: direction 0 becomes 顺时针 in the
// JSON line, while resolution 3600 stays 3600. The values have to agree with startRegisters, as
// okUnit puts both into one record.
Configuration startConfiguration()
{
    return byKeys({{"address", 1},
                   {"baud", 5},
                   {"parity", 0},
                   {"protocol", 0},
                   {"turn_mode", 1},
                   {"work_mode", 0},
                   {"direction", 0},
                   {"resolution", 3600},
                   {"gear", 0},
                   {"current_max", 3276},
                   {"current_min", 0},
                   {"cycle", 4096},
                   {"reciprocating", 4096},
                   {"upper_limit", 4096},
                   {"lower_limit", 0}});
}

// Works on its own copy and returns it, so calls can be nested and the start set stays unchanged.
// The index is used as it is: reg must lie inside the vector.
Regs with(Regs r, int reg, uint16_t value)
{
    r[reg] = value;
    return r;
}

// The same for a configuration, by key instead of register number. The type of the first argument
// picks the overload.
Configuration with(Configuration c, const char *key, int value)
{
    c[cliField(QLatin1String(key))->field] = value;
    return c;
}

// The base record that tests copy and then edit. Its before and after differ in direction only, in
// line with changed. The expected lines and JSON texts below are built on these values, so
// altering one here means altering them too.
UnitRecord okUnit()
{
    UnitRecord r;
    r.unit = 12;
    // A fixed offset of 3600 seconds keeps the result independent of the machine's time zone: the
    // JSON line must read 10:30:00.125+01:00 everywhere.
    r.time = QDateTime(QDate(2026, 12, 19), QTime(10, 30, 0, 125), QTimeZone(3600));
    r.port = QStringLiteral("/dev/ttyUSB0");
    r.result = UnitRecord::Result::Ok;
    r.before = startConfiguration();
    r.beforeRegisters = startRegisters();
    r.after = with(startConfiguration(), "direction", 1);
    r.version = 34;
    r.check = QStringLiteral("Pass");
    r.changed = QStringList{"direction"};
    r.ms = 412;
    return r;
}

// A JSON value as its text, for comparing with a message when it differs.
QString dumped(const nlohmann::ordered_json &j)
{
    // Strings keep their quotes in a dump, so the expected texts carry them as well: OK is
    // compared as "OK" with its quotes.
    return QString::fromStdString(j.dump());
}

} // namespace

// Qt Test runs these slots one by one, and a slot with a _data partner once for each row that
// partner adds. No members are shared: the record tests start from a fresh okUnit, so neither rows
// nor slots depend on their order.
class TestStationLog : public QObject {
    Q_OBJECT
private slots:
    void changedFields_data();
    void changedFields();
    void configurationReplyRegisters();
    void unitLine_data();
    void unitLine();
    void unitJsonKeepsItsOrderAndNulls();
    void changedIsAListOfFieldNames();
    void tagsAndTriesInEveryLine();
    void summary_data();
    void summary();
    void logLinesMeetTheirSchema_data();
    void logLinesMeetTheirSchema();
    void median_data();
    void median();
};

// The rows start from the start registers and alter one side or both, then name the fields that
// must be reported. Values read from before to now, so address 7→1 means that the unit held 7 and
// holds 1 afterwards.
void TestStationLog::changedFields_data()
{
    QTest::addColumn<Regs>("before");
    QTest::addColumn<Regs>("now");
    QTest::addColumn<QStringList>("changed");

    const Regs start = startRegisters();
    QTest::newRow("nothing") << start << start << QStringList{};
    // Register 0x01 is set before 0x00, yet address is expected ahead of baud: the list follows
    // the order of the fields, not that of the edits.
    QTest::newRow("line fields show both values") << with(with(start, 0x01, 1), 0x00, 7) << start
                                                  << QStringList{"address 7→1", "baud 9600→115200"};
    QTest::newRow("other fields by name, in key order")
        << with(with(start, 0x07, 1024), 0x06, 1) << start
        << QStringList{"direction", "resolution"};
    // The 32-bit fields span two registers, high half first. cycle is 4096 at the start, so 2048
    // in its low half 0x0C alone makes it 2048.
    QTest::newRow("32-bit low half") << with(start, 0x0C, 2048) << start << QStringList{"cycle"};
    // Here only the high half changes: 1 in 0x11 stands for 65536, against a lower_limit of 0.
    // Comparing the low halves alone would miss it.
    QTest::newRow("32-bit high half")
        << with(start, 0x11, 1) << start << QStringList{"lower_limit"};
    // A new encoder may hold values outside its lists.
    QTest::newRow("baud past its list")
        << with(start, 0x01, 6) << start << QStringList{"baud (register 6)→115200"};
    QTest::newRow("baud past its list now")
        << start << with(start, 0x01, 7) << QStringList{"baud 115200→(register 7)"};
    QTest::newRow("protocol code 6") << with(start, 0x03, 6) << start << QStringList{"protocol"};
    // With 0x8000 in the high half the value is 0x80001000, which no longer fits a signed 32-bit
    // number. It must still count as a plain change.
    QTest::newRow("cycle with its top bit")
        << with(start, 0x0B, 0x8000) << start << QStringList{"cycle"};
    // Codes 9 and 9 have no meaning in the list but are equal, so nothing is reported. In the next
    // row 9 and 8 both lack a meaning too, yet they differ and the field must be named.
    QTest::newRow("past its list before and now, the same")
        << with(start, 0x04, 9) << with(start, 0x04, 9) << QStringList{};
    QTest::newRow("past its list before and now, another")
        << with(start, 0x04, 9) << with(start, 0x04, 8) << QStringList{"turn_mode"};
    // The same meaning in another code is no change of the field.
    QTest::newRow("protocol code 0 for 主动") << with(start, 0x03, 0) << start << QStringList{};
    // A list field takes its index from the low byte: 0x0100 has 0 there, the same direction as
    // the start value, so it is no change.
    QTest::newRow("high byte of a list index")
        << with(start, 0x06, 0x0100) << start << QStringList{};
    // Parity belongs to the line settings, like address and baud, and therefore shows both values
    // instead of its bare name.
    QTest::newRow("now another value")
        << start << with(start, 0x02, 2) << QStringList{"parity 无校验→EVEN"};
    // A write covers 0x00-0x12: the preset registers are no field.
    QTest::newRow("only the 19 written registers now")
        << start << Regs(start.begin(), start.begin() + 19) << QStringList{};
    // With one side empty there is nothing to compare. The list must come back empty, rather than
    // with every field or an access past the end.
    QTest::newRow("registers not read before") << Regs{} << start << QStringList{};
    QTest::newRow("registers not read now") << with(start, 0x07, 1) << Regs{} << QStringList{};
}

void TestStationLog::changedFields()
{
    QFETCH(Regs, before);
    QFETCH(Regs, now);
    QFETCH(QStringList, changed);
    // The leading colons are needed: inside the class the plain name means this test slot, which
    // hides the function under test. The same holds for the other calls written this way.
    QCOMPARE(::changedFields(before, now), changed);
}

void TestStationLog::configurationReplyRegisters()
{
    // The length is given because the first byte is zero, and a QByteArray made from the bare
    // literal would end there. The third byte, 0x2A, is 42: 21 registers of two bytes.
    QByteArray reply("\x00\x03\x2A", 3);
    // Register r gets r as its high byte and 0x10 + r as its low byte, so swapped bytes or a
    // shifted start would show. Register 0 is 0x0010 and register 20 is 0x1424.
    for (int r = 0; r < 21; ++r)
        reply.append(char(r)).append(char(0x10 + r));
    const QByteArray crc("\x12\x34", 2); // not looked at: the transaction checked it
    const Regs regs = ::configurationReplyRegisters(reply + crc);
    QCOMPARE(regs.size(), std::size_t(21));
    QCOMPARE(regs.front(), uint16_t(0x0010));
    QCOMPARE(regs.back(), uint16_t(0x1424));
    // Without the two bytes of the CRC the frame is 45 bytes long instead of 47, and a short reply
    // must give no registers at all, not a part of them.
    QVERIFY(::configurationReplyRegisters(reply).empty());
    // A reply with 0x83 in place of 0x03 as its second byte carries no registers either.
    QVERIFY(::configurationReplyRegisters(QByteArray("\x00\x83\x02\x00\x00", 5)).empty());
}

void TestStationLog::unitLine_data()
{
    // This number picks the case in unitLine that edits the base record, so rows and cases must be
    // kept in step. 0 has no case and leaves the record as okUnit made it.
    QTest::addColumn<int>("edit");
    QTest::addColumn<QString>("line");

    QTest::newRow("OK, one field") << 0 << "#12  OK  Ver0034  Pass  1 field changed: direction";
    QTest::newRow("OK, three fields")
        << 1 << "#12  OK  Ver0034  Pass  3 fields changed: baud 9600→115200, direction, resolution";
    QTest::newRow("OK, nothing changed, preset")
        << 2 << "#12  OK  Ver0034  Pass  no field changed  preset 1000";
    // A missing version keeps its place in the line as Ver----, where version 34 is padded to
    // Ver0034.
    QTest::newRow("OK, version refused")
        << 3 << "#12  OK  Ver----  Pass  1 field changed: direction";
    // The record of this row still holds a version, a check and a changed list, but the line of a
    // failed unit shows only the error.
    QTest::newRow("FAILED") << 4
                            << "#12  FAILED  read-back differs in cycle: wrote 4096, holds 2048";
    QTest::newRow("INTERRUPTED") << 5 << "#12  INTERRUPTED  interrupted before the write";
    QTest::newRow("NOT CONFIGURED") << 6 << "#12  NOT CONFIGURED  answers at 9600 baud";
    QTest::newRow("ALREADY CONFIGURED")
        << 7 << "#12  ALREADY CONFIGURED  Ver0034  Pass  holds the configuration; not written again";
    // What it holds is not known: no list of fields is made up.
    QTest::newRow("FAILED, changes not known") << 8 << "#12  FAILED  no answer to the read-back";
}

void TestStationLog::unitLine()
{
    QFETCH(int, edit);
    QFETCH(QString, line);
    UnitRecord r = okUnit();
    switch (edit) {
    case 1:
        r.changed = QStringList{"baud 9600→115200", "direction", "resolution"};
        break;
    case 2:
        // An empty list says that nothing changed and prints as such. It differs from the reset in
        // case 8, which says that the changes are not known.
        r.changed = QStringList();
        r.preset = 1000;
        break;
    case 3:
        r.version.reset();
        break;
    case 4:
        r.result = UnitRecord::Result::Failed;
        r.error =
            Phrase::plain(QStringLiteral("read-back differs in cycle: wrote 4096, holds 2048"));
        break;
    case 5:
        r.result = UnitRecord::Result::Interrupted;
        r.error = Phrase::plain(QStringLiteral("interrupted before the write"));
        break;
    case 6:
        r.result = UnitRecord::Result::NotConfigured;
        r.error = Phrase::plain(QStringLiteral("answers at 9600 baud"));
        break;
    case 7:
        r.result = UnitRecord::Result::AlreadyConfigured;
        r.changed = QStringList();
        break;
    case 8:
        r.result = UnitRecord::Result::Failed;
        r.changed.reset();
        r.error = Phrase::plain(QStringLiteral("no answer to the read-back"));
        break;
    }
    // Compared as a whole, so the double spaces between the parts and the choice between field and
    // fields count too.
    QCOMPARE(::unitLine(r), line);
}

void TestStationLog::unitJsonKeepsItsOrderAndNulls()
{
    UnitRecord r = okUnit();
    const nlohmann::ordered_json ok = unitJson(r);
    std::vector<std::string> keys;
    for (const auto &item : ok.items())
        keys.push_back(item.key());
    // All 16 keys are expected although preset and error have no value in this record: what is
    // absent is written as null, not left out, so a reader of the log can rely on the same keys in
    // the same order.
    const std::vector<std::string> expected = {
        "schema", "time",    "unit",   "tries", "port",    "tags",   "result", "before",
        "before_registers", "after", "version", "check", "changed", "preset", "ms", "error"};
    QCOMPARE(keys, expected);
    QCOMPARE(dumped(ok["schema"]), QStringLiteral("2"));
    QCOMPARE(dumped(ok["tries"]), QStringLiteral("1"));
    QCOMPARE(dumped(ok["tags"]), QStringLiteral("{}"));
    QCOMPARE(dumped(ok["time"]), QStringLiteral("\"2026-12-19T10:30:00.125+01:00\""));
    QCOMPARE(dumped(ok["unit"]), QStringLiteral("12"));
    QCOMPARE(dumped(ok["result"]), QStringLiteral("\"OK\""));
    // Direction is logged by its text and not its code: before holds 0 and after holds 1.
    QCOMPARE(dumped(ok["before"]["direction"]), QStringLiteral("\"顺时针\""));
    QCOMPARE(dumped(ok["after"]["direction"]), QStringLiteral("\"逆时针\""));
    QCOMPARE(dumped(ok["after"]["resolution"]), QStringLiteral("3600"));
    QCOMPARE(ok["before_registers"].size(), std::size_t(21));
    QCOMPARE(dumped(ok["before_registers"][7]), QStringLiteral("3600"));
    QCOMPARE(dumped(ok["changed"]), QStringLiteral("[\"direction\"]"));
    QVERIFY(ok["preset"].is_null());
    QVERIFY(ok["error"].is_null());
    QCOMPARE(dumped(ok["ms"]), QStringLiteral("412"));

    // A unit that held values outside its lists and then failed.
    r.result = UnitRecord::Result::Failed;
    // Only the decoded configuration is dropped. beforeRegisters and changed are left alone, and
    // the checks below want both still written for a failed unit.
    r.before.reset();
    r.after.reset();
    r.version.reset();
    r.error = Phrase::plain(QStringLiteral("no answer"));
    const nlohmann::ordered_json failed = unitJson(r);
    QCOMPARE(dumped(failed["result"]), QStringLiteral("\"FAILED\""));
    QVERIFY(failed["before"].is_null() && failed["after"].is_null());
    QVERIFY(failed["version"].is_null());
    // The raw registers stay.
    QCOMPARE(dumped(failed["before_registers"][7]), QStringLiteral("3600"));
    QCOMPARE(dumped(failed["error"]), QStringLiteral("\"no answer\""));
    // One line: nothing in it may end the line early.
    QVERIFY(failed.dump().find('\n') == std::string::npos);
    // Not known what it holds now: null, not an empty list.
    QCOMPARE(dumped(failed["changed"]), QStringLiteral("[\"direction\"]"));
    r.changed.reset();
    QVERIFY(unitJson(r)["changed"].is_null());
    r.changed = QStringList();
    QCOMPARE(dumped(unitJson(r)["changed"]), QStringLiteral("[]"));
    r.result = UnitRecord::Result::AlreadyConfigured;
    QCOMPARE(dumped(unitJson(r)["result"]), QStringLiteral("\"ALREADY CONFIGURED\""));
    // One left plugged in over a restart takes no number.
    r.unit = 0;
    QVERIFY(unitJson(r)["unit"].is_null());
}

void TestStationLog::changedIsAListOfFieldNames()
{
    UnitRecord r = okUnit();
    // For people the fields that decide where it answers show both values;
    // the log names the fields, their values stand in before and after.
    r.changed = QStringList{"address 7→1", "baud (register 6)→115200", "direction", "cycle"};
    // Only the name at the front of an entry goes into the log: address 7→1 becomes address, and
    // baud (register 6)→115200 becomes baud.
    QCOMPARE(dumped(unitJson(r)["changed"]),
             QStringLiteral("[\"address\",\"baud\",\"direction\",\"cycle\"]"));
    QCOMPARE(::unitLine(r), QStringLiteral("#12  OK  Ver0034  Pass  4 fields changed: address "
                                           "7→1, baud (register 6)→115200, direction, cycle"));
}

void TestStationLog::tagsAndTriesInEveryLine()
{
    UnitRecord r = okUnit();
    // operator is given before batch and expected in that order, so the tags are not sorted by
    // name on the way to the log.
    r.tags = {{"operator", "李"}, {"batch", "B-7"}};
    r.tries = 3;
    const nlohmann::ordered_json j = unitJson(r);
    QCOMPARE(dumped(j["tags"]), QStringLiteral("{\"operator\":\"李\",\"batch\":\"B-7\"}"));
    QCOMPARE(dumped(j["tries"]), QStringLiteral("3"));
    // The try number appears in the line for people only after a first try: okUnit has tries 1,
    // and its line has no such part. The tags are left to the JSON line.
    QCOMPARE(::unitLine(r), QStringLiteral("#12  OK  try 3  Ver0034  Pass  1 field changed: "
                                           "direction"));
}

void TestStationLog::summary_data()
{
    QTest::addColumn<QList<int>>("results"); // UnitRecord::Result, one a unit; -1: not logged
    QTest::addColumn<QString>("line");
    QTest::addColumn<QByteArray>("json");
    using Result = UnitRecord::Result;
    // With no unit there is no time to report: the JSON has null as its median, and the line ends
    // without the part about ms per unit.
    QTest::newRow("none") << QList<int>{} << "0 units: 0 OK, 0 failed"
                          << QByteArray("{\"units\":0,\"ok\":0,\"failed\":0,\"not_configured\":0,"
                                        "\"already_configured\":0,\"not_logged\":0,"
                                        "\"median_ms\":null}");
    // An interrupted unit has no count of its own and goes to the failed ones, which makes 2
    // failed out of one Failed and one Interrupted.
    QTest::newRow("each apart")
        << QList<int>{int(Result::Ok), int(Result::Failed), int(Result::NotConfigured),
                      int(Result::AlreadyConfigured), int(Result::Interrupted), int(Result::Ok)}
        << "6 units: 2 OK, 2 failed, 1 not configured, 1 already configured; 200 ms per unit "
           "(median)"
        << QByteArray("{\"units\":6,\"ok\":2,\"failed\":2,\"not_configured\":1,"
                      "\"already_configured\":1,\"not_logged\":0,\"median_ms\":200}");
    // -2: the unit before, tried again and OK now.
    QTest::newRow("failed, then OK on its second try")
        << QList<int>{int(Result::Ok), int(Result::Failed), -2}
        << "2 units: 2 OK, 0 failed; 200 ms per unit (median)"
        << QByteArray("{\"units\":2,\"ok\":2,\"failed\":0,\"not_configured\":0,"
                      "\"already_configured\":0,\"not_logged\":0,\"median_ms\":200}");
    // A unit whose log line was not written still counts as a unit and as OK; it is counted under
    // not_logged in addition.
    QTest::newRow("not logged") << QList<int>{int(Result::Ok), -1}
                                << "2 units: 2 OK, 0 failed, 1 not logged; 200 ms per unit (median)"
                                << QByteArray("{\"units\":2,\"ok\":2,\"failed\":0,"
                                              "\"not_configured\":0,\"already_configured\":0,"
                                              "\"not_logged\":1,\"median_ms\":200}");
}

void TestStationLog::summary()
{
    QFETCH(QList<int>, results);
    QFETCH(QString, line);
    QFETCH(QByteArray, json);
    StationTally t;
    for (int result : results) {
        UnitRecord r = okUnit();
        // The negative markers both stand for an OK record. They differ in what is passed on: -1
        // clears the logged argument of add, and -2 sets tries to 2.
        r.result = result < 0 ? UnitRecord::Result::Ok : UnitRecord::Result(result);
        // All these records have unit number 12, so tries is what tells a repeat from a new unit.
        // For Ok, Failed, -2 the third record replaces the failure of the second: 2 units, 2 OK, 0
        // failed.
        r.tries = result == -2 ? 2 : 1;
        r.ms = 200; // the time a unit not configured took is not counted in the median
        if (r.result == UnitRecord::Result::NotConfigured || r.result == UnitRecord::Result::AlreadyConfigured)
            r.ms = 9000;
        t.add(r, result != -1);
    }
    QCOMPARE(summaryLine(t), line);
    QCOMPARE(QByteArray::fromStdString(summaryJson(t).dump()), json);
    // The expected answer is read off the line: no failure, and nothing not configured or not
    // logged. The space before the 0 keeps a count such as 10 failed from matching. An empty tally
    // counts as all OK.
    QCOMPARE(t.allOk(), line.contains(" 0 failed") && !line.contains("not "));
}

void TestStationLog::median_data()
{
    QTest::addColumn<QList<qint64>>("ms");
    QTest::addColumn<qint64>("median");
    // An empty list gives 0 and must not be indexed.
    QTest::newRow("none") << QList<qint64>{} << qint64(0);
    QTest::newRow("one") << QList<qint64>{412} << qint64(412);
    // Sorted, these are 100, 300 and 900, so the middle one is 300; taking the middle of the
    // unsorted list would give 100.
    QTest::newRow("odd, unsorted") << QList<qint64>{900, 100, 300} << qint64(300);
    // With an even count the two middle values are averaged: 200 and 300 give 250.
    QTest::newRow("even") << QList<qint64>{100, 400, 200, 300} << qint64(250);
}

void TestStationLog::median()
{
    QFETCH(QList<qint64>, ms);
    QFETCH(qint64, median);
    QCOMPARE(medianMs(std::vector<qint64>(ms.begin(), ms.end())), median);
}

void TestStationLog::logLinesMeetTheirSchema_data()
{
    QTest::addColumn<int>("edit");
    // Text that must occur somewhere in the problems found, not the whole message; for prose in
    // changed the path alone is enough.
    QTest::addColumn<QString>("problem"); // empty: none
    QTest::newRow("OK") << 0 << "";
    QTest::newRow("FAILED, nothing known") << 1 << "";
    QTest::newRow("ALREADY CONFIGURED, no number") << 2 << "";
    QTest::newRow("tags") << 3 << "";
    QTest::newRow("cut off") << 4 << "";
    // The checker finds what breaks the schema.
    QTest::newRow("a member too many") << 5 << "$.extra: not a member the schema names";
    QTest::newRow("a result of its own") << 6 << "$.result: DONE is none of its values";
    QTest::newRow("prose in changed") << 7 << "$.changed";
    QTest::newRow("no schema") << 8 << "$: schema is missing";
}

void TestStationLog::logLinesMeetTheirSchema()
{
    QFETCH(int, edit);
    QFETCH(QString, problem);
    // STATION_LOG_SCHEMA has to be defined by the build as a string literal with the path of the
    // schema file, since QStringLiteral accepts nothing else.
    QFile f(QStringLiteral(STATION_LOG_SCHEMA));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const LogSchema schema(QJsonDocument::fromJson(f.readAll()).object());
    UnitRecord r = okUnit();
    // Clears the optional parts so that null is tried in many members at once; the schema has to
    // allow it there.
    if (edit == 1) {
        r.result = UnitRecord::Result::Failed;
        r.before.reset();
        r.after.reset();
        r.beforeRegisters.clear();
        r.version.reset();
        r.check.reset();
        r.changed.reset();
        r.ms.reset();
        r.error = Phrase::plain(QStringLiteral("no answer"));
    } else if (edit == 2) {
        r.result = UnitRecord::Result::AlreadyConfigured;
        r.unit = 0;
    } else if (edit == 3) {
        r.tags = {{"operator", "李"}, {"work_order", "WO-1"}};
        r.tries = 2;
    }
    // Edits 1 to 3 alter the record before this call and must still meet the schema. Edits 4 to 8
    // work on the finished JSON, as 5 to 8 need lines that break the schema.
    nlohmann::ordered_json line = unitJson(r);
    // A line that broke off inside a key is completed by endCutOffLine. The result must parse, or
    // parse throws, and it must also pass the schema like an ordinary line.
    if (edit == 4)
        line = nlohmann::ordered_json::parse(endCutOffLine("{\"schema\":2,\"ti"));
    else if (edit == 5)
        line["extra"] = 1;
    else if (edit == 6)
        line["result"] = "DONE";
    else if (edit == 7)
        line["changed"] = nlohmann::ordered_json::array({"baud 9600→115200"});
    else if (edit == 8)
        line.erase("schema");
    // The checker takes a QJsonObject while unitJson returns the nlohmann type, so the line goes
    // through its text, much as a reader of the log would get it.
    const QJsonDocument d = QJsonDocument::fromJson(QByteArray::fromStdString(line.dump()));
    const QStringList problems = schema.problems(d.object());
    if (problem.isEmpty())
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
    else
        QVERIFY2(problems.join('\n').contains(problem), qPrintable(problems.join('\n')));
}

// Runs with a QCoreApplication and so needs no display. The moc output is included below because
// the class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestStationLog)
#include "tst_station_log.moc"
