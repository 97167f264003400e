#include "module1.h"

#include "request.h"

#include <algorithm>
#include <stdexcept>

namespace {
// The frame's first bytes as built, the rest zero: a write's data and CRC are
// filled by the save or the preset.
template <std::size_t N> void fill(std::array<uint8_t, N> &frame, const std::vector<uint8_t> &bytes)
{
    if (bytes.size() > N)
        throw std::logic_error("a request longer than its frame");
    frame.fill(0);
    std::copy(bytes.begin(), bytes.end(), frame.begin());
}
} // namespace

void Module1::buildFrames()
{
    fill(FrameReadPosition, readRequest(kAnyAddress, Reg::Position, Reg::PositionCount));
    fill(FrameReadConfig, readRequest(kAnyAddress, Reg::ConfigFirst, Reg::ConfigReadCount));
    fill(FrameReadCheck, readRequest(kAnyAddress, Reg::Check, Reg::CheckCount));
    fill(FrameReadVersion, readRequest(kAnyAddress, Reg::Version, Reg::VersionCount));
    fill(FrameWriteConfig,
         writeRequestHeader(kAnyAddress, Reg::ConfigFirst, Reg::ConfigWriteCount));
    fill(FramePreset, writeRequestHeader(kAnyAddress, Reg::Preset, Reg::PresetCount));
}

int32_t Module1::Crc16(const uint8_t *data, int16_t n)
{
    return crc16(data, n);
}
