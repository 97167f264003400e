// One message box at a time: a box raised while another is up waits until
// that one is dismissed, then shows once.

#include "form1_rig.h"

#include <QtTest>

#include <algorithm>

using rig::Window;

namespace {
using Raise = std::function<void(Window &)>;

struct Raiser {
    const char *name;
    Raise raise;
};

// Every box the connected window can raise (the last one closes the port first).
const Raiser kRaisers[] = {
    {"timeout", [](Window &r) { r.w.Timer3_Timer(); }},
    {"device lost", [](Window &r) { r.comm->loseDevice(); }},
    {"save refused",
     [](Window &r) {
         r.w.Text1->setText(QStringLiteral("abc"));
         r.w.Command3_Click();
     }},
    {"preset refused",
     [](Window &r) {
         r.w.Text9->setText(QStringLiteral("-1"));
         r.w.Command4_Click();
     }},
    {"open refused",
     [](Window &r) {
         if (r.comm->portOpen())
             r.w.Command1_Click();
         r.w.Combo1->setEditText(QStringLiteral("COM"));
         r.w.Command1_Click();
     }},
};

// The boxes one raiser shows on its own.
QStringList alone(const Raise &raise, QStringList *informative)
{
    Window r;
    r.connectWith();
    raise(r);
    *informative = r.informative;
    return r.texts;
}
} // namespace

Q_DECLARE_METATYPE(Raise)

class TestForm1Boxes : public QObject {
    Q_OBJECT
private slots:
    void secondWaitsForFirst_data();
    void secondWaitsForFirst();
    void boxRaisedAfterADismissedBoxShows();
};

void TestForm1Boxes::secondWaitsForFirst_data()
{
    QTest::addColumn<Raise>("first");
    QTest::addColumn<Raise>("second");
    QTest::addColumn<bool>("same");
    for (const Raiser &a : kRaisers)
        for (const Raiser &b : kRaisers)
            QTest::addRow("%s, then %s", a.name, b.name) << a.raise << b.raise << (&a == &b);
}

void TestForm1Boxes::secondWaitsForFirst()
{
    QFETCH(Raise, first);
    QFETCH(Raise, second);
    QFETCH(bool, same);
    QStringList firstInfo, secondInfo;
    const QStringList firstAlone = alone(first, &firstInfo);
    const QStringList secondAlone = alone(second, &secondInfo);
    QCOMPARE(firstAlone.size(), 1);
    QCOMPARE(secondAlone.size(), 1);

    Window r;
    r.connectWith();
    int open = 0;
    int most = 0;
    QStringList shownWhenFirstDismissed;
    r.duringMessage = [&] {
        most = std::max(most, ++open);
        if (r.texts.size() == 1) {
            second(r);
            shownWhenFirstDismissed = r.texts;
        }
        --open;
    };
    first(r);
    QCOMPARE(most, 1);
    QCOMPARE(shownWhenFirstDismissed, firstAlone);
    // A box that is up already is not raised again; any other shows in turn.
    QCOMPARE(r.texts, same ? firstAlone : firstAlone + secondAlone);
    QCOMPARE(r.informative, same ? firstInfo : firstInfo + secondInfo);
}

// Once a box is dismissed the same box can be raised again, and the refused
// field has the focus back.
void TestForm1Boxes::boxRaisedAfterADismissedBoxShows()
{
    Window r;
    r.connectWith();
    r.duringMessage = [&r] { r.w.Text1->setFocus(); }; // the box takes the focus
    r.w.Text9->setText(QStringLiteral("x"));
    r.w.Command4_Click();
    QCOMPARE(r.w.focusWidget(), r.w.Text9);
    r.w.Command4_Click();
    QCOMPARE(r.texts.size(), 2);
    QCOMPARE(r.texts.at(0), r.texts.at(1));
    QCOMPARE(r.w.focusWidget(), r.w.Text9);
}

QTEST_MAIN(TestForm1Boxes)
#include "tst_form1_boxes.moc"
