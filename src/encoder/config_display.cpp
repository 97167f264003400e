/*
 * Reads field values out of a raw configuration reply. decodeConfig walks the fields in display
 * order and hands each one to decodeField, which locates it by register number and interprets its
 * bytes by kind.
 */
#include "config_display.h"

#include "frame.h"

FieldValue decodeField(const uint8_t *reply, const ConfigField &f)
{
    // The reply must reach past this field: register 0x0B, for example, starts at byte 3 + 2 * 11
    // = 25.
    const uint8_t *p = reply + replyPosition(f.reg);
    switch (f.kind) {
    case FieldKind::ListIndex:
        // Only the low byte holds the index.
        if (p[1] >= listEntries(f.field).size())
            return std::nullopt;
        return p[1];
    case FieldKind::ProtocolCode: {
        const int entry = protocolEntryForCode(p[1]);
        if (entry < 0)
            return std::nullopt;
        return entry;
    }
    case FieldKind::Number16:
        return readU16(p);
    case FieldKind::Number32: {
        int32_t v = 0;
        if (!readU31(p, v))
            return std::nullopt;
        return v;
    }
    }
    return std::nullopt;
}

ConfigDecoding decodeConfig(const uint8_t *reply)
{
    ConfigDecoding out;
    for (Field field : displayOrder()) {
        const ConfigField &f = configField(field);
        const FieldValue v = decodeField(reply, f);
        if (!v) {
            // Points into the static field table, so it stays valid after the return.
            out.failed = &f;
            return out;
        }
        out.config[field] = v;
    }
    return out;
}
