/*
 * Holds the table that describes the encoder's fields, and the lookups built on it: by field, in
 * display order, in save order, and by list entry. The table is the single source for captions,
 * registers and ranks; the two orders are sorted out of it once, on first use, and kept. The
 * position stands outside the table, so neither order contains it. The remaining functions
 * translate between list entries and what the registers hold, and give the limits of number
 * fields.
 */
#include "register_map.h"

#include <QCoreApplication>

#include <algorithm>
#include <stdexcept>

// Each field's place in display and save order is given here, beside it.
const std::vector<ConfigField> &configFields()
{
    // The rows must follow the Field enum, because configField uses the enum value as the index.
    // The two numbers after the register are the display and save ranks: Address is shown at rank
    // 7 but saved at rank 0. A Number32 row takes two registers, so Cycle at 0x0B is followed by
    // Reciprocating at 0x0D.
    static const std::vector<ConfigField> fields = {
        {Field::Address, QT_TRANSLATE_NOOP("Field", "通讯地址"), FieldKind::Number16, 0x00, 7, 0},
        {Field::Baud, QT_TRANSLATE_NOOP("Field", "通讯波特率"), FieldKind::ListIndex, 0x01, 0, 8},
        {Field::Parity, QT_TRANSLATE_NOOP("Field", "校验位"), FieldKind::ListIndex, 0x02, 6, 9},
        {Field::Protocol, QT_TRANSLATE_NOOP("Field", "通讯协议"), FieldKind::ProtocolCode, 0x03, 1, 10},
        {Field::TurnMode, QT_TRANSLATE_NOOP("Field", "计圈模式"), FieldKind::ListIndex, 0x04, 2, 11},
        {Field::WorkMode, QT_TRANSLATE_NOOP("Field", "工作模式"), FieldKind::ListIndex, 0x05, 3, 12},
        {Field::Direction, QT_TRANSLATE_NOOP("Field", "旋转方向"), FieldKind::ListIndex, 0x06, 4, 13},
        {Field::Resolution, QT_TRANSLATE_NOOP("Field", "每圈分辨率"), FieldKind::Number16, 0x07, 10, 3},
        {Field::Gear, QT_TRANSLATE_NOOP("Field", "齿轮选择"), FieldKind::ListIndex, 0x08, 5, 14, true},
        {Field::CurrentMax, QT_TRANSLATE_NOOP("Field", "电流上限"), FieldKind::Number16, 0x09, 11, 4},
        {Field::CurrentMin, QT_TRANSLATE_NOOP("Field", "电流下限"), FieldKind::Number16, 0x0A, 12, 5},
        {Field::Cycle, QT_TRANSLATE_NOOP("Field", "循环值"), FieldKind::Number32, 0x0B, 8, 1},
        {Field::Reciprocating, QT_TRANSLATE_NOOP("Field", "往复值"), FieldKind::Number32, 0x0D, 9, 2},
        {Field::UpperLimit, QT_TRANSLATE_NOOP("Field", "上限位置"), FieldKind::Number32, 0x0F, 13, 6},
        {Field::LowerLimit, QT_TRANSLATE_NOOP("Field", "下限位置"), FieldKind::Number32, 0x11, 14, 7},
        // The preset box beside "置位" has no label: the caption says what it holds.
        {Field::Preset, QT_TRANSLATE_NOOP("Field", "置位值"), FieldKind::Number32, Reg::Preset, 15, -1},
    };
    return fields;
}

const ConfigField &configField(Field field)
{
    // Position has the enum value 16, equal to kConfigFieldCount, so it must be caught before the
    // range check or it would throw.
    if (field == Field::Position)
        return positionField();
    const int i = static_cast<int>(field);
    // The vector's operator[] does not check its index, so a value cast from outside the enum has
    // to be stopped here.
    if (i < 0 || i >= kConfigFieldCount)
        throw std::invalid_argument("no such field");
    return configFields()[static_cast<std::size_t>(i)];
}

const ConfigField &positionField()
{
    static const ConfigField field = {Field::Position, QT_TRANSLATE_NOOP("Field", "当前位置"), FieldKind::Number32,
                                      Reg::Position,   -1,         -1};
    return field;
}

namespace {
// Gives the fields sorted by the rank member passed in, leaving out those with a negative rank, as
// Preset is from the save order. The ranks within each order are distinct, so it does not matter
// that std::sort is unstable; a new row needs a rank of its own. The pointers stay valid because
// the table is static and const.
std::vector<Field> ordered(int ConfigField::*rank)
{
    std::vector<const ConfigField *> fields;
    for (const ConfigField &f : configFields())
        if (f.*rank >= 0)
            fields.push_back(&f);
    std::sort(fields.begin(), fields.end(),
              [rank](const ConfigField *a, const ConfigField *b) { return a->*rank < b->*rank; });
    std::vector<Field> out;
    for (const ConfigField *f : fields)
        out.push_back(f->field);
    return out;
}
} // namespace

const std::vector<Field> &displayOrder()
{
    static const std::vector<Field> order = ordered(&ConfigField::displayRank);
    return order;
}

const std::vector<Field> &saveOrder()
{
    static const std::vector<Field> order = ordered(&ConfigField::saveRank);
    return order;
}

bool isListKind(FieldKind kind)
{
    return kind == FieldKind::ListIndex || kind == FieldKind::ProtocolCode;
}

int baudOfEntry(int index)
{
    const QStringList entries = listEntries(Field::Baud);
    // Entry 5 gives 115200. No listed speed is 0, so 0 can stand for no entry.
    return index >= 0 && index < entries.size() ? entries[index].toInt() : 0;
}

int entryOfBaud(int baud)
{
    // The match is on the whole decimal text: 9600 finds entry 1, 14400 finds none.
    return static_cast<int>(listEntries(Field::Baud).indexOf(QString::number(baud)));
}

int maxOf(FieldKind kind)
{
    // A list kind gets kMax31 as well, so the answer means something for number fields alone.
    return kind == FieldKind::Number16 ? kMax16 : kMax31;
}

QString rangeText(FieldKind kind)
{
    switch (kind) {
    case FieldKind::Number16:
        return QCoreApplication::translate("Field", "0 到 %1").arg(kMax16);
    case FieldKind::Number32:
        return QCoreApplication::translate("Field", "0 到 %1").arg(kMax31);
    default:
        return QString();
    }
}

QStringList listEntries(Field field)
{
    // For a ListIndex field the place in the list is the value written to the register, so
    // reordering entries changes what a save sends. QT_TRANSLATE_NOOP marks the text but returns
    // it untranslated.
    switch (field) {
    case Field::Baud:
        return {"4800", "9600", "19200", "38400", "57600", "115200"};
    case Field::Protocol:
        return {QT_TRANSLATE_NOOP("Field", "主动"), QT_TRANSLATE_NOOP("Field", "被动"), "MODBUS"};
    case Field::TurnMode:
        return {QT_TRANSLATE_NOOP("Field", "单圈"), QT_TRANSLATE_NOOP("Field", "多圈")};
    case Field::WorkMode:
        return {QT_TRANSLATE_NOOP("Field", "往复"), QT_TRANSLATE_NOOP("Field", "循环"), QT_TRANSLATE_NOOP("Field", "测速")};
    case Field::Direction:
        return {QT_TRANSLATE_NOOP("Field", "顺时针"), QT_TRANSLATE_NOOP("Field", "逆时针")};
    case Field::Gear:
        return {QT_TRANSLATE_NOOP("Field", "6组"), QT_TRANSLATE_NOOP("Field", "7组")};
    case Field::Parity:
        return {QT_TRANSLATE_NOOP("Field", "无校验"), "ODD", "EVEN"};
    default:
        return {};
    }
}

int protocolEntryForCode(int code)
{
    if (code >= 0 && code <= 2)
        return code;
    // Codes 0 and 3 select the same entry, as do 1 and 4, and 2 and 5. The original code is lost
    // here: a register read as 0 is saved back as 3, and one read as 5 as 2.
    if (code >= 3 && code <= 5)
        return code - 3;
    return -1;
}

int protocolCodeForEntry(int entry)
{
    // Any entry above 1 gives 2, so the bounds must be checked first, as encodeConfig does.
    return entry < 2 ? entry + 3 : 2;
}
