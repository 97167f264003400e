#include "selector.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QLineEdit>

#include <stdexcept>

namespace {
// Qt names an editable combo box by its text on Linux and leaves the name to
// the label relation; screen readers and UI automation look fields up by name.
class SelectorAccessible : public QAccessibleWidget {
public:
    explicit SelectorAccessible(QComboBox *combo) : QAccessibleWidget(combo, QAccessible::ComboBox)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name:
            return widget()->accessibleName();
        case QAccessible::Value:
            return static_cast<QComboBox *>(widget())->currentText();
        default:
            return QAccessibleWidget::text(t);
        }
    }

    // As Qt's own combo box: the list first, then the edit field.
    int childCount() const override { return 2; }

    QAccessibleInterface *child(int index) const override
    {
        auto *combo = static_cast<QComboBox *>(widget());
        QObject *const children[] = {combo->view(), combo->lineEdit()};
        return index >= 0 && index < 2 && children[index]
                   ? QAccessible::queryAccessibleInterface(children[index])
                   : nullptr;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        for (int i = 0; i < 2; ++i) {
            if (QAccessibleInterface *c = this->child(i); c && c == child)
                return i;
        }
        return -1;
    }

    QStringList actionNames() const override
    {
        return QStringList(showMenuAction()) + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &action) override
    {
        if (action == showMenuAction())
            static_cast<QComboBox *>(widget())->showPopup();
        else
            QAccessibleWidget::doAction(action);
    }
};

QAccessibleInterface *accessibleSelector(const QString &className, QObject *object)
{
    if (className == QLatin1String("Selector") && object && object->isWidgetType())
        return new SelectorAccessible(static_cast<QComboBox *>(object));
    return nullptr;
}
} // namespace

Selector::Selector(QWidget *parent) : QComboBox(parent)
{
    // Before anything asks for this control's interface.
    static const bool accessibleInstalled = [] {
        QAccessible::installFactory(accessibleSelector);
        return true;
    }();
    Q_UNUSED(accessibleInstalled);
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // A completer would pick entries while the operator types.
    setCompleter(nullptr);
    // Return or leaving the field would otherwise select an entry whose text
    // was typed, so typed text would count as a selection.
    disconnect(lineEdit(), &QLineEdit::editingFinished, this, nullptr);
    // textChanged, not textEdited: text set by a program or through the
    // accessible text interface must unselect as typing does, or a save would
    // write the old entry while the field shows another text. The combo box
    // puts an entry's text into the field before it reports the entry chosen.
    connect(lineEdit(), &QLineEdit::textChanged, this, [this] { m_unselected = true; });
    connect(this, &QComboBox::currentIndexChanged, this, [this] { m_unselected = false; });
    connect(this, qOverload<int>(&QComboBox::activated), this, [this] { m_unselected = false; });
}

int Selector::selectedIndex() const
{
    return m_unselected ? -1 : currentIndex();
}

void Selector::setSelectedIndex(int index)
{
    if (index < 0 || index >= count())
        throw std::out_of_range("list index out of range");
    setCurrentIndex(index);
    // Also when the index was current already: the typed text goes.
    setEditText(itemText(index));
    m_unselected = false;
}

void Selector::clearAll()
{
    clear();
    clearEditText();
    m_unselected = false;
}

void Selector::showUnselected(const QString &text)
{
    setCurrentIndex(-1);
    setEditText(text);
    m_unselected = false;
}

void Selector::showPopup()
{
    emit popupAboutToShow();
    QComboBox::showPopup();
}
