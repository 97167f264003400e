#include "accessible_names.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

namespace {
struct FieldName {
    const char *control;
    const char *label; // the label that names it, or nullptr
    const char *name;
};

const FieldName kFieldNames[] = {
    {"Combo1", "Label1", "端口号"},    {"Combo2", "Label2", "通讯波特率"},
    {"Combo3", "Label3", "通讯协议"},  {"Combo4", "Label4", "计圈模式"},
    {"Combo5", "Label5", "工作模式"},  {"Combo6", "Label6", "旋转方向"},
    {"Combo7", "Label12", "齿轮选择"}, {"Combo8", "Label11", "校验位"},
    {"Text1", "Label7", "通讯地址"},   {"Text2", "Label8", "循环值"},
    {"Text3", "Label9", "往复值"},     {"Text4", "Label10", "每圈分辨率"},
    {"Text5", "Label13", "电流上限"},  {"Text6", "Label14", "电流下限"},
    {"Text7", "Label15", "上限位置"},  {"Text8", "Label16", "下限位置"},
    {"Text9", nullptr, "置位值"},      {"Text10", "Label17", "当前位置"},
    {"Label18", nullptr, "状态"},      {"Label19", nullptr, "检测结果"},
    {"Label20", nullptr, "版本"},
};
} // namespace

void nameControlsForAccessibility(QWidget *form)
{
    const auto child = [form](const char *name) {
        return form->findChild<QWidget *>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
    };
    for (QWidget *w : form->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        w->setAccessibleDescription(w->objectName());
    for (const FieldName &f : kFieldNames) {
        QWidget *w = child(f.control);
        if (!w)
            continue;
        const QString name = QString::fromUtf8(f.name);
        w->setAccessibleName(name);
        if (auto *label = f.label ? qobject_cast<QLabel *>(child(f.label)) : nullptr)
            label->setBuddy(w);
        // The edit field inside a selector is what takes the focus.
        if (auto *combo = qobject_cast<QComboBox *>(w); combo && combo->lineEdit()) {
            combo->lineEdit()->setAccessibleName(name);
            combo->lineEdit()->setAccessibleDescription(w->objectName());
        }
    }
}
