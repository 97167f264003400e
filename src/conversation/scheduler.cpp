#include "scheduler.h"

#include "poll_state.h"

#include <QtGlobal>

namespace {
TickAction oneShot(RequestFrame frame, const char *status)
{
    return TickAction{frame, true, StatePoll, status};
}
} // namespace

TickAction schedulerTick(uint8_t pollState)
{
    switch (pollState) {
    case StateConnectLoad:
        return TickAction{RequestFrame::ReadConfig};
    case StatePoll:
        return TickAction{RequestFrame::ReadPosition};
    case StateReadRequest:
        return oneShot(RequestFrame::ReadConfig, QT_TRANSLATE_NOOP("Session", "读取参数中"));
    case StateSaveRequest:
        return oneShot(RequestFrame::WriteConfig, QT_TRANSLATE_NOOP("Session", "保存配置中"));
    case StatePresetRequest:
        return oneShot(RequestFrame::Preset, QT_TRANSLATE_NOOP("Session", "置位中"));
    case StateConnectCheck:
        // The check reply has not come before this tick: read the configuration
        // again, then poll.
        return oneShot(RequestFrame::ReadConfig, QT_TRANSLATE_NOOP("Session", "读取参数中"));
    case StateVersionRequest:
        return TickAction{RequestFrame::ReadVersion};
    default:
        // StateIdle, StateReadCheck (waiting for the check reply), 6 and above 9.
        return TickAction{};
    }
}
