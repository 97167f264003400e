#include "qtserialcomm.h"

#include "port_naming.h"

#include <sys/ioctl.h>

QtSerialComm::QtSerialComm(QObject *parent) : SerialComm(parent)
{
    // The control's receive buffer is 1024 bytes. QSerialPort buffers without
    // limit by default, so a line that never stops could grow memory for as
    // long as nothing reads; bounded, the excess stays in the driver.
    m_port.setReadBufferSize(kReceiveBufferSize);
    connect(&m_port, &QSerialPort::readyRead, this, [this] { raise(CommEvent::Receive); });
    connect(&m_port, &QSerialPort::errorOccurred, this, &QtSerialComm::onError);
}

QtSerialComm::~QtSerialComm()
{
    m_port.disconnect(this);
    if (m_port.isOpen())
        m_port.close();
}

bool QtSerialComm::portOpen() const
{
    return m_port.isOpen();
}

void QtSerialComm::setPortOpen(bool open)
{
    if (open == m_port.isOpen())
        return;
    if (open)
        this->open();
    else
        m_port.close();
}

void QtSerialComm::open()
{
    const LineSettings s = lineSettings();
    m_port.setPortName(device());
    m_port.setBaudRate(s.baudRate);
    m_port.setDataBits(static_cast<QSerialPort::DataBits>(s.dataBits));
    switch (s.parity) {
    case 'e':
        m_port.setParity(QSerialPort::EvenParity);
        break;
    case 'o':
        m_port.setParity(QSerialPort::OddParity);
        break;
    case 'm':
        m_port.setParity(QSerialPort::MarkParity);
        break;
    case 's':
        m_port.setParity(QSerialPort::SpaceParity);
        break;
    default:
        m_port.setParity(QSerialPort::NoParity);
        break;
    }
    m_port.setStopBits(s.stopBits == 2   ? QSerialPort::TwoStop
                       : s.stopBits == 3 ? QSerialPort::OneAndHalfStop
                                         : QSerialPort::OneStop);
    m_port.setFlowControl(QSerialPort::NoFlowControl);
    if (!m_port.open(QIODevice::ReadWrite)) {
        const QSerialPort::SerialPortError error = m_port.error();
        const QString detail = m_port.errorString();
        m_port.clearError();
        throw SerialException(mapOpenError(error), detail);
    }
}

SerialError QtSerialComm::mapOpenError(QSerialPort::SerialPortError error) const
{
    switch (error) {
    case QSerialPort::DeviceNotFoundError:
        return SerialError::NotFound;
    case QSerialPort::PermissionError:
        return classifyPermissionError(device());
    case QSerialPort::OpenError:
        return SerialError::Busy;
    case QSerialPort::UnsupportedOperationError:
        return SerialError::BadSettings;
    default:
        return SerialError::Io;
    }
}

void QtSerialComm::onError(QSerialPort::SerialPortError error)
{
    if (!m_port.isOpen())
        return; // open failures are reported by open() itself
    if (error == QSerialPort::ResourceError || error == QSerialPort::ReadError) {
        // A hung-up descriptor stays readable for ever: close it at once so the
        // event loop does not spin on it, then tell the window.
        m_port.close();
        m_port.clearError();
        raise(CommEvent::DeviceLost);
    }
}

int QtSerialComm::inBufferCount() const
{
    return m_port.isOpen() ? static_cast<int>(m_port.bytesAvailable()) : 0;
}

void QtSerialComm::setInBufferCount(int count)
{
    requireZero(count);
    if (m_port.isOpen()) {
        // Empties both the driver's queue and what Qt has buffered.
        m_port.clear(QSerialPort::Input);
    }
}

void QtSerialComm::takeArrived()
{
    if (!m_port.isOpen())
        return;
    // Almost always nothing is there: asking the driver costs one call, a
    // read through QSerialPort several and a timeout error to clear.
    int waiting = 0;
    if (::ioctl(int(m_port.handle()), FIONREAD, &waiting) != 0 || waiting <= 0)
        return;
    // Reads what the driver holds and announces it (readyRead) before this returns.
    m_port.waitForReadyRead(0);
}

int QtSerialComm::outBufferCount() const
{
    return m_port.isOpen() ? static_cast<int>(m_port.bytesToWrite()) : 0;
}

void QtSerialComm::setOutBufferCount(int count)
{
    requireZero(count);
    if (m_port.isOpen())
        m_port.clear(QSerialPort::Output);
}

void QtSerialComm::output(const QByteArray &bytes)
{
    if (!m_port.isOpen())
        throw SerialException(SerialError::NotOpen);
    if (m_port.write(bytes) != bytes.size())
        throw SerialException(SerialError::Io, m_port.errorString());
    // QSerialPort only queues the bytes and arms its write notifier, which
    // then costs two passes of the event loop. The first flush writes them to
    // the driver; the second completes that write and disarms the notifier.
    // Bytes the driver did not take stay queued and go out as before.
    m_port.flush();
    m_port.flush();
}

QByteArray QtSerialComm::input()
{
    // Exactly what is there: readAll() would allocate a 32 KiB chunk for every
    // few bytes of a reply.
    return m_port.isOpen() ? m_port.read(m_port.bytesAvailable()) : QByteArray();
}
