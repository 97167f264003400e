/*
 * Links register fields to the window's widgets and moves values between the two. A static table
 * pairs fields with object names; binding turns those names into typed pointers, and reading or
 * showing a configuration then uses the pointers alone. A binding made here has either text or
 * list set, never both, and the value functions choose by testing list. A missing widget or one of
 * the wrong type throws while binding, not later in use.
 */
#include "field_binding.h"

#include "number_text.h"
#include "selector.h"

#include <QLabel>
#include <QLineEdit>

#include <stdexcept>

const std::vector<ControlNames> &controlNames()
{
    // Static, so the references and pointers handed out from this table stay valid after the call.
    static const std::vector<ControlNames> names = {
        {Field::Address, "Text1", "Label7"},
        {Field::Baud, "Combo2", "Label2"},
        {Field::Parity, "Combo8", "Label11"},
        {Field::Protocol, "Combo3", "Label3"},
        {Field::TurnMode, "Combo4", "Label4"},
        {Field::WorkMode, "Combo5", "Label5"},
        {Field::Direction, "Combo6", "Label6"},
        {Field::Resolution, "Text4", "Label10"},
        {Field::Gear, "Combo7", "Label12"},
        {Field::CurrentMax, "Text5", "Label13"},
        {Field::CurrentMin, "Text6", "Label14"},
        {Field::Cycle, "Text2", "Label8"},
        {Field::Reciprocating, "Text3", "Label9"},
        {Field::UpperLimit, "Text7", "Label15"},
        {Field::LowerLimit, "Text8", "Label16"},
        // The preset box beside "置位" has no label.
        {Field::Preset, "Text9", nullptr},
        {Field::Position, "Text10", "Label17"},
    };
    return names;
}

const ControlNames &controlNamesOf(Field field)
{
    for (const ControlNames &n : controlNames())
        if (n.field == field)
            return n;
    // Reached only when a Field value has no row in the table.
    throw std::logic_error("a field with no control");
}

std::optional<Field> fieldOfControl(const QString &control)
{
    for (const ControlNames &n : controlNames())
        if (control == QLatin1String(n.control))
            return n.field;
    return std::nullopt;
}

namespace {
template <typename T> T *resolve(const char *name, const QHash<QString, QWidget *> &controls)
{
    // An unknown name yields a null pointer, which the cast passes on, so a missing widget and one
    // of the wrong type end in the same throw.
    auto *widget = qobject_cast<T *>(controls.value(QString::fromLatin1(name)));
    if (!widget)
        throw std::logic_error(std::string("the window has no ") + T::staticMetaObject.className() +
                               " named " + name);
    return widget;
}

QLabel *resolveLabel(const char *name, const QHash<QString, QWidget *> &controls)
{
    // Only a null name means "no label"; a name that is given must resolve.
    return name ? resolve<QLabel>(name, controls) : nullptr;
}
} // namespace

FieldBinding bindField(const ConfigField &field, const QHash<QString, QWidget *> &controls)
{
    const ControlNames &names = controlNamesOf(field.field);
    FieldBinding b;
    // Keeps the address, so the ConfigField must outlive the binding.
    b.field = &field;
    switch (field.kind) {
    case FieldKind::Number16:
    case FieldKind::Number32:
        b.text = resolve<QLineEdit>(names.control, controls);
        b.control = b.text;
        break;
    case FieldKind::ListIndex:
    case FieldKind::ProtocolCode:
        b.list = resolve<Selector>(names.control, controls);
        b.control = b.list;
        break;
    }
    b.label = resolveLabel(names.label, controls);
    return b;
}

FieldBinding bindSelector(const char *control, const char *label,
                          const QHash<QString, QWidget *> &controls)
{
    // field stays null here, so such a binding must not be passed to readConfiguration, which
    // dereferences it.
    FieldBinding b;
    b.list = resolve<Selector>(control, controls);
    b.control = b.list;
    b.label = resolveLabel(label, controls);
    return b;
}

Configuration readConfiguration(const std::vector<FieldBinding> &fields)
{
    Configuration c;
    for (const FieldBinding &b : fields) {
        FieldValue &v = c[b.field->field];
        if (b.list) {
            const int index = b.list->selectedIndex();
            // Index 0 is a real entry; only a negative index means nothing is selected.
            v = index >= 0 ? FieldValue(index) : std::nullopt;
        } else {
            v = textToInt32(b.text->text());
        }
    }
    return c;
}

void showConfiguration(const std::vector<FieldBinding> &fields, const Configuration &config)
{
    for (Field field : displayOrder()) {
        const FieldValue &v = config[field];
        if (!v)
            continue;
        // The Field value serves as the index, so fields must be ordered by it; at() throws if the
        // vector is too short.
        const FieldBinding &b = fields.at(static_cast<std::size_t>(field));
        if (b.list)
            b.list->setSelectedIndex(*v);
        else
            b.text->setText(QString::number(*v));
    }
}
