#pragma once

#include "scan.h"

#include <QObject>
#include <QPointer>
#include <QProgressDialog>
#include <QString>

#include <functional>
#include <memory>

class Form1;
class QProgressDialog;
class QThread;
class SerialComm;

// 工具 > 搜索编码器: encoder-cli's scan over the line of the port the form
// names, off the window's thread, in a dialog with its progress and a cancel
// button. An encoder found at other line settings is offered to be set back
// to the window's (115200 baud, no parity), and the port is opened again.
class EncoderSearch : public QObject {
    Q_OBJECT
public:
    // Makes the serial control each search uses, on the search's thread.
    using CommFactory = std::function<std::unique_ptr<SerialComm>()>;

    explicit EncoderSearch(Form1 &form, QObject *parent = nullptr);
    ~EncoderSearch() override;

    void setCommFactory(CommFactory factory) { m_makeComm = std::move(factory); }
    // The options of each transaction; encoder-cli scan's by default.
    void setOptions(const TransactionOptions &options) { m_options = options; }

    // Starts a search of the port the form names; nothing while one runs.
    void start();
    bool running() const { return m_thread != nullptr; }
    // The dialog while a search or a restore runs.
    QProgressDialog *dialog() const { return m_dialog; }

signals:
    // A search has ended, with whatever it told the operator.
    void finished();

private:
    void showProgress(const LineChoice &line, int number, int of);
    void scanned(const ScanReport &report);
    void offerRestore(const ScanHit &hit);
    void restored(bool ok, const QString &error);
    void end();
    void closeDialog();
    QString lineText(const LineChoice &line) const;
    // Runs `work` on a thread of its own with a serial control made for it
    // and a waiter `cancel` can stop; `done` runs on this thread after.
    void runOffThread(std::function<void(SerialComm &, StoppableWaiter &)> work,
                      std::function<void()> done);

    Form1 &m_form;
    CommFactory m_makeComm;
    TransactionOptions m_options;
    QString m_port;
    QPointer<QProgressDialog> m_dialog;
    QThread *m_thread = nullptr;
    std::shared_ptr<StoppableWaiter> m_waiter;
};
