#include "field_binding.h"

#include "selector.h"

#include <QLabel>
#include <QLineEdit>

#include <stdexcept>

namespace {
template <typename T> T *resolve(const char *name, const QHash<QString, QWidget *> &controls)
{
    auto *widget = qobject_cast<T *>(controls.value(QString::fromLatin1(name)));
    if (!widget)
        throw std::logic_error(std::string("the window has no ") + T::staticMetaObject.className() +
                               " named " + name);
    return widget;
}

QLabel *resolveLabel(const char *name, const QHash<QString, QWidget *> &controls)
{
    return name ? resolve<QLabel>(name, controls) : nullptr;
}
} // namespace

FieldBinding bindField(const ConfigField &field, const QHash<QString, QWidget *> &controls)
{
    FieldBinding b;
    b.field = &field;
    switch (field.kind) {
    case FieldKind::Number16:
    case FieldKind::Number32:
        b.text = resolve<QLineEdit>(field.control, controls);
        b.control = b.text;
        break;
    case FieldKind::ListIndex:
    case FieldKind::ProtocolCode:
        b.list = resolve<Selector>(field.control, controls);
        b.control = b.list;
        break;
    }
    b.label = resolveLabel(field.label, controls);
    return b;
}

FieldBinding bindSelector(const char *control, const char *label,
                          const QHash<QString, QWidget *> &controls)
{
    FieldBinding b;
    b.list = resolve<Selector>(control, controls);
    b.control = b.list;
    b.label = resolveLabel(label, controls);
    return b;
}
