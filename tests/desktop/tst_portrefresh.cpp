// Opening the port list on the real serial layer: every open of the devices
// behind the list is counted by the kernel (inotify), and opening the list
// must add none.

#include "form1.h"
#include "pty_pair.h"
#include "qtserialcomm.h"
#include "selector.h"

#include <QFile>
#include <QPushButton>
#include <QtTest>

#include <memory>
#include <sys/inotify.h>
#include <unistd.h>

namespace {
// Counts the opens of one device file by any process; the kernel queues the
// event before open() returns, so a count read afterwards is complete.
class OpenCounter {
public:
    explicit OpenCounter(const QString &path) : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (m_fd >= 0)
            m_watch = ::inotify_add_watch(m_fd, QFile::encodeName(path).constData(), IN_OPEN);
    }
    ~OpenCounter()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    OpenCounter(const OpenCounter &) = delete;
    OpenCounter &operator=(const OpenCounter &) = delete;

    bool isValid() const { return m_fd >= 0 && m_watch >= 0; }
    // -1 once the kernel's queue overflowed: the count is then unknown.
    int opens()
    {
        alignas(inotify_event) char buf[4096];
        ssize_t n;
        while ((n = ::read(m_fd, buf, sizeof buf)) > 0) {
            for (char *p = buf; p < buf + n;) {
                const auto *e = reinterpret_cast<const inotify_event *>(p);
                if (e->mask & IN_Q_OVERFLOW)
                    m_overflow = true;
                if (e->mask & IN_OPEN)
                    ++m_opens;
                p += sizeof(inotify_event) + e->len;
            }
        }
        return m_overflow ? -1 : m_opens;
    }

private:
    int m_fd;
    int m_watch = -1;
    int m_opens = 0;
    bool m_overflow = false;
};

// The real serial control with COM5 on a pseudo-terminal and no other COM
// port; the adapters are the pseudo-terminals the test has plugged in.
class PtyPorts : public QtSerialComm {
public:
    QString com5;
    QStringList plugged;
    QStringList adapterDevices() const override { return plugged; }

protected:
    QString deviceForPort(int n) const override
    {
        return n == 5 ? com5 : QStringLiteral("/nonexistent/ttyS%1").arg(n - 1);
    }
};

QStringList entries(const Selector *combo)
{
    QStringList list;
    for (int i = 0; i < combo->count(); ++i)
        list << combo->itemText(i);
    return list;
}

void openList(Form1 &w)
{
    w.Combo1->showPopup();
    // The adapters are looked for off the window's thread.
    QTRY_VERIFY_WITH_TIMEOUT(!w.listingPorts(), 10000);
    w.Combo1->hidePopup();
}
} // namespace

class TestPortRefresh : public QObject {
    Q_OBJECT
private slots:
    void refreshOpensNothing();
};

void TestPortRefresh::refreshOpensNothing()
{
    PtyPair com, adapter;
    QVERIFY(com.isValid() && adapter.isValid());
    OpenCounter comOpens(com.slavePath());
    OpenCounter adapterOpens(adapter.slavePath());
    QVERIFY(comOpens.isValid() && adapterOpens.isValid());

    auto *comm = new PtyPorts;
    comm->com5 = com.slavePath();
    Form1 w{std::unique_ptr<SerialComm>(comm)};
    QStringList boxes;
    w.setMessageBox([&boxes](const QString &text, const QString &) { boxes << text; });

    w.Form_Load();
    QCOMPARE(entries(w.Combo1), QStringList{QStringLiteral("COM5")});
    // The start-up probe opens the port: the counter sees it.
    const int probed = comOpens.opens();
    QVERIFY(probed >= 1);

    comm->plugged = {adapter.slavePath()};
    openList(w);
    QCOMPARE(entries(w.Combo1), (QStringList{QStringLiteral("COM5"), adapter.slavePath()}));
    QCOMPARE(w.Combo1->currentText(), QStringLiteral("COM5"));
    QCOMPARE(comOpens.opens(), probed);
    QCOMPARE(adapterOpens.opens(), 0);

    comm->plugged.clear();
    openList(w);
    openList(w);
    QCOMPARE(entries(w.Combo1), QStringList{QStringLiteral("COM5")});
    QCOMPARE(comOpens.opens(), probed);
    QCOMPARE(adapterOpens.opens(), 0);

    // Opening the port is what opens the device.
    w.Command1_Click();
    QVERIFY(comm->portOpen());
    QVERIFY(comOpens.opens() > probed);
    w.Command1_Click();
    QVERIFY(!comm->portOpen());
    QVERIFY(boxes.isEmpty());
}

QTEST_MAIN(TestPortRefresh)
#include "tst_portrefresh.moc"
