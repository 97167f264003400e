#include "config_save.h"

#include "frame.h"
#include "number_text.h"

namespace {
QString rangeMessage(const ConfigField &f)
{
    return QStringLiteral("%1输入有误，请输入 %2 之间的整数")
        .arg(QString::fromUtf8(f.caption), rangeText(f.kind));
}

QString listMessage(const ConfigField &f)
{
    // The operator cannot choose a hidden entry; reading the parameters sets it.
    if (f.hidden)
        return QStringLiteral("%1尚未读取，请先读取参数").arg(QString::fromUtf8(f.caption));
    return QStringLiteral("%1未选择，请从列表中选择一项").arg(QString::fromUtf8(f.caption));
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

const std::vector<const char *> &saveOrder()
{
    static const std::vector<const char *> order = {
        "Text1",  "Text2",  "Text3",  "Text4",  "Text5",  "Text6",  "Text7", "Text8",
        "Combo2", "Combo8", "Combo3", "Combo4", "Combo5", "Combo6", "Combo7"};
    return order;
}

ConfigEncoding encodeConfig(const ControlReader &read)
{
    ConfigEncoding out;
    // Offsets within the data block: register r's high byte stands at 2*r.
    for (const char *control : saveOrder()) {
        const ConfigField &f = configField(control);
        uint8_t *p = out.data.data() + 2 * f.reg;
        switch (f.kind) {
        case FieldKind::Number16: {
            const auto v = numberIn(read.text(f), kMax16);
            if (!v) {
                out.error = {&f, rangeMessage(f)};
                return out;
            }
            writeU16(p, *v);
            break;
        }
        case FieldKind::Number32: {
            const auto v = numberIn(read.text(f), kMax31);
            if (!v) {
                out.error = {&f, rangeMessage(f)};
                return out;
            }
            writeU32(p, static_cast<uint32_t>(*v));
            break;
        }
        case FieldKind::ListIndex:
        case FieldKind::ProtocolCode: {
            const int index = read.selectedIndex(f);
            if (index < 0 || index >= listEntries(control).size()) {
                out.error = {&f, listMessage(f)};
                return out;
            }
            p[0] = 0;
            p[1] = static_cast<uint8_t>(
                f.kind == FieldKind::ProtocolCode ? protocolCodeForEntry(index) : index);
            break;
        }
        }
    }
    out.ok = true;
    return out;
}

PresetEncoding encodePreset(const QString &text)
{
    PresetEncoding out;
    const auto v = numberIn(text, kMax31);
    if (!v) {
        out.message = rangeMessage(configField("Text9"));
        return out;
    }
    writeU32(out.data.data(), static_cast<uint32_t>(*v));
    out.ok = true;
    return out;
}
