#include "app_icon.h"
#include "form1_rig.h"

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QtTest>

// The window's icon: the code disc rendered from the SVG at build time, in
// the sizes a title bar, a taskbar and an Alt-Tab list ask for.
class TstAppIcon : public QObject {
    Q_OBJECT
private slots:
    void windowCarriesIt_data();
    void windowCarriesIt();
};

void TstAppIcon::windowCarriesIt_data()
{
    QTest::addColumn<int>("size");
    for (int size : {16, 20, 24, 32, 48, 64, 256})
        QTest::addRow("%dpx", size) << size;
}

void TstAppIcon::windowCarriesIt()
{
    QFETCH(int, size);
    rig::Window win;
    const QIcon icon = win.w.windowIcon();
    QVERIFY(!icon.isNull());
    QVERIFY2(icon.availableSizes().contains(QSize(size, size)),
             qPrintable(QStringLiteral("no %1-pixel image").arg(size)));
    QCOMPARE(applicationIcon().availableSizes().size(), icon.availableSizes().size());

    const QImage image = icon.pixmap(QSize(size, size)).toImage();
    QCOMPARE(image.size(), QSize(size, size));
    // Outside the disc the icon is transparent; on its blue body, left of
    // the tracks, opaque and blue.
    QCOMPARE(qAlpha(image.pixel(0, size - 1)), 0);
    const QColor body = image.pixelColor(size * 10 / 64, size / 2);
    QCOMPARE(body.alpha(), 255);
    QVERIFY2(body.blue() > body.red() + 40,
             qPrintable(QStringLiteral("body pixel %1").arg(body.name())));
}

QTEST_MAIN(TstAppIcon)
#include "tst_app_icon.moc"
