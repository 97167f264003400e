#pragma once

#include <cstdint>

// Where the window stands with its port: connecting runs from a successful
// open until the connect-time check has been answered (or has failed).
enum class ConnectPhase : uint8_t {
    Closed,
    Connecting,
    Connected,
};

// The state that replies read and move on.
struct LinkState {
    uint8_t pollState = 0;
    uint8_t loadOnConnect = 1;
    ConnectPhase phase = ConnectPhase::Closed;

    friend bool operator==(const LinkState &a, const LinkState &b)
    {
        return a.pollState == b.pollState && a.loadOnConnect == b.loadOnConnect &&
               a.phase == b.phase;
    }
};
