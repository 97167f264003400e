#pragma once

#include "configuration.h"

#include <cstdint>

// One field of a whole configuration reply (47 bytes, address byte first):
// the number, or the entry index of a list field; nothing when the value
// cannot be shown (a list index past its list, a protocol code of 6 or more,
// a 32-bit value with the top bit set).
FieldValue decodeField(const uint8_t *reply, const ConfigField &field);

// A configuration reply as the window shows it: field by field in display
// order, stopping at the first value that cannot be shown. `config` holds
// the fields before it (the rest are empty) and `failed` names it.
struct ConfigDecoding {
    Configuration config;
    const ConfigField *failed = nullptr;
};

ConfigDecoding decodeConfig(const uint8_t *reply);
