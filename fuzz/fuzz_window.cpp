// libFuzzer target for the whole window: arbitrary bytes cut into arbitrary
// receive events, interleaved with timer ticks, clicks, edits and unplugs,
// through the real window on the in-memory port. A message box may stay up
// for some of the ops, as a modal box does while events go on. Traps when
// RxCount leaves 0..81, a handler stores a PollState that the scheduler does
// not know, or a second box opens while one is up. fuzz_receive.cpp covers
// the receive path without widgets; this one reaches what only the window
// has: the message boxes, the buttons and the port opening and closing.

#include "change_log.h"
#include "form1.h"
#include "fuzz_script.h"
#include "memoryserialcomm.h"
#include "module1.h"
#include "poll_state.h"
#include "replies.h"
#include "selector.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

void check(const Form1 &form, uint8_t initialState)
{
    const Module1 &m = const_cast<Form1 &>(form).module();
    if (m.RxCount < 0 || m.RxCount > Module1::kRxBufferSize)
        __builtin_trap();
    // An unknown start value may stay; no handler may make one.
    if (!isKnownPollState(m.PollState) && m.PollState != initialState)
        __builtin_trap();
}

QLineEdit *textField(Form1 &form, int i)
{
    QLineEdit *const fields[] = {form.Text1, form.Text2, form.Text3, form.Text4, form.Text5,
                                 form.Text6, form.Text7, form.Text8, form.Text9};
    return fields[i % 9];
}

// One window for the whole run (building one costs more than a whole
// script); reset() brings back everything a script can change.
Form1 *gForm = nullptr;
MemorySerialComm *gPort = nullptr;
// The window's record of changes, in a folder of the run's own (in memory
// where the system has one: a record syncs each line), emptied for each script.
QTemporaryDir *gRecordDir = nullptr;

// The script being run, and how the message boxes behave for it.
Script *gScript = nullptr;
bool gBoxesHold = false;
int gBoxesUp = 0;
uint8_t gInitialState = 0;

void reset()
{
    Form1 &form = *gForm;
    if (gPort->portOpen())
        form.Command1_Click();
    for (const QString &f : ChangeLog(gRecordDir->path()).files())
        QFile::remove(f);
    Module1 &m = form.module();
    m.RxCount = 0;
    form.Timer1_Timer(); // forgets an overflowing run
    m.PollState = StatePoll;
    form.Timer2_Timer(); // the last frame sent is the position request
    m = Module1{};
    m.buildFrames();
    const char *const texts[] = {"1", "4096", "4096", "3600", "3276", "0", "4096", "0", "0"};
    for (int i = 0; i < 9; ++i)
        textField(form, i)->setText(QString::fromLatin1(texts[i]));
    form.Text10->setText(QStringLiteral("0"));
    const struct {
        Selector *combo;
        const char *text;
    } combos[] = {{form.Combo2, "115200"}, {form.Combo3, "主动"},   {form.Combo4, "多圈"},
                  {form.Combo5, "往复"},   {form.Combo6, "顺时针"}, {form.Combo7, "6组"},
                  {form.Combo8, "无校验"}};
    for (const auto &c : combos)
        c.combo->showUnselected(QString::fromUtf8(c.text));
    form.Combo1->setEditText(QStringLiteral("COM1"));
    gPort->clearSent();
}

void runOp(Script &script)
{
    Form1 &form = *gForm;
    MemorySerialComm *port = gPort;
    switch (script.next() % kOpCount) {
    case OpReceive:
        port->receive(script.take(script.next()));
        break;
    case OpTimer1:
        form.Timer1_Timer();
        break;
    case OpTimer2:
        form.Timer2_Timer();
        break;
    case OpCommand2:
        form.Command2_Click();
        break;
    case OpCommand3:
        form.Command3_Click();
        break;
    case OpCommand4:
        form.Command4_Click();
        break;
    case OpCommand1:
        form.Command1_Click();
        break;
    case OpReceiveSealed:
        port->receive(replies::seal(script.take(script.next() % 80)));
        break;
    case OpTimer3:
        form.Timer3_Timer();
        break;
    case OpLoseDevice:
        if (port->portOpen())
            port->loseDevice();
        break;
    case OpEditText: {
        QLineEdit *field = textField(form, script.next());
        field->setText(QString::fromUtf8(script.take(script.next())));
        break;
    }
    }
    check(form, gInitialState);
}

// A box with the box-hold flag runs the ops its script byte asks for before
// it is dismissed.
void messageBox()
{
    if (++gBoxesUp > 1)
        __builtin_trap();
    if (gBoxesHold && gScript) {
        for (int n = gScript->next() % 8; n > 0 && !gScript->atEnd(); --n)
            runOp(*gScript);
    }
    --gBoxesUp;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "fuzz_window";
    static char *argv[] = {name, nullptr};
    new QApplication(argc, argv); // lives for the whole run
    auto port = std::make_unique<MemorySerialComm>();
    gPort = port.get();
    gPort->addDevice(QStringLiteral("COM1"));
    gForm = new Form1(std::move(port));
    gRecordDir = new QTemporaryDir(QDir(QStringLiteral("/dev/shm")).exists()
                                       ? QStringLiteral("/dev/shm/fuzz_window-XXXXXX")
                                       : QDir::tempPath() + QStringLiteral("/fuzz_window-XXXXXX"));
    gForm->setChangeLog(ChangeLog(gRecordDir->path()));
    std::atexit([] { delete gRecordDir; });
    gForm->setMessageBox([](const QString &, const QString &) { messageBox(); });
    // A save that changes the encoder's line asks first: the script answers.
    gForm->setQuestion([](const QString &, const QString &, const QString &) {
        return !gScript || gScript->atEnd() || (gScript->next() & 1);
    });
    gForm->Form_Load();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    reset();
    Script script(data, size);
    Form1 &form = *gForm;
    const uint8_t stateByte = script.next();
    const uint8_t flags = script.next();
    gScript = &script;
    gBoxesHold = flags & 4;
    if (flags & 2)
        form.Command1_Click();
    Module1 &m = form.module();
    m.PollState = (stateByte & 0x80) ? stateByte : stateByte % 10;
    m.LoadOnConnect = flags & 1;
    gInitialState = m.PollState;
    check(form, gInitialState);

    while (!script.atEnd())
        runOp(script);
    gScript = nullptr;
    return 0;
}
