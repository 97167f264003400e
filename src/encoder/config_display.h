#pragma once

#include "register_map.h"

#include <QString>

#include <cstdint>
#include <vector>

// One control update of a configuration reply: a list entry to select or a
// number to show.
struct DisplayStep {
    const ConfigField *field = nullptr;
    int index = -1; // list fields
    QString text;   // number fields, plain decimal digits
};

// The updates of a configuration reply in display order. When a value cannot
// be shown (a list index past its list, a 32-bit value with the top bit set)
// the plan stops before it and `failed` names that field.
struct DisplayPlan {
    std::vector<DisplayStep> steps;
    const ConfigField *failed = nullptr;
};

// `reply` is a whole 47-byte configuration reply, address byte first.
DisplayPlan planConfigDisplay(const uint8_t *reply);

// The control names in display order.
const std::vector<const char *> &displayOrder();
