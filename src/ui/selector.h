#pragma once

#include <QComboBox>

// A drop-down with an editable text field and a fixed list. An entry counts
// as selected only while the field shows it because it was chosen: any other
// change of the field's text (typing, setEditText, assistive technology's text
// interface) leaves no entry selected, and text never becomes an entry.
class Selector : public QComboBox {
    Q_OBJECT
public:
    explicit Selector(QWidget *parent = nullptr);

    // Zero-based; -1 when none is selected or the field's text changed since.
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
    bool m_unselected = false; // the field's text changed since an entry was chosen
};
