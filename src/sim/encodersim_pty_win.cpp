// Windows has no pseudo-terminals: there the virtual encoder is served over
// TCP only (listen()).
#include "encodersim.h"

bool EncoderSim::open(QString *error)
{
    close();
    if (error)
        *error = QStringLiteral("Windows has none; serve the encoder over TCP with --listen");
    return false;
}

void EncoderSim::closeLine() {}

void EncoderSim::onReadable() {}

int EncoderSim::ptyBaudRate() const
{
    return 0;
}

qsizetype EncoderSim::putNoiseOnLine(const QByteArray &)
{
    return 0;
}

void EncoderSim::writeLine(const QByteArray &) {}
