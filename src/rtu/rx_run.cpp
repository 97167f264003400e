/*
 * Locates a reply in a received run, looking behind an echo of the last request first and at the
 * whole run second.
 */
#include "rx_run.h"

#include "frame.h"

#include <cstring>

RunVerdict judgeRun(const uint8_t *run, int count, const uint8_t *lastSent, int lastSentLength)
{
    const bool startsWithEcho =
        lastSentLength > 0 && count >= lastSentLength &&
        std::memcmp(run, lastSent, static_cast<size_t>(lastSentLength)) == 0;
    if (startsWithEcho) {
        const int rest = count - lastSentLength;
        // A sealed request has a valid CRC too, so the whole-run check below would accept its bare
        // echo.
        if (rest == 0)
            return {};
        if (rest >= kMinReplyLength && crcMatches(run + lastSentLength, rest))
            return {true, lastSentLength, rest};
    }
    if (count >= kMinReplyLength && crcMatches(run, count))
        return {true, 0, count};
    return {};
}
