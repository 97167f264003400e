#include "accessible_names.h"

#include "register_map.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

namespace {
// Fields named by the label beside them: the name follows the label's caption.
struct NamedBy {
    const char *control;
    const char *label;
};

const NamedBy kLabelled[] = {
    {"Combo1", "Label1"},  {"Combo2", "Label2"}, {"Combo3", "Label3"},  {"Combo4", "Label4"},
    {"Combo5", "Label5"},  {"Combo6", "Label6"}, {"Combo7", "Label12"}, {"Combo8", "Label11"},
    {"Text1", "Label7"},   {"Text2", "Label8"},  {"Text3", "Label9"},   {"Text4", "Label10"},
    {"Text5", "Label13"},  {"Text6", "Label14"}, {"Text7", "Label15"},  {"Text8", "Label16"},
    {"Text10", "Label17"},
};

// Controls with no label: named by what they show.
struct OwnName {
    const char *control;
    const char *name;
};

const OwnName kUnlabelled[] = {
    {"Label18", "状态"},
    {"Label19", "检测结果"},
    {"Label20", "版本"},
};
} // namespace

void nameControlsForAccessibility(QWidget *form)
{
    const auto child = [form](const char *name) {
        return form->findChild<QWidget *>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
    };
    const auto name = [&child](const char *control, const QString &text) {
        QWidget *w = child(control);
        if (!w)
            return;
        w->setAccessibleName(text);
        // The edit field inside a selector is what takes the focus.
        if (auto *combo = qobject_cast<QComboBox *>(w); combo && combo->lineEdit()) {
            combo->lineEdit()->setAccessibleName(text);
            combo->lineEdit()->setAccessibleDescription(w->objectName());
        }
    };
    for (QWidget *w : form->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        w->setAccessibleDescription(w->objectName());
    for (const NamedBy &f : kLabelled) {
        if (auto *label = qobject_cast<QLabel *>(child(f.label))) {
            name(f.control, label->text());
            label->setBuddy(child(f.control));
        }
    }
    // The preset box has no label; it holds the value the preset writes.
    name("Text9", QString::fromUtf8(configField("Text9").caption));
    for (const OwnName &f : kUnlabelled)
        name(f.control, QString::fromUtf8(f.name));
}
