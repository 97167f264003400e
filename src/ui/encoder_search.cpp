/*
 * Searches one serial port for an encoder at unknown line settings and can set it back to the
 * tool's own. start() scans on a worker thread, scanned() judges the report, and offerRestore()
 * may start a second run that ends in restored(). The dialogs and the form are touched on the
 * window's thread only; the worker posts its progress there. m_waiter carries a cancel to the
 * worker, and finished() is emitted once the outcome has been told.
 */
#include "encoder_search.h"

#include "form1.h"
#include "network_address.h"
#include "register_map.h"
#include "selector.h"
#include "serialerror.h"
#include "transportchooser.h"

#include <QCoreApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QThread>

#include <algorithm>

EncoderSearch::EncoderSearch(Form1 &form, QObject *parent) : QObject(parent), m_form(form)
{
    // As encoder-cli scan: one try a setting, the encoder at any address.
    m_options.retries = 0;
    m_options.anyAddress = kAnyAddress;
}

EncoderSearch::~EncoderSearch()
{
    // A QThread must not be deleted while it runs, so the work is asked to stop and then waited
    // for. This blocks until the current step returns.
    if (m_thread) {
        m_waiter->stop();
        m_thread->wait();
        delete m_thread;
    }
}

QString EncoderSearch::lineText(const LineChoice &line) const
{
    return tr("%1 波特、%2")
        .arg(listEntries(Field::Baud).value(line.baudIndex),
             QCoreApplication::translate(
                 "Field", listEntries(Field::Parity).value(line.parityIndex).toUtf8().constData()));
}

void EncoderSearch::runOffThread(std::function<void(SerialComm &, StoppableWaiter &)> work,
                                 std::function<void()> done)
{
    m_waiter = std::make_shared<StoppableWaiter>();
    // The worker holds its own reference, so the waiter outlives end(), which resets the member.
    const std::shared_ptr<StoppableWaiter> waiter = m_waiter;
    const CommFactory make = m_makeComm;
    m_thread = QThread::create([waiter, make, work] {
        // Made, used and ended on this thread, as its sockets need.
        const std::unique_ptr<SerialComm> comm =
            make ? make() : std::make_unique<TransportChooser>();
        work(*comm, *waiter);
        try {
            comm->setPortOpen(false);
        } catch (const SerialException &) {
            // Closing what went away already.
        }
    });
    // With `this` as context the handler runs on this object's thread. m_thread is cleared before
    // done(), because scanned() can lead to offerRestore(), which stores a new thread there.
    connect(m_thread, &QThread::finished, this, [this, done] {
        m_thread->deleteLater();
        m_thread = nullptr;
        done();
    });
    m_thread->start();
}

void EncoderSearch::start()
{
    if (m_thread)
        return;
    m_port = m_form.Combo1->currentText().trimmed();
    if (m_port.isEmpty()) {
        m_form.tell(tr("请先在“端口号”中选择或输入要搜索的串口"));
        emit finished();
        return;
    }
    // The search needs the port to itself.
    if (m_form.MSComm1->portOpen())
        m_form.Command1_Click();
    // Only a first estimate for the bar; showProgress() sets the maximum the scan itself reports.
    const int of = int(scanOrder().size());
    m_dialog = new QProgressDialog(tr("正在 %1 上搜索编码器…").arg(m_port), tr("取消"), 0, of,
                                   m_form.window());
    m_dialog->setObjectName(QStringLiteral("searchDialog"));
    m_dialog->setWindowTitle(tr("搜索编码器"));
    m_dialog->setWindowModality(Qt::WindowModal);
    // Reaching the maximum must neither hide nor reset the dialog; closeDialog() decides when it
    // goes.
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
    m_dialog->setMinimumDuration(0);
    m_dialog->setValue(0);
    connect(m_dialog, &QProgressDialog::canceled, this, [this] {
        if (m_waiter)
            m_waiter->stop();
    });
    m_dialog->show();

    // Shared by the worker, which fills it, and the handler, which reads it only after the thread
    // has finished, so no lock is needed.
    auto report = std::make_shared<ScanReport>();
    const QString port = m_port;
    const TransactionOptions options = m_options;
    runOffThread(
        [this, report, port, options](SerialComm &comm, StoppableWaiter &waiter) {
            *report = scanPorts(
                comm, waiter, {port}, kAnyAddress, options, {},
                [this](const QString &, const LineChoice &line, int number, int of) {
                    // Called on the worker thread, where widgets must not be touched, so the
                    // update is queued to the window's thread.
                    QMetaObject::invokeMethod(
                        this, [this, line, number, of] { showProgress(line, number, of); },
                        Qt::QueuedConnection);
                },
                [&waiter] { return waiter.stopped(); });
        },
        [this, report] { scanned(*report); });
}

void EncoderSearch::showProgress(const LineChoice &line, int number, int of)
{
    // A report still in the queue after a cancel is dropped.
    if (!m_dialog || !m_waiter || m_waiter->stopped())
        return;
    m_dialog->setMaximum(of);
    // The bar counts finished tries: during try 3 it stands at 2.
    m_dialog->setValue(number - 1);
    m_dialog->setLabelText(
        tr("正在 %1 上尝试 %2（%3/%4）").arg(m_port, lineText(line)).arg(number).arg(of));
}

// Hidden at once: the box that follows runs its own event loop, in which a
// deferred delete would not happen.
void EncoderSearch::closeDialog()
{
    if (!m_dialog)
        return;
    m_dialog->hide();
    m_dialog->deleteLater();
    m_dialog = nullptr;
}

void EncoderSearch::scanned(const ScanReport &report)
{
    closeDialog();
    // A cancelled search ends without a box.
    if (report.stopped)
        return end();
    if (!report.hits.isEmpty()) {
        const ScanHit &hit = report.hits.first();
        // A hit on a server's line is only explained, and the port is then opened as it is. A hit
        // at other settings goes to offerRestore(). One at the default LineChoice needs nothing
        // but opening the port.
        if (hit.boxLine) {
            m_form.tell(tr("在 %1 上找到了编码器").arg(m_port),
                        tr("tcp:// 线路的通讯参数是串口服务器自己的，本工具无法更改。要把编码器"
                           "恢复为 115200 波特、无校验，请用 rfc2217:// 连接该服务器，或在服务器上"
                           "设置。"));
        } else if (!(hit.line == LineChoice{})) {
            return offerRestore(hit);
        }
        // Command1_Click() toggles, so calling it on an open port would close it.
        if (!m_form.MSComm1->portOpen())
            m_form.Command1_Click();
        return end();
    }
    QString why;
    // One port was scanned, so one result is expected; value(0) yields a default one for an empty
    // list.
    const ScanPort scanned = report.ports.value(0);
    switch (scanned.end) {
    case ScanPort::End::ServersOnly:
        why = tr("tcp:// 线路只能以串口服务器自己的通讯参数尝试，本工具无法更改它们；用 "
                 "rfc2217:// 连接该服务器，可逐一尝试全部 %1 种通讯参数。")
                  .arg(scanned.of);
        break;
    case ScanPort::End::NotOpened:
        // In the window's own words for the failure, as "打开串口" would say it.
        why = scanned.error ? serialErrorHint(*scanned.error, lineName(m_port))
                            : tr("无法打开串口（%1）。").arg(scanned.why.translated());
        break;
    case ScanPort::End::Lost:
        why = tr("尝试了 %1 种通讯参数后线路断开（%2）。")
                  .arg(scanned.tried)
                  .arg(scanned.why.translated());
        break;
    case ScanPort::End::AllTried:
    case ScanPort::End::Found:
        why = tr("全部 %1 种通讯参数都没有应答：请检查接线和电源。").arg(scanned.of);
        break;
    }
    m_form.tell(tr("在 %1 上没有找到编码器").arg(m_port), why);
    end();
}

void EncoderSearch::offerRestore(const ScanHit &hit)
{
    if (!hit.configuration) {
        m_form.tell(
            tr("在 %1 上找到了编码器（%2），但无法读取它的配置").arg(m_port, lineText(hit.line)),
            hit.configurationError.translated());
        return end();
    }
    if (!m_form.ask(tr("在 %1 上找到了编码器：%2").arg(m_port, lineText(hit.line)),
                    tr("本工具总以 115200 波特、无校验打开串口，无法在这些通讯参数下与它通讯。\n"
                       "把编码器恢复为 115200 波特、无校验，然后重新打开串口？"),
                    tr("恢复")))
        return end();
    // The range 0 to 0 shows a busy bar, and the empty button text leaves out the cancel button.
    m_dialog = new QProgressDialog(tr("正在把编码器恢复为 115200 波特、无校验…"), QString(), 0, 0,
                                   m_form.window());
    m_dialog->setObjectName(QStringLiteral("restoreDialog"));
    m_dialog->setWindowTitle(tr("搜索编码器"));
    m_dialog->setWindowModality(Qt::WindowModal);
    m_dialog->setMinimumDuration(0);
    m_dialog->show();
    auto result = std::make_shared<std::pair<bool, Phrase>>(false, Phrase());
    // A write is worth a second try: the scan's single try was for speed.
    TransactionOptions options = m_options;
    // Raises a low count and keeps a higher one: 0 becomes 2, 5 stays 5.
    options.retries = std::max(options.retries, 2);
    runOffThread(
        [hit, options, result](SerialComm &comm, StoppableWaiter &waiter) {
            result->first =
                restoreToolLine(comm, waiter, hit, kAnyAddress, options, &result->second);
        },
        [this, result] { restored(result->first, result->second.translated()); });
}

void EncoderSearch::restored(bool ok, const QString &error)
{
    closeDialog();
    // After a failure the port stays closed, since the encoder may not answer at the tool's
    // settings.
    if (!ok)
        m_form.tell(tr("无法恢复编码器的通讯参数"), error);
    else if (!m_form.MSComm1->portOpen())
        m_form.Command1_Click();
    end();
}

void EncoderSearch::end()
{
    // Reset before the signal, so that a slot which starts another search keeps its new waiter.
    m_waiter.reset();
    emit finished();
}
