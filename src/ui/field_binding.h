#pragma once

#include "register_map.h"

#include <QHash>
#include <QString>

#include <vector>

class QLabel;
class QLineEdit;
class QWidget;
class Selector;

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
