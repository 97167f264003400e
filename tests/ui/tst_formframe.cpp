// The whole form within reach on any screen: as it is where it fits, in a
// scrolled window the screen holds where it does not (a small screen, a
// large scale factor). The screen is the one the test runs on; CTest runs
// it on a small one (QT_SCALE_FACTOR=2) and on a large one.
#include "dark_pixels.h"
#include "form1_rig.h"
#include "formframe.h"
#include "mainwindow.h"

#include <QApplication>
#include <QImage>
#include <QMenuBar>
#include <QScreen>
#include <QScrollBar>
#include <QtTest>

#include <memory>

Q_DECLARE_METATYPE(QMargins)

namespace {
// Every control a person sees or uses.
QList<QWidget *> controls(Form1 &w)
{
    QList<QWidget *> out;
    for (QWidget *c : w.findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (!c->isHidden() && !c->objectName().isEmpty())
            out << c;
    return out;
}

QRect globalRect(const QWidget *w)
{
    return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

// As much of the control as the view can show at once is in view: all of it,
// or for one wider or taller than the view (the status line on a very small
// screen), the view's width or height of it.
bool inView(const FormFrame &frame, const QWidget *c)
{
    const QRect view = frame.viewport()->rect();
    const QRect rect(c->mapTo(frame.viewport(), QPoint(0, 0)), c->size());
    return (view & rect).size() == c->size().boundedTo(view.size());
}
} // namespace

class TestFormFrame : public QObject {
    Q_OBJECT
private slots:
    void fitOnScreen_data();
    void fitOnScreen();
    void wholeFormReachable();
    void windowWithMenusReachable();
    void focusScrollsIntoView();
    void givesTheFormBack();
};

void TestFormFrame::fitOnScreen_data()
{
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QMargins>("frame");
    QTest::addColumn<bool>("scrolls");
    QTest::addColumn<QSize>("size");

    // Windows 10 on 1920x1080, in device-independent pixels at each scale it
    // offers: a 40-pixel task bar at the bottom, a 31-pixel title bar, 8-pixel
    // borders; 17-pixel scroll bars.
    const QMargins windows(8, 31, 8, 8);
    QTest::newRow("100 %") << QRect(0, 0, 1920, 1040) << windows << false << QSize(977, 623);
    QTest::newRow("125 %") << QRect(0, 0, 1536, 824) << windows << false << QSize(977, 623);
    QTest::newRow("150 %") << QRect(0, 0, 1280, 680) << windows << false << QSize(977, 623);
    // 1097x577 leaves 538 pixels under the title bar: a vertical bar, which
    // still leaves the width.
    QTest::newRow("175 %") << QRect(0, 0, 1097, 577) << windows << true << QSize(994, 538);
    // Linux, QT_SCALE_FACTOR=2 on 1920x1080 and on 1280x1024: both bars.
    QTest::newRow("X11 1920x1080 x2")
        << QRect(0, 0, 960, 540) << QMargins() << true << QSize(960, 540);
    QTest::newRow("X11 1280x1024 x2")
        << QRect(0, 0, 640, 512) << QMargins(4, 24, 4, 4) << true << QSize(632, 484);
    QTest::newRow("exactly") << QRect(0, 0, 977, 623) << QMargins() << false << QSize(977, 623);
    QTest::newRow("a pixel too low")
        << QRect(0, 0, 977, 622) << QMargins() << true << QSize(977, 622);
    QTest::newRow("too narrow, room below")
        << QRect(0, 0, 970, 800) << QMargins() << true << QSize(970, 640);
    QTest::newRow("too narrow, no room below for the bar")
        << QRect(0, 0, 970, 630) << QMargins() << true << QSize(970, 630);
    QTest::newRow("task bar at the top")
        << QRect(0, 48, 1097, 569) << windows << true << QSize(994, 530);
}

void TestFormFrame::fitOnScreen()
{
    QFETCH(QRect, available);
    QFETCH(QMargins, frame);
    QFETCH(bool, scrolls);
    QFETCH(QSize, size);

    const ScreenFit fit = ::fitOnScreen(QSize(977, 623), frame, available, 17);
    QCOMPARE(fit.scrolls, scrolls);
    QCOMPARE(fit.size, size);
    if (!scrolls)
        return;
    // The window and its frame are inside the free area.
    QCOMPARE(fit.origin, available.topLeft());
    QVERIFY(available.contains(QRect(fit.origin, fit.size.grownBy(frame))));
    QCOMPARE(fit.down, size.height() < 623 + (fit.across ? 17 : 0));
    QCOMPARE(fit.across, size.width() < 977 + (fit.down ? 17 : 0));
}

void TestFormFrame::wholeFormReachable()
{
    rig::Window r;
    r.w.Command4->setEnabled(true); // as once connected
    const std::unique_ptr<FormFrame> frame = showFitted(r.w);
    QWidget *window = frame ? static_cast<QWidget *>(frame.get()) : &r.w;
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const QRect available = window->screen()->availableGeometry();
    qInfo("screen %dx%d free, scale %.2f: %s", available.width(), available.height(),
          window->devicePixelRatioF(), frame ? "scrolled" : "as it is");

    QVERIFY2(available.contains(window->frameGeometry()), "the window is larger than the screen");
    if (!frame) {
        // As it is, pixel for pixel.
        QVERIFY(r.w.isWindow());
        QCOMPARE(r.w.size(), QSize(977, 623));
    } else {
        QVERIFY(available.width() < 977 + 17 || available.height() < 623 + 17);
        // The bars reach every edge of the form.
        QCOMPARE(frame->horizontalScrollBar()->maximum(),
                 std::max(0, 977 - frame->viewport()->width()));
        QCOMPARE(frame->verticalScrollBar()->maximum(),
                 std::max(0, 623 - frame->viewport()->height()));
    }
    for (QWidget *c : controls(r.w)) {
        if (frame) {
            frame->showControl(c);
            QVERIFY2(inView(*frame, c), qPrintable(c->objectName()));
            const QRect view(frame->viewport()->mapToGlobal(QPoint(0, 0)),
                             frame->viewport()->size());
            QVERIFY2(available.contains(view & globalRect(c)), qPrintable(c->objectName()));
        } else {
            QVERIFY2(available.contains(globalRect(c)), qPrintable(c->objectName()));
        }
    }

    // Scrolled to, "置位" is drawn where it shows.
    QWidget *shown = frame ? frame->viewport() : &r.w;
    if (frame)
        frame->showControl(r.w.Command4);
    const QImage image = shown->grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    const QRect button(r.w.Command4->mapTo(shown, QPoint(0, 0)), r.w.Command4->size());
    const QRect caption(button.center() - QPoint(20, 10), QSize(40, 20));
    QVERIFY2(darkPixels(image, QRect(caption.topLeft() * ratio, caption.size() * ratio)) > 20,
             "no caption drawn on Command4");
}

// The program's window: the menu bar above the form, both within the screen,
// the form as it is or scrolled below the bar.
void TestFormFrame::windowWithMenusReachable()
{
    MemorySerialComm *comm = new MemorySerialComm;
    comm->addDevice(QStringLiteral("COM3"));
    MainWindow window{std::unique_ptr<SerialComm>(comm)};
    Form1 &form = window.form();
    form.Form_Load();
    window.showFitted();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QRect available = window.screen()->availableGeometry();
    QVERIFY2(available.contains(window.frameGeometry()), "the window is larger than the screen");
    const QWidget *bar = window.menuBar();
    QVERIFY(bar->isVisible());
    QCOMPARE(bar->mapTo(&window, QPoint(0, 0)), QPoint(0, 0));
    QCOMPARE(form.size(), QSize(977, 623));
    auto *frame = qobject_cast<FormFrame *>(window.centralWidget());
    if (!frame) {
        QCOMPARE(window.centralWidget(), &form);
        QCOMPARE(form.mapTo(&window, QPoint(0, 0)), QPoint(0, bar->height()));
        QCOMPARE(window.size(), QSize(977, 623 + bar->height()));
    } else {
        QCOMPARE(frame->widget(), &form);
        QCOMPARE(frame->mapTo(&window, QPoint(0, 0)), QPoint(0, bar->height()));
        QCOMPARE(frame->horizontalScrollBar()->maximum(),
                 std::max(0, 977 - frame->viewport()->width()));
        QCOMPARE(frame->verticalScrollBar()->maximum(),
                 std::max(0, 623 - frame->viewport()->height()));
    }
    for (QWidget *c : controls(form)) {
        if (frame) {
            frame->showControl(c);
            QVERIFY2(inView(*frame, c), qPrintable(c->objectName()));
        }
        const QRect shown = frame ? QRect(frame->viewport()->mapToGlobal(QPoint(0, 0)),
                                          frame->viewport()->size()) &
                                        globalRect(c)
                                  : globalRect(c);
        QVERIFY2(!shown.isEmpty() && available.contains(shown), qPrintable(c->objectName()));
    }
}

void TestFormFrame::focusScrollsIntoView()
{
    rig::Window r;
    FormFrame frame(&r.w);
    frame.resize(300, 200);
    frame.show();
    QApplication::setActiveWindow(&frame);
    QVERIFY(QTest::qWaitForWindowActive(&frame));
    const auto inView = [&frame](QWidget *c) { return ::inView(frame, c); };
    QVERIFY(!inView(r.w.Text9));
    // A handler pointing at a field (a refused preset value) brings it into view.
    r.w.Text9->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(inView(r.w.Text9), 5000);
    QVERIFY(frame.verticalScrollBar()->value() > 0);
    r.w.Text2->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(inView(r.w.Text2), 5000);
    QVERIFY(!inView(r.w.Text9));
    // So does the Tab key, from the field before it.
    r.w.Text8->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(inView(r.w.Text8), 5000);
    QTest::keyClick(r.w.Text8, Qt::Key_Tab);
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), r.w.Text9, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(inView(r.w.Text9), 5000);
}

void TestFormFrame::givesTheFormBack()
{
    rig::Window r;
    {
        FormFrame frame(&r.w);
        QCOMPARE(frame.widget(), &r.w);
        QCOMPARE(frame.windowTitle(), r.w.windowTitle());
        r.w.setWindowTitle(QStringLiteral("other"));
        QCOMPARE(frame.windowTitle(), QStringLiteral("other"));
        QCOMPARE(r.w.size(), QSize(977, 623)); // the form keeps its layout inside
    }
    // Still the operator's form: the frame's going deletes nothing of it.
    QVERIFY(r.w.isWindow());
    QCOMPARE(r.w.parentWidget(), nullptr);
    QCOMPARE(r.w.Command4->text(), QStringLiteral("置位"));
}

QTEST_MAIN(TestFormFrame)
#include "tst_formframe.moc"
