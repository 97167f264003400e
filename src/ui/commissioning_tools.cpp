/*
 * Adds two actions to the window's tools menu and keeps their texts in the current language.
 * addCommissioningTools() creates them without text; the ToolTexts object it installs as event
 * filter names them at once and again at each language change. Triggering an action opens its view
 * for the form.
 */
#include "commissioning_tools.h"

#include "change_record_view.h"
#include "form1.h"
#include "mainwindow.h"
#include "position_view.h"

#include <QAction>
#include <QEvent>
#include <QMenu>

namespace {
// Names the actions again when the window's language changes.
class ToolTexts : public QObject {
public:
    ToolTexts(CommissioningTools tools, QObject *parent) : QObject(parent), m_tools(tools)
    {
        // Gives the actions their first texts, as they are created with empty ones.
        retranslate();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::LanguageChange)
            retranslate();
        // The base class returns false, so the window still handles the event itself.
        return QObject::eventFilter(watched, event);
    }

private:
    void retranslate()
    {
        m_tools.positionView->setText(MainWindow::tr("位置曲线(&P)"));
        m_tools.changeRecord->setText(MainWindow::tr("通讯记录(&R)"));
    }

    CommissioningTools m_tools;
};
} // namespace

CommissioningTools addCommissioningTools(MainWindow &window)
{
    QMenu *menu = window.toolsMenu();
    menu->addSeparator();
    CommissioningTools tools;
    tools.positionView = menu->addAction(QString());
    tools.positionView->setObjectName(QStringLiteral("positionViewAction"));
    tools.positionView->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    tools.changeRecord = menu->addAction(QString());
    tools.changeRecord->setObjectName(QStringLiteral("changeRecordAction"));
    tools.changeRecord->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    // Also from the tools' own windows: one opens the other.
    for (QAction *a : {tools.positionView, tools.changeRecord})
        a->setShortcutContext(Qt::ApplicationShortcut);
    Form1 &form = window.form();
    // With the form as context, the connection ends when the form is destroyed, before the
    // captured reference could dangle.
    QObject::connect(tools.positionView, &QAction::triggered, &form,
                     [&form] { openPositionView(form); });
    QObject::connect(tools.changeRecord, &QAction::triggered, &form,
                     [&form] { openChangeRecordView(form); });
    // The window is the filter's parent and deletes it.
    window.installEventFilter(new ToolTexts(tools, &window));
    return tools;
}
