#pragma once

#include "frame.h"
#include "link_state.h"
#include "poll_state.h"
#include "register_map.h"

#include <array>
#include <cstddef>
#include <cstdint>

// State shared by the window's handlers. One instance belongs to one window,
// so every test and every window starts from fresh state.
struct Module1 {
    static constexpr int kRxBufferSize = 81;
    // Data bytes of the two write requests: registers 0x00-0x12, and 0x13-0x14.
    static constexpr std::size_t kWriteConfigData = kConfigWriteBytes;
    static constexpr std::size_t kPresetData = kPresetBytes;

    uint8_t PollState = StateIdle;
    uint8_t LoadOnConnect = 1;
    ConnectPhase connectPhase = ConnectPhase::Closed;
    std::array<uint8_t, kRxBufferSize> RxBuffer{};
    int16_t RxCount = 0;

    std::array<uint8_t, 8> FrameReadPosition{};
    std::array<uint8_t, 8> FrameReadConfig{};
    std::array<uint8_t, 8> FrameReadCheck{};
    std::array<uint8_t, 8> FrameReadVersion{};
    std::array<uint8_t, writeRequestLength(kWriteConfigData)> FrameWriteConfig{};
    std::array<uint8_t, writeRequestLength(kPresetData)> FramePreset{};

    LinkState linkState() const { return {PollState, LoadOnConnect, connectPhase}; }
    void setLinkState(const LinkState &s)
    {
        PollState = s.pollState;
        LoadOnConnect = s.loadOnConnect;
        connectPhase = s.phase;
    }

    // Fills the six request frames with their start-up bytes.
    void buildFrames();

    // The required name of the RTU CRC (crc16 in frame.h).
    static int32_t Crc16(const uint8_t *data, int16_t n);

    template <std::size_t N> static int32_t Crc16(const std::array<uint8_t, N> &data, int16_t n)
    {
        return n < 0 || static_cast<std::size_t>(n) > N ? -1 : Crc16(data.data(), n);
    }
};
