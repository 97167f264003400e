#include "register_map.h"

#include <cstring>
#include <stdexcept>

const std::vector<ConfigField> &configFields()
{
    static const std::vector<ConfigField> fields = {
        {"Text1", "Label7", "通讯地址", FieldKind::Number16, 0x00},
        {"Combo2", "Label2", "通讯波特率", FieldKind::ListIndex, 0x01},
        {"Combo8", "Label11", "校验位", FieldKind::ListIndex, 0x02},
        {"Combo3", "Label3", "通讯协议", FieldKind::ProtocolCode, 0x03},
        {"Combo4", "Label4", "计圈模式", FieldKind::ListIndex, 0x04},
        {"Combo5", "Label5", "工作模式", FieldKind::ListIndex, 0x05},
        {"Combo6", "Label6", "旋转方向", FieldKind::ListIndex, 0x06},
        {"Text4", "Label10", "每圈分辨率", FieldKind::Number16, 0x07},
        {"Combo7", "Label12", "齿轮选择", FieldKind::ListIndex, 0x08, true},
        {"Text5", "Label13", "电流上限", FieldKind::Number16, 0x09},
        {"Text6", "Label14", "电流下限", FieldKind::Number16, 0x0A},
        {"Text2", "Label8", "循环值", FieldKind::Number32, 0x0B},
        {"Text3", "Label9", "往复值", FieldKind::Number32, 0x0D},
        {"Text7", "Label15", "上限位置", FieldKind::Number32, 0x0F},
        {"Text8", "Label16", "下限位置", FieldKind::Number32, 0x11},
        // The preset box beside "置位" has no label.
        {"Text9", nullptr, "置位值", FieldKind::Number32, Reg::Preset},
    };
    return fields;
}

const ConfigField &configField(const char *control)
{
    for (const ConfigField &f : configFields())
        if (std::strcmp(f.control, control) == 0)
            return f;
    throw std::invalid_argument(control);
}

const ConfigField &positionField()
{
    static const ConfigField field = {"Text10", "Label17", "当前位置", FieldKind::Number32,
                                      Reg::Position};
    return field;
}

int baudOfEntry(int index)
{
    const QStringList entries = listEntries("Combo2");
    return index >= 0 && index < entries.size() ? entries[index].toInt() : 0;
}

int entryOfBaud(int baud)
{
    return static_cast<int>(listEntries("Combo2").indexOf(QString::number(baud)));
}

QString rangeText(FieldKind kind)
{
    switch (kind) {
    case FieldKind::Number16:
        return QStringLiteral("0 到 %1").arg(kMax16);
    case FieldKind::Number32:
        return QStringLiteral("0 到 %1").arg(kMax31);
    default:
        return QString();
    }
}

QStringList listEntries(const char *control)
{
    const QString name = QString::fromLatin1(control);
    if (name == QLatin1String("Combo2"))
        return {"4800", "9600", "19200", "38400", "57600", "115200"};
    if (name == QLatin1String("Combo3"))
        return {"主动", "被动", "MODBUS"};
    if (name == QLatin1String("Combo4"))
        return {"单圈", "多圈"};
    if (name == QLatin1String("Combo5"))
        return {"往复", "循环", "测速"};
    if (name == QLatin1String("Combo6"))
        return {"顺时针", "逆时针"};
    if (name == QLatin1String("Combo7"))
        return {"6组", "7组"};
    if (name == QLatin1String("Combo8"))
        return {"无校验", "ODD", "EVEN"};
    return {};
}

int protocolEntryForCode(int code)
{
    if (code >= 0 && code <= 2)
        return code;
    if (code >= 3 && code <= 5)
        return code - 3;
    return -1;
}

int protocolCodeForEntry(int entry)
{
    return entry < 2 ? entry + 3 : 2;
}
