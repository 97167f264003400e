#pragma once

#include <cstdint>

enum class RequestFrame {
    None,
    ReadPosition,
    ReadConfig,
    ReadCheck,
    ReadVersion,
    WriteConfig,
    Preset
};

// What one tick of the 200 ms scheduler does: send at most one frame, then
// possibly move PollState on, then possibly set the status line.
struct TickAction {
    RequestFrame send = RequestFrame::None;
    bool changesState = false;
    uint8_t nextState = 0;
    const char *status = nullptr; // UTF-8 caption for the status line, or none
};

TickAction schedulerTick(uint8_t pollState);
