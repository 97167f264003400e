/*
 * Supplies the advice shown for a failure code and builds the exception that carries such a code.
 * A hint is looked up in a constant table by code, chosen for the running system, translated, and
 * then filled with the network address if the text has a place for it. Codes without a hint share
 * one general sentence, so a caller gets a text for any code.
 */
#include "serialerror.h"

#include <QCoreApplication>
#include <QSysInfo>

#include <iterator>

namespace {
// Every code once: what the operator is told to do about it (on Linux first
// where the advice differs). Its short English name is in serial_error_name.cpp,
// with the CLI's texts.
struct Wording {
    SerialError code;
    const char *hintLinux;
    const char *hint;
};

// Entries are found by code, not by position, but Unknown has to stay last because wording() falls
// back to the final entry. A null hintLinux means the general hint serves Linux too; with both
// null, serialErrorHint() uses its general sentence.
const Wording kWordings[] = {
    {SerialError::None, nullptr, nullptr},
    {SerialError::BadPortNumber,
     QT_TRANSLATE_NOOP(
         "SerialError",
         "串口号无效，请从列表中选择串口，或输入 COM 加串口号（例如 COM3）或设备路径（例如 "
         "/dev/ttyUSB0）。"),
     QT_TRANSLATE_NOOP("SerialError",
                       "串口号无效，请从列表中选择串口，或输入 COM 加串口号（例如 COM3）。")},
    {SerialError::BadSettings, nullptr, nullptr},
    {SerialError::NotFound, nullptr,
     QT_TRANSLATE_NOOP("SerialError",
                       "该串口不存在，请检查串口号，或确认串口线和 USB 转换器已连接。")},
    {SerialError::PermissionDenied,
     QT_TRANSLATE_NOOP(
         "SerialError",
         "没有打开该串口的权限。请将当前用户加入 dialout 组：sudo usermod -aG dialout $USER，"
         "然后注销并重新登录。"),
     QT_TRANSLATE_NOOP("SerialError", "没有打开该串口的权限，请以有权限的用户运行本程序。")},
    {SerialError::Busy, nullptr,
     QT_TRANSLATE_NOOP("SerialError", "该串口已被其他程序占用，请关闭占用它的程序后重试。")},
    {SerialError::NotOpen, nullptr, nullptr},
    {SerialError::AlreadyOpen, nullptr, nullptr},
    {SerialError::Io, nullptr, nullptr},
    {SerialError::DeviceLost, nullptr,
     QT_TRANSLATE_NOOP("SerialError",
                       "串口连接已断开，请检查串口线或 USB 转换器，然后重新打开串口。")},
    // %1 is where the network line goes: its host and port.
    {SerialError::BadAddress, nullptr,
     QT_TRANSLATE_NOOP("SerialError",
                       "网络地址无效，请输入 tcp://主机:端口 或 rfc2217://主机:端口（例如 "
                       "rfc2217://192.168.1.10:4001）。")},
    {SerialError::HostNotFound, nullptr,
     QT_TRANSLATE_NOOP("SerialError", "无法解析主机名：%1。请检查主机名是否正确。")},
    {SerialError::ConnectionRefused, nullptr,
     QT_TRANSLATE_NOOP(
         "SerialError",
         "连接被拒绝：%1。请检查串口服务器的地址和端口，以及该端口的服务是否已开启。")},
    {SerialError::Unreachable, nullptr,
     QT_TRANSLATE_NOOP("SerialError",
                       "无法连接到 %1：主机不可达或连接超时。请检查网络和串口服务器。")},
    {SerialError::ConnectionLost, nullptr,
     QT_TRANSLATE_NOOP("SerialError",
                       "连接已断开：%1。请检查网络和串口服务器，然后重新打开串口。")},
    {SerialError::Unknown, nullptr, nullptr},
};

const Wording &wording(SerialError e)
{
    for (const Wording &w : kWordings)
        if (w.code == e)
            return w;
    // A code missing from the table is treated as the last entry, so the returned reference is
    // always valid.
    return kWordings[std::size(kWordings) - 1];
}
} // namespace

QString serialErrorHint(SerialError e, const QString &where)
{
    const Wording &w = wording(e);
    // Decided at run time, so both texts are in the program on each platform. On Linux,
    // PermissionDenied gives the dialout advice, while Busy, which has no Linux text, gives its
    // general hint.
    const bool onLinux = QSysInfo::kernelType() == QLatin1String("linux");
    const char *hint = onLinux && w.hintLinux ? w.hintLinux : w.hint;
    if (!hint)
        return QCoreApplication::translate("SerialError", "串口操作失败，请检查串口后重试。");
    const QString text = QCoreApplication::translate("SerialError", hint);
    // Tested after translation, since arg() on a text without a marker only logs a warning. With
    // `where` "box:4001", the %1 of HostNotFound becomes "box:4001"; NotFound has no marker and
    // ignores `where`.
    return text.contains(QLatin1String("%1")) ? text.arg(where) : text;
}

// what() holds only the short English name; the detail stays separate, so serialProblem() can
// compare it with the port's name.
SerialException::SerialException(SerialError code, const QString &detail)
    : std::runtime_error(serialErrorName(code)), m_code(code), m_detail(detail)
{
}
