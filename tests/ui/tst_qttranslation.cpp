// Qt's own texts in the window's language: the buttons of a message box,
// a standard dialog, a text field's context menu.
#include "qt_translation.h"

#include <QAbstractButton>
#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace {
QString buttonText(QMessageBox::StandardButton which)
{
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("t"), QStringLiteral("x"), which);
    return box.button(which)->text();
}

QStringList menuTexts(QLineEdit &edit)
{
    const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList texts;
    for (const QAction *a : menu->actions())
        if (!a->isSeparator())
            texts << a->text().section(QLatin1Char('\t'), 0, 0);
    return texts;
}
} // namespace

class TestQtTranslation : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void messageBoxButtons_data();
    void messageBoxButtons();
    void contextMenu();
    void standardDialog();

private:
    QString m_englishOk;
    QStringList m_englishMenu;
};

void TestQtTranslation::initTestCase()
{
    // Qt's English first, so a translation that changes nothing is seen.
    m_englishOk = buttonText(QMessageBox::Ok);
    QLineEdit edit;
    m_englishMenu = menuTexts(edit);
    QCOMPARE(QString(m_englishOk).remove(QLatin1Char('&')), QStringLiteral("OK"));
    QVERIFY(m_englishMenu.contains(QStringLiteral("&Copy")));

    QVERIFY2(loadQtTranslation(*qApp), "qtbase_zh_CN.qm was not found or not loaded");
}

void TestQtTranslation::messageBoxButtons_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("text");
    QTest::newRow("OK") << int(QMessageBox::Ok) << "确定";
    QTest::newRow("Cancel") << int(QMessageBox::Cancel) << "取消";
    QTest::newRow("Yes") << int(QMessageBox::Yes) << "是";
    QTest::newRow("No") << int(QMessageBox::No) << "否";
}

void TestQtTranslation::messageBoxButtons()
{
    QFETCH(int, button);
    QFETCH(QString, text);
    const QString shown = buttonText(QMessageBox::StandardButton(button));
    // The window's boxes have a button labelled as the operator reads it;
    // an accelerator mark may come with it.
    QCOMPARE(shown.section(QLatin1Char('('), 0, 0).remove(QLatin1Char('&')), text);
}

void TestQtTranslation::contextMenu()
{
    QLineEdit edit(QStringLiteral("1234"));
    const QStringList texts = menuTexts(edit);
    QCOMPARE(texts.size(), m_englishMenu.size());
    for (const QString &t : texts)
        QVERIFY2(!m_englishMenu.contains(t), qPrintable(t + " is still English"));
    QVERIFY2(texts.filter(QStringLiteral("复制")).size() == 1, qPrintable(texts.join(", ")));
    QVERIFY2(texts.filter(QStringLiteral("粘贴")).size() == 1, qPrintable(texts.join(", ")));
}

void TestQtTranslation::standardDialog()
{
    // A standard dialog's own buttons.
    QInputDialog input;
    input.show(); // builds its buttons
    QStringList texts;
    for (const QPushButton *b : input.findChildren<QPushButton *>())
        texts << b->text().remove(QLatin1Char('&'));
    texts.sort();
    QCOMPARE(texts, QStringList({"取消", "确定"}));
    // A message box's own button for its detail.
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("t"), QStringLiteral("x"), QMessageBox::Ok);
    box.setDetailedText(QStringLiteral("detail"));
    texts.clear();
    for (QAbstractButton *b : box.buttons())
        texts << b->text();
    QVERIFY2(texts.filter(QStringLiteral("显示详情")).size() == 1, qPrintable(texts.join(", ")));
}

QTEST_MAIN(TestQtTranslation)
#include "tst_qttranslation.moc"
