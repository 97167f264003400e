/*
 * Sets the names and descriptions that screen readers use on fields and indicators. The texts are
 * translated at each call and then stay in the widgets, so a change of language needs new calls.
 */
#include "accessible_names.h"

#include "field_binding.h"
#include "selector.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>

void nameForAccessibility(const FieldBinding &field, bool describeRange)
{
    // Without a label, field.field must be set, since its caption is the name.
    const QString name =
        field.label ? field.label->text() : QCoreApplication::translate("Field", field.field->caption);
    const QString description =
        describeRange && field.field ? rangeText(field.field->kind) : QString();
    QWidget *targets[] = {field.control, field.list ? field.list->lineEdit() : nullptr};
    for (QWidget *w : targets) {
        if (!w)
            continue;
        w->setAccessibleName(name);
        // Without describeRange this is empty, which also clears an earlier description.
        w->setAccessibleDescription(description);
    }
    if (field.label)
        field.label->setBuddy(field.control);
}

void describeIndicators(QLabel *status, QLabel *check, QLabel *version)
{
    status->setAccessibleDescription(QCoreApplication::translate("Form1", "状态"));
    check->setAccessibleDescription(checkIndicatorText());
    version->setAccessibleDescription(versionIndicatorText());
}

QString checkIndicatorText()
{
    return QCoreApplication::translate("Form1", "检测结果");
}

QString versionIndicatorText()
{
    return QCoreApplication::translate("Form1", "版本");
}

QString positionStaleText()
{
    return QCoreApplication::translate("Form1", "位置未更新");
}

QString staleText(const QString &description)
{
    // With versionIndicatorText() as description, the untranslated result is 版本未更新.
    return QCoreApplication::translate("Form1", "%1未更新").arg(description);
}
