#pragma once

#include "register_map.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>

// Why a value cannot be saved, for the operator.
struct EncodeError {
    const ConfigField *field = nullptr;
    QString message;
};

// The 38 data bytes of a configuration write (registers 0x00-0x12), or the
// first field in save order that cannot be encoded.
struct ConfigEncoding {
    bool ok = false;
    std::array<uint8_t, kConfigWriteBytes> data{};
    EncodeError error;
};

// Reads text boxes by text and drop-down lists by selected index (-1 when none).
struct ControlReader {
    std::function<QString(const ConfigField &)> text;
    std::function<int(const ConfigField &)> selectedIndex;
};

ConfigEncoding encodeConfig(const ControlReader &read);

// The control names in save order.
const std::vector<const char *> &saveOrder();

// The preset value's four bytes, most significant first.
struct PresetEncoding {
    bool ok = false;
    std::array<uint8_t, kPresetBytes> data{};
    QString message;
};

PresetEncoding encodePreset(const QString &text);
