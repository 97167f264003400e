#pragma once

#include "register_map.h"

#include <cstdint>
#include <optional>

// A field's value: a number field's number, a list field's entry index.
// Nothing when there is none: no entry chosen, a text that is no number, a
// field not read.
using FieldValue = std::optional<int32_t>;

// The encoder's configuration, one member per field of the configuration
// read (registers 0x00-0x14). The window reads its controls into one, the
// CLI its JSON; a save encodes one and a configuration reply decodes into one.
struct Configuration {
    FieldValue address;
    FieldValue baud;
    FieldValue parity;
    FieldValue protocol; // the entry of the protocol list, not the code
    FieldValue turnMode;
    FieldValue workMode;
    FieldValue direction;
    FieldValue resolution;
    FieldValue gear;
    FieldValue currentMax;
    FieldValue currentMin;
    FieldValue cycle;
    FieldValue reciprocating;
    FieldValue upperLimit;
    FieldValue lowerLimit;
    FieldValue preset;

    // The member of a field; throws std::invalid_argument for the position,
    // which is no part of the configuration.
    FieldValue &operator[](Field field);
    const FieldValue &operator[](Field field) const;

    bool operator==(const Configuration &other) const;
    bool operator!=(const Configuration &other) const { return !(*this == other); }
};
