/*
 * Turns operator values into the bytes and registers of the two writes, or into a message saying
 * which value stands in the way. encodeConfig walks the fields in save order and stops at the
 * first bad one, so the operator hears of one problem at a time; configRegisters then regroups a
 * successful block for the request. encodePreset does the same for the preset text, which is no
 * part of the configuration block.
 */
#include "config_save.h"

#include "frame.h"
#include "number_text.h"

#include <QCoreApplication>

namespace {
QString rangeMessage(const ConfigField &f)
{
    return QCoreApplication::translate("ConfigSave", "%1输入有误，请输入 %2 之间的整数")
        .arg(QCoreApplication::translate("Field", f.caption), rangeText(f.kind));
}

QString listMessage(const ConfigField &f)
{
    // The operator cannot choose a hidden entry; reading the parameters sets it.
    if (f.hidden)
        return QCoreApplication::translate("ConfigSave", "%1尚未读取，请先读取参数")
            .arg(QCoreApplication::translate("Field", f.caption));
    return QCoreApplication::translate("ConfigSave", "%1未选择，请从列表中选择一项")
        .arg(QCoreApplication::translate("Field", f.caption));
}

// The value of a number field within 0..max, or nothing.
std::optional<int32_t> numberIn(const QString &text, int32_t max)
{
    const auto v = textToInt32(text);
    if (!v || *v < 0 || *v > max)
        return std::nullopt;
    return v;
}
} // namespace

ConfigEncoding encodeConfig(const Configuration &config)
{
    ConfigEncoding out;
    // Offsets within the data block: register r's high byte stands at 2*r.
    for (Field field : saveOrder()) {
        const ConfigField &f = configField(field);
        const FieldValue v = config[field];
        // Save order differs from register order, so the place comes from the register: Cycle at
        // 0x0B starts at byte 22 and fills 22-25. LowerLimit at 0x11 ends at byte 37, the last of
        // the 38.
        uint8_t *p = out.data.data() + 2 * f.reg;
        switch (f.kind) {
        case FieldKind::ListIndex:
        case FieldKind::ProtocolCode:
            // The size of the list is the bound: baud has 6 entries, so 0 to 5 pass and 6 is
            // refused.
            if (!v || *v < 0 || *v >= listEntries(field).size()) {
                out.error = {&f, listMessage(f)};
                return out;
            }
            p[0] = 0;
            p[1] = static_cast<uint8_t>(f.kind == FieldKind::ProtocolCode ? protocolCodeForEntry(*v)
                                                                          : *v);
            break;
        case FieldKind::Number16:
        case FieldKind::Number32:
            // For a 32-bit field the upper bound is the largest int32_t, so there only a missing
            // or negative value is refused.
            if (!v || *v < 0 || *v > maxOf(f.kind)) {
                out.error = {&f, rangeMessage(f)};
                return out;
            }
            if (f.kind == FieldKind::Number16)
                writeU16(p, *v);
            else
                writeU32(p, static_cast<uint32_t>(*v));
            break;
        }
    }
    out.ok = true;
    return out;
}

std::vector<uint16_t> configRegisters(const ConfigEncoding &encoding)
{
    std::vector<uint16_t> regs;
    // A failed encoding may hold the fields encoded before the error, so its data must not become
    // registers.
    if (!encoding.ok)
        return regs;
    for (std::size_t i = 0; i < encoding.data.size(); i += 2)
        regs.push_back(static_cast<uint16_t>(readU16(encoding.data.data() + i)));
    return regs;
}

PresetEncoding encodePreset(const QString &text)
{
    PresetEncoding out;
    // Text that is no number, a negative number and one too large all end in the same range
    // message.
    const auto v = numberIn(text, kMax31);
    if (!v) {
        out.message = rangeMessage(configField(Field::Preset));
        return out;
    }
    writeU32(out.data.data(), static_cast<uint32_t>(*v));
    out.ok = true;
    return out;
}
