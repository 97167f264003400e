#include "selector.h"

#include <QLineEdit>

#include <stdexcept>

Selector::Selector(QWidget *parent) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // A completer would pick entries while the operator types.
    setCompleter(nullptr);
    // Return or leaving the field would otherwise select an entry whose text
    // was typed, so typed text would count as a selection.
    disconnect(lineEdit(), &QLineEdit::editingFinished, this, nullptr);
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] { m_typed = true; });
    connect(this, qOverload<int>(&QComboBox::activated), this, [this] { m_typed = false; });
}

int Selector::selectedIndex() const
{
    return m_typed ? -1 : currentIndex();
}

void Selector::setSelectedIndex(int index)
{
    if (index < 0 || index >= count())
        throw std::out_of_range("list index out of range");
    setCurrentIndex(index);
    // Also when the index was current already: the typed text goes.
    setEditText(itemText(index));
    m_typed = false;
}

void Selector::clearAll()
{
    clear();
    clearEditText();
    m_typed = false;
}

void Selector::showUnselected(const QString &text)
{
    setCurrentIndex(-1);
    setEditText(text);
    m_typed = false;
}

void Selector::showPopup()
{
    emit popupAboutToShow();
    QComboBox::showPopup();
}
