#pragma once

#include <cstdint>

// What the scheduler sends on its next tick. 6 is not used; the numbers are
// kept as they are because other parts store and compare them as bytes.
enum PollStateValue : uint8_t {
    StateIdle = 0,
    StateConnectLoad = 1,
    StatePoll = 2,
    StateReadRequest = 3,
    StateSaveRequest = 4,
    StatePresetRequest = 5,
    StateConnectCheck = 7,
    StateReadCheck = 8,
    StateVersionRequest = 9,
};

// True for the values that some handler may store in PollState.
constexpr bool isKnownPollState(uint8_t v)
{
    return v <= StatePresetRequest || (v >= StateConnectCheck && v <= StateVersionRequest);
}
