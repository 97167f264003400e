#pragma once

#include <QComboBox>

// A drop-down with an editable text field and a fixed list. Typed text never
// becomes an entry, and once the operator types, no entry counts as selected.
class Selector : public QComboBox {
    Q_OBJECT
public:
    explicit Selector(QWidget *parent = nullptr);

    // Zero-based; -1 when none is selected or the operator typed since.
    int selectedIndex() const;
    // Selects the entry and shows its text; throws std::out_of_range for an
    // index outside the list.
    void setSelectedIndex(int index);
    // Removes every entry and empties the text field.
    void clearAll();
    // Shows a text with no entry selected (start-up texts).
    void showUnselected(const QString &text);

    // Emits popupAboutToShow() first, so the list can be built anew.
    void showPopup() override;

signals:
    void popupAboutToShow();

private:
    bool m_typed = false;
};
