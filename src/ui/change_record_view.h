#pragma once

#include "change_log.h"
#include "change_table.h"

#include <QWidget>

#include <functional>

class Form1;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTableWidget;

// 通讯记录: the record of changes written to an encoder on this machine, by
// the window and encoder-cli, as a table, newest first, filtered by port or
// by date, and exported as CSV.
class ChangeRecordView : public QWidget {
    Q_OBJECT
public:
    explicit ChangeRecordView(ChangeLog log = ChangeLog(), QWidget *parent = nullptr);

    // Asks for the file to export to; an empty name exports nothing. Tests replace it.
    using FileChooser = std::function<QString(const QString &caption, const QString &filter)>;
    void setFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }
    using MessageBox = std::function<void(const QString &text)>;
    void setMessageBox(MessageBox box) { m_messageBox = std::move(box); }

    // Reads the record again and shows what the filter lets through.
    void reload();
    // The rows shown as CSV, with the table's header.
    bool exportCsv(const QString &path);

    static QStringList header();

    QTableWidget *table;
    QComboBox *portBox;
    QCheckBox *dateBox;
    QDateEdit *fromDate, *toDate;
    QPushButton *reloadButton, *csvButton;
    QLabel *countLabel;

protected:
    void changeEvent(QEvent *event) override;

private:
    // Every fixed text in the language installed.
    void retranslate();
    static QString allPorts();
    void showCount();
    void showLines(const std::vector<nlohmann::json> &lines);
    ChangeFilter filter() const;

    ChangeLog m_log;
    std::vector<nlohmann::json> m_all;
    std::vector<QStringList> m_rows;
    FileChooser m_chooseFile;
    MessageBox m_messageBox;
    QLabel *m_portCaption, *m_fromCaption, *m_toCaption;
};

// The form's record view, made at its first call, raised at each.
ChangeRecordView *openChangeRecordView(QWidget &form);
