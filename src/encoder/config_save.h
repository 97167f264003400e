#pragma once

#include "configuration.h"

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

// Why a value cannot be saved, for the operator.
struct EncodeError {
    const ConfigField *field = nullptr;
    QString message;
};

// The 38 data bytes of a configuration write (registers 0x00-0x12), or the
// first field in save order that cannot be encoded: a number missing or out
// of its range, a list entry missing or past its list.
struct ConfigEncoding {
    bool ok = false;
    std::array<uint8_t, kConfigWriteBytes> data{};
    EncodeError error;
};

ConfigEncoding encodeConfig(const Configuration &config);

// The register values of an encoding, high byte first, as a write request
// takes them; empty when the encoding failed.
std::vector<uint16_t> configRegisters(const ConfigEncoding &encoding);

// The preset value's four bytes, most significant first.
struct PresetEncoding {
    bool ok = false;
    std::array<uint8_t, kPresetBytes> data{};
    QString message;
};

PresetEncoding encodePreset(const QString &text);
