#pragma once

// The SerialError a call throws, or SerialError::None when it returns.

#include "serialerror.h"

#include <QMetaType>

#include <functional>

inline SerialError errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const SerialException &e) {
        return e.code();
    }
    return SerialError::None;
}

Q_DECLARE_METATYPE(SerialError)
