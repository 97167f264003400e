#pragma once

#include <QString>
#include <QStringList>

#include <cstddef>
#include <vector>

#include <cstdint>

// The encoder's holding registers as the tool uses them, and how many of
// them each request reads or writes.
namespace Reg {
constexpr int ConfigFirst = 0x00;
constexpr int ConfigReadCount = 21;  // 0x00-0x14
constexpr int ConfigWriteCount = 19; // 0x00-0x12
constexpr int Preset = 0x13;         // 0x13-0x14, 32-bit
constexpr int PresetCount = 2;
constexpr int Position = 0x15; // 0x15-0x16, 32-bit
constexpr int PositionCount = 2;
constexpr int Check = 0x17; // 0x17-0x19
constexpr int CheckCount = 3;
constexpr int Unused = 0x1A;
constexpr int Version = 0x1B;
constexpr int VersionCount = 1;
constexpr int Last = 0x1B;
} // namespace Reg

// The encoder takes a request to address 0 as its own, whatever address it
// has, and answers it under that address. The window talks to it there.
constexpr uint8_t kAnyAddress = 0;

// Data bytes of the two writes: the configuration (0x00-0x12) and the preset
// (0x13-0x14).
constexpr std::size_t kConfigWriteBytes = 2 * Reg::ConfigWriteCount;
constexpr std::size_t kPresetBytes = 2 * Reg::PresetCount;

enum class FieldKind {
    Number16,     // one register, 0..65535
    Number32,     // two registers, high one first, 0..2147483647
    ListIndex,    // low byte: index of the selected list entry
    ProtocolCode, // list index with a code mapping of its own
};

// The encoder's fields, in register order: the configuration (0x00-0x14),
// then the position, which is only ever read.
enum class Field {
    Address,       // 0x00
    Baud,          // 0x01
    Parity,        // 0x02
    Protocol,      // 0x03
    TurnMode,      // 0x04
    WorkMode,      // 0x05
    Direction,     // 0x06
    Resolution,    // 0x07
    Gear,          // 0x08, never shown
    CurrentMax,    // 0x09
    CurrentMin,    // 0x0A
    Cycle,         // 0x0B-0x0C
    Reciprocating, // 0x0D-0x0E
    UpperLimit,    // 0x0F-0x10
    LowerLimit,    // 0x11-0x12
    Preset,        // 0x13-0x14, written by the preset alone
    Position,      // 0x15-0x16
};
// The fields of the configuration read, Address to Preset.
constexpr int kConfigFieldCount = static_cast<int>(Field::Preset) + 1;

// One field of the register map.
struct ConfigField {
    Field field;
    const char *caption; // as the operator reads it, UTF-8
    FieldKind kind;
    int reg;             // first register
    int displayRank;     // its place when a configuration reply is shown; -1: not shown so
    int saveRank;        // its place when the configuration is saved; -1: not saved
    bool hidden = false; // never shown: only a configuration reply sets it
};

// Registers a field of this kind takes.
constexpr int registerCount(FieldKind kind)
{
    return kind == FieldKind::Number32 ? 2 : 1;
}

// Position of a register's high byte in a read reply and in a write request
// that start at register 0.
constexpr int replyPosition(int reg)
{
    return 3 + 2 * reg;
}
constexpr int writePosition(int reg)
{
    return 7 + 2 * reg;
}

// Every configuration field, in register order (0x00-0x14): configFields()[i]
// is Field(i).
const std::vector<ConfigField> &configFields();
// Any field, the position included.
const ConfigField &configField(Field field);
// The current position (0x15-0x16), shown by the window and never written.
const ConfigField &positionField();

// The configuration fields in the order a reply shows them, and in the order
// a save checks and encodes them.
const std::vector<Field> &displayOrder();
const std::vector<Field> &saveOrder();

// The fixed entries of a list field; empty for a number field.
QStringList listEntries(Field field);
// Whether the field is chosen from a list.
bool isListKind(FieldKind kind);

// The line speed of entry `index` of the baud-rate list; 0 past its end.
int baudOfEntry(int index);
// The entry of the baud-rate list for a line speed; -1 when it has none.
int entryOfBaud(int baud);

// Protocol code <-> entry of the protocol list ("主动", "被动", "MODBUS").
// Reading: codes 0-2 select entries 0-2, codes 3-5 entry code-3; -1 for 6 or more.
int protocolEntryForCode(int code);
// Writing: entry 0 -> 3, entry 1 -> 4, entry 2 -> 2.
int protocolCodeForEntry(int entry);

// Limits of the number fields.
constexpr int kMax16 = 65535;
constexpr int kMax31 = 2147483647;

// The largest value of a number field.
int maxOf(FieldKind kind);
// The values a number field takes, for people: "0 到 65535"; empty for a list.
QString rangeText(FieldKind kind);
