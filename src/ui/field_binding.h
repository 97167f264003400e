#pragma once

#include "configuration.h"

#include <QHash>
#include <QString>

#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QWidget;
class Selector;

// The one place that names a field's control and label: the window's object
// names, which the older design gave them.
struct ControlNames {
    Field field;
    const char *control;
    const char *label; // nullptr when the control has no label
};

// Every field of the register map, the position included.
const std::vector<ControlNames> &controlNames();
const ControlNames &controlNamesOf(Field field);
// The field a control shows; nothing for a control no field stands behind.
std::optional<Field> fieldOfControl(const QString &control);

// A field's control and the label that names it, resolved once when the window
// is built, so that no handler looks a control up by its name.
struct FieldBinding {
    const ConfigField *field = nullptr; // none for the port selector
    QWidget *control = nullptr;
    QLineEdit *text = nullptr; // number fields
    Selector *list = nullptr;  // list fields
    QLabel *label = nullptr;   // none when the field has no label
};

// Resolves `field` among `controls` (by object name): a number field must be a
// QLineEdit, a list field a Selector, its label a QLabel. Throws
// std::logic_error when one is missing or of another kind.
FieldBinding bindField(const ConfigField &field, const QHash<QString, QWidget *> &controls);

// The same for a selector and its label that no register stands behind.
FieldBinding bindSelector(const char *control, const char *label,
                          const QHash<QString, QWidget *> &controls);

// What the controls of `fields` (bound in the order of configFields()) hold:
// a number box's text as the operator's number rule reads it, a list's
// selected entry; nothing for a text that is no number or no entry chosen.
Configuration readConfiguration(const std::vector<FieldBinding> &fields);

// Shows the fields `config` holds, in display order; the others stay as they are.
void showConfiguration(const std::vector<FieldBinding> &fields, const Configuration &config);
