/*
 * Shows the change log in a window, filtered by port and date, and exports the shown rows as CSV.
 * reload() reads the log into m_all and refills the port list; a changed filter only sifts m_all
 * again. Both end in showLines(), which fills the table and keeps the same texts in m_rows for the
 * count and the export. A change of language renews the captions and the count but leaves the rows
 * as they were built.
 */
#include "change_record_view.h"
#include "window_trace.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QTableWidget>
#include <QVBoxLayout>

ChangeRecordView::ChangeRecordView(ChangeLog log, QWidget *parent)
    : QWidget(parent), m_log(std::move(log))
{
    setObjectName(QStringLiteral("ChangeRecordView"));
    // Makes it a window of its own although it has a parent; the parent still owns and deletes it.
    setWindowFlag(Qt::Window);
    resize(900, 480);

    portBox = new QComboBox(this);
    portBox->setObjectName(QStringLiteral("portBox"));
    dateBox = new QCheckBox(this);
    dateBox->setObjectName(QStringLiteral("dateBox"));
    const auto dateEdit = [this](const char *name) {
        auto *d = new QDateEdit(QDate::currentDate(), this);
        d->setObjectName(QString::fromLatin1(name));
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        // The dates start disabled to match the unchecked dateBox, whose toggled signal switches
        // them.
        d->setEnabled(false);
        return d;
    };
    fromDate = dateEdit("fromDate");
    toDate = dateEdit("toDate");
    reloadButton = new QPushButton(this);
    reloadButton->setObjectName(QStringLiteral("reloadButton"));
    csvButton = new QPushButton(this);
    csvButton->setObjectName(QStringLiteral("csvButton"));
    countLabel = new QLabel(this);
    countLabel->setObjectName(QStringLiteral("countLabel"));

    table = new QTableWidget(0, int(header().size()), this);
    table->setObjectName(QStringLiteral("changeTable"));
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->setVisible(false);

    auto *filters = new QHBoxLayout;
    m_portCaption = new QLabel(this);
    m_portCaption->setBuddy(portBox);
    m_fromCaption = new QLabel(this);
    m_fromCaption->setBuddy(fromDate);
    m_toCaption = new QLabel(this);
    m_toCaption->setBuddy(toDate);
    for (QWidget *w : std::initializer_list<QWidget *>{m_portCaption, portBox, dateBox,
                                                       m_fromCaption, fromDate, m_toCaption, toDate,
                                                       reloadButton, csvButton})
        filters->addWidget(w);
    filters->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(table, 1);
    layout->addWidget(countLabel);

    // Works on the lines already in memory; only reload() goes back to the log.
    const auto refilter = [this] { showLines(shownChanges(m_all, filter())); };
    connect(portBox, &QComboBox::currentIndexChanged, this, refilter);
    connect(dateBox, &QCheckBox::toggled, this, [this, refilter](bool on) {
        fromDate->setEnabled(on);
        toDate->setEnabled(on);
        refilter();
    });
    connect(fromDate, &QDateEdit::dateChanged, this, refilter);
    connect(toDate, &QDateEdit::dateChanged, this, refilter);
    connect(reloadButton, &QPushButton::clicked, this, &ChangeRecordView::reload);
    connect(csvButton, &QPushButton::clicked, this, [this] {
        // m_chooseFile is looked up at the click, so it may be assigned after this connection, as
        // happens below. An empty path means the dialog was cancelled.
        const QString path = m_chooseFile(tr("导出 CSV"), tr("CSV 文件 (*.csv)"));
        if (!path.isEmpty())
            exportCsv(path);
    });
    m_chooseFile = [this](const QString &caption, const QString &filter) {
        return QFileDialog::getSaveFileName(this, caption, QString(), filter);
    };
    m_messageBox = [this](const QString &text) {
        QMessageBox::warning(this, windowTitle(), text);
    };
    // The captions come first; reload() then adds the entry for all ports and fills the table.
    retranslate();
    reload();
}

void ChangeRecordView::retranslate()
{
    setWindowTitle(tr("通讯记录"));
    portBox->setAccessibleName(tr("端口"));
    dateBox->setText(tr("按日期"));
    fromDate->setAccessibleName(tr("从"));
    toDate->setAccessibleName(tr("到"));
    reloadButton->setText(tr("刷新"));
    csvButton->setText(tr("导出 CSV"));
    table->setHorizontalHeaderLabels(header());
    table->setAccessibleName(tr("通讯记录"));
    m_portCaption->setText(tr("端口"));
    m_fromCaption->setText(tr("从"));
    m_toCaption->setText(tr("到"));
    // The box is still empty when the constructor calls this. Later, entry 0 is renamed in place,
    // which keeps the chosen port.
    if (portBox->count() > 0)
        portBox->setItemText(0, allPorts());
}

void ChangeRecordView::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
        showCount();
    }
    QWidget::changeEvent(event);
}

QString ChangeRecordView::allPorts()
{
    return tr("全部端口");
}

void ChangeRecordView::showCount()
{
    countLabel->setText(tr("显示 %1 条，共 %2 条").arg(m_rows.size()).arg(m_all.size()));
}

QStringList ChangeRecordView::header()
{
    return {tr("编号"), tr("时间"), tr("程序"), tr("操作"), tr("端口"), tr("结果"),
            tr("异常码"), tr("写入"), tr("读回"), tr("错误")};
}

ChangeFilter ChangeRecordView::filter() const
{
    ChangeFilter f;
    // Tested by index, not by text, because entry 0 is the translated caption for all ports. Index
    // -1, an empty box, sets no port either.
    if (portBox->currentIndex() > 0)
        f.port = portBox->currentText();
    if (dateBox->isChecked()) {
        f.from = fromDate->date();
        f.to = toDate->date();
    }
    return f;
}

void ChangeRecordView::reload()
{
    m_all = m_log.readAll();
    // Must be taken before clear() below, which drops the selection.
    const QString chosen = portBox->currentIndex() > 0 ? portBox->currentText() : QString();
    {
        // Clearing and refilling move the current index, and each move would run the filter on a
        // half-filled box. The blocker ends with this block, and showLines() then runs once.
        const QSignalBlocker quiet(portBox);
        portBox->clear();
        portBox->addItem(allPorts());
        portBox->addItems(recordedPorts(m_all));
        const int again = chosen.isEmpty() ? 0 : portBox->findText(chosen);
        // findText() gives -1 when the chosen port is no longer in the record; the view then falls
        // back to all ports.
        portBox->setCurrentIndex(again > 0 ? again : 0);
    }
    showLines(shownChanges(m_all, filter()));
}

void ChangeRecordView::showLines(const std::vector<nlohmann::json> &lines)
{
    m_rows.clear();
    table->setRowCount(int(lines.size()));
    for (int r = 0; r < int(lines.size()); ++r) {
        const QStringList columns = changeColumns(lines[std::size_t(r)]);
        m_rows.push_back(columns);
        // The table takes ownership of the item and deletes the one it replaces.
        for (int c = 0; c < columns.size(); ++c)
            table->setItem(r, c, new QTableWidgetItem(columns.at(c)));
    }
    table->resizeColumnsToContents();
    showCount();
    qCDebug(lcEncoderWindow).noquote() << "record" << countLabel->text();
}

bool ChangeRecordView::exportCsv(const QString &path)
{
    // Built from m_rows, so the file holds the rows that the filter lets through, not the whole
    // log.
    const QByteArray text = csvText(header(), m_rows);
    QSaveFile file(path);
    // The tests run in order and stop at the first failure. QSaveFile replaces the target only in
    // commit(), so after a failed or short write an existing file at path keeps its content.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        m_messageBox(tr("无法导出到 %1：%2").arg(path, file.errorString()));
        return false;
    }
    return true;
}

ChangeRecordView *openChangeRecordView(QWidget &form)
{
    // One view per form: closing the window only hides it, so it is found again here with its
    // filters. A new view loads the log in its constructor, so just the existing one needs
    // reload().
    auto *view = form.findChild<ChangeRecordView *>(QString(), Qt::FindDirectChildrenOnly);
    if (!view)
        view = new ChangeRecordView(ChangeLog(), &form);
    else
        view->reload();
    view->show();
    view->raise();
    view->activateWindow();
    return view;
}
