#include "module1.h"

#include <algorithm>

namespace {
template <std::size_t N, std::size_t M>
void fill(std::array<uint8_t, N> &frame, const uint8_t (&bytes)[M])
{
    static_assert(M <= N);
    frame.fill(0);
    std::copy(std::begin(bytes), std::end(bytes), frame.begin());
}
} // namespace

void Module1::buildFrames()
{
    // The read frames carry their CRC as constants, low byte first.
    fill(FrameReadPosition, {0x00, 0x03, 0x00, 0x15, 0x00, 0x02, 0xD4, 0x1E});
    fill(FrameReadConfig, {0x00, 0x03, 0x00, 0x00, 0x00, 0x15, 0x85, 0xD4});
    fill(FrameReadCheck, {0x00, 0x03, 0x00, 0x17, 0x00, 0x03, 0xB4, 0x1E});
    fill(FrameReadVersion, {0x00, 0x03, 0x00, 0x1B, 0x00, 0x01, 0xF5, 0xDC});
    // Write 19 registers from 0x0000 (38 bytes); data and CRC are filled by the save.
    fill(FrameWriteConfig, {0x00, 0x10, 0x00, 0x00, 0x00, 0x13, 0x26});
    // Write 2 registers from 0x0013 (4 bytes); data and CRC are filled by the preset.
    fill(FramePreset, {0x00, 0x10, 0x00, 0x13, 0x00, 0x02, 0x04});
}

int32_t Module1::Crc16(const uint8_t *data, int16_t n)
{
    return crc16(data, n);
}
