/*
 * Builds the encoder window from tables, turns the operator's clicks, the timers and the serial
 * control's events into calls on m_session, and shows what comes back. Most of these handlers pass
 * the SessionView they get to apply(), which updates widgets, timers, boxes and the record of
 * changes. Construction has to run buildControls(), bindControls() and retranslate() in that
 * order, as each works on what the one before set up. message() queues its boxes, so apply() can
 * be entered again while one is open.
 */
#include "form1.h"

#include "accessible_names.h"
#include "app_icon.h"
#include "config_display.h"
#include "config_io.h"
#include "config_save.h"
#include "field_binding.h"
#include "selector.h"
#include "serialcomm.h"
#include "transportchooser.h"
#include "window_trace.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <utility>

// Only marked for translation here; retranslate() looks it up, so a change of language can do so
// again.
const char *const Form1::kProductTitle = QT_TRANSLATE_NOOP("Form1", "绝对值编码器配置工具");

namespace {
// Positions are given in twips; 15 twips make one device-independent pixel.
constexpr int px(int twips)
{
    // The window's 14655 by 9345 twips become 977 by 623 pixels. Integer division would drop a
    // remainder, so table values are best kept multiples of 15.
    return twips / 15;
}

QFont songFont(double points, bool bold)
{
    const QStringList song = {QStringLiteral("SimSun"), QStringLiteral("宋体"),
                              QStringLiteral("NSimSun")};
    QFont f;
    f.setPointSizeF(points);
    f.setBold(bold);
    // One installed name out of the three is enough to use the plain family list, without the
    // narrowing below.
    if (std::any_of(song.begin(), song.end(), QFontDatabase::hasFamily)) {
        f.setFamilies(song);
        return f;
    }
    // The fixed geometry is made for SimSun, whose Latin glyphs are half as
    // wide as its Chinese ones; the first two fallbacks are drawn the same
    // way. Drop-downs of the Fusion style leave a narrower edit field than
    // SimSun's own platform, and "115200", "MODBUS" or "无校验" at SimSun's
    // width overflow it, so the fallback is set 5% narrower.
    f.setFamilies(song + QStringList{QStringLiteral("Noto Sans Mono CJK SC"),
                                     QStringLiteral("WenQuanYi Zen Hei Mono"),
                                     QStringLiteral("Noto Serif CJK SC"),
                                     QStringLiteral("Noto Sans CJK SC"),
                                     QStringLiteral("WenQuanYi Zen Hei"),
                                     QStringLiteral("WenQuanYi Micro Hei")});
    f.setStretch(95);
    return f;
}

void place(QWidget *w, const char *name, int left, int top, int width, int height, double points,
           bool bold)
{
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(px(left), px(top), px(width), px(height));
    w->setFont(songFont(points, bold));
}

// Enabling a running timer leaves it running; only a stopped one starts a
// fresh interval.
void enable(QTimer *timer)
{
    if (!timer->isActive())
        timer->start();
}

// Carries out what a view orders for a timer. Start keeps the phase of a running timer, Restart
// begins a whole interval: with 30 of 50 ms gone, Start still fires in 20 ms and Restart in 50.
void change(QTimer *timer, TimerChange c)
{
    switch (c) {
    case TimerChange::Keep:
        break;
    case TimerChange::Start:
        enable(timer);
        break;
    case TimerChange::Restart:
        timer->stop();
        timer->start();
        break;
    case TimerChange::Stop:
        timer->stop();
        break;
    }
}

} // namespace

// What the window tells the operator, for a trace beside the line's.
Q_LOGGING_CATEGORY(lcEncoderWindow, "encoder.window", QtWarningMsg)

Form1::Form1(std::unique_ptr<SerialComm> comm, QWidget *parent)
    : QWidget(parent), m_comm(comm ? std::move(comm) : std::make_unique<TransportChooser>()),
      m_session(*m_comm)
{
    // A borrowed pointer: m_comm owns the control, and m_session is built on the same one.
    MSComm1 = m_comm.get();
    MSComm1->setObjectName(QStringLiteral("MSComm1"));
    buildControls();
    bindControls();
    retranslate();
    connect(MSComm1, &SerialComm::onComm, this, &Form1::MSComm1_OnComm);
    connect(Combo1, &Selector::popupAboutToShow, this, &Form1::refreshPortList);
    // exec() returns only once the box is closed. message() counts on that to show its queue one
    // box at a time; events are still handled meanwhile.
    m_messageBox = [this](const QString &text, const QString &informative) {
        QMessageBox box(QMessageBox::NoIcon, windowTitle(), text, QMessageBox::Ok, this);
        box.setInformativeText(informative);
        box.exec();
    };
    // Returns true only for a click on the button named by `go`. Cancel is the default button, so
    // pressing Enter, like closing the box, declines.
    m_question = [this](const QString &text, const QString &informative, const QString &go) {
        QMessageBox box(QMessageBox::NoIcon, windowTitle(), text, QMessageBox::NoButton, this);
        box.setInformativeText(informative);
        QPushButton *yes = box.addButton(go, QMessageBox::AcceptRole);
        box.setDefaultButton(box.addButton(tr("取消"), QMessageBox::RejectRole));
        box.exec();
        return box.clickedButton() == yes;
    };
}

Form1::~Form1()
{
    // Disconnected first, so the finished handler does not run on a form being destroyed. The wait
    // is needed because the thread still uses the serial control, which goes away with the form.
    if (m_listing) {
        m_listing->disconnect(this);
        m_listing->wait();
        delete m_listing;
    }
    // Ends at once: nothing is sent and nothing is asked.
    MSComm1->disconnect(this);
}

// Each table row holds the address of a member pointer, so its loop creates the widget and sets
// the member in one step. The object names in the rows matter: bindControls() finds the controls
// by them.
void Form1::buildControls()
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QString::fromUtf8(kProductTitle) + QStringLiteral("Ver2.2"));
    setWindowIcon(applicationIcon());
    setFixedSize(px(14655), px(9345));

    struct LabelSpec {
        QLabel **label;
        const char *name;
        const char *caption; // nullptr: the caption of the field it names (bindControls)
        int left, top, width, height;
        double points;
    };
    const LabelSpec labels[] = {
        {&Label1, "Label1", QT_TRANSLATE_NOOP("Form1", "端口号"), 360, 1320, 1215, 495, 15.75},
        {&Label2, "Label2", nullptr, 3480, 2160, 2415, 495, 21.75},
        {&Label3, "Label3", nullptr, 3960, 3840, 1935, 495, 21.75},
        {&Label4, "Label4", nullptr, 3960, 4680, 1935, 495, 21.75},
        {&Label5, "Label5", nullptr, 3960, 5520, 1935, 495, 21.75},
        {&Label6, "Label6", nullptr, 3960, 6360, 1935, 495, 21.75},
        {&Label7, "Label7", nullptr, 3840, 1320, 1815, 495, 21.75},
        {&Label8, "Label8", nullptr, 9480, 1320, 1575, 495, 21.75},
        {&Label9, "Label9", nullptr, 9480, 2160, 1575, 495, 21.75},
        {&Label10, "Label10", nullptr, 8640, 3000, 2415, 495, 21.75},
        {&Label11, "Label11", nullptr, 4320, 3000, 1575, 495, 21.75},
        {&Label12, "Label12", nullptr, 10560, 7200, 1815, 495, 21.75},
        {&Label13, "Label13", nullptr, 9000, 3840, 2055, 495, 21.75},
        {&Label14, "Label14", nullptr, 9000, 4680, 1935, 495, 21.75},
        {&Label15, "Label15", nullptr, 9000, 5520, 1815, 495, 21.75},
        {&Label16, "Label16", nullptr, 9000, 6360, 1815, 495, 21.75},
        {&Label17, "Label17", nullptr, 3720, 7440, 2175, 495, 21.75},
        {&Label18, "Label18", "", 360, 480, 7455, 495, 15.75},
        {&Label19, "Label19", "Fail", 840, 5880, 1815, 495, 18},
        {&Label20, "Label20", "", 840, 5400, 1935, 375, 18},
    };
    for (const LabelSpec &s : labels) {
        *s.label = new QLabel(s.caption ? QString::fromUtf8(s.caption) : QString(), this);
        place(*s.label, s.name, s.left, s.top, s.width, s.height, s.points, true);
        (*s.label)->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    Label19->setAlignment(Qt::AlignCenter);
    Label20->setAlignment(Qt::AlignCenter);

    struct TextSpec {
        QLineEdit **text;
        const char *name;
        const char *start;
        int left, top, width, height;
    };
    const TextSpec texts[] = {
        {&Text1, "Text1", "1", 6240, 1320, 1695, 555},
        {&Text2, "Text2", "4096", 11280, 1320, 2415, 555},
        {&Text3, "Text3", "4096", 11280, 2160, 2415, 555},
        {&Text4, "Text4", "3600", 11280, 3000, 2415, 555},
        {&Text5, "Text5", "3276", 11280, 3840, 2415, 555},
        {&Text6, "Text6", "0", 11280, 4680, 2415, 555},
        {&Text7, "Text7", "4096", 11280, 5520, 2415, 555},
        {&Text8, "Text8", "0", 11280, 6360, 2415, 555},
        {&Text9, "Text9", "0", 6240, 8400, 4335, 495},
        {&Text10, "Text10", "0", 6240, 7440, 4335, 555},
    };
    for (const TextSpec &s : texts) {
        *s.text = new QLineEdit(QString::fromUtf8(s.start), this);
        (*s.text)->setMaxLength(32767); // no practical limit
        place(*s.text, s.name, s.left, s.top, s.width, s.height, 21.75, false);
    }

    struct ComboSpec {
        Selector **combo;
        const char *name;
        const char *start;
        int left, top, width, height;
        double points;
    };
    const ComboSpec combos[] = {
        {&Combo1, "Combo1", "", 1680, 1320, 1575, 435, 15.75},
        {&Combo2, "Combo2", "115200", 6240, 2160, 1695, 555, 21.75},
        {&Combo3, "Combo3", "主动", 6240, 3840, 1695, 555, 21.75},
        {&Combo4, "Combo4", "多圈", 6240, 4680, 1695, 555, 21.75},
        {&Combo5, "Combo5", "往复", 6240, 5520, 1695, 555, 21.75},
        {&Combo6, "Combo6", "顺时针", 6240, 6360, 1695, 555, 21.75},
        {&Combo7, "Combo7", "6组", 12840, 7200, 1695, 555, 21.75},
        {&Combo8, "Combo8", "无校验", 6240, 3000, 1695, 555, 21.75},
    };
    for (const ComboSpec &s : combos) {
        *s.combo = new Selector(this);
        place(*s.combo, s.name, s.left, s.top, s.width, s.height, s.points, false);
        // The port selector belongs to no field, so it gets no entries here; probePorts() fills
        // it.
        if (const auto field = fieldOfControl(QString::fromLatin1(s.name)))
            (*s.combo)->addItems(listEntries(*field));
        (*s.combo)->showUnselected(QString::fromUtf8(s.start));
        // The source text and the text now shown are both kept, so retranslate() can tell an
        // untouched start text from one the operator entered.
        m_startTexts.push_back({*s.combo, s.start, QString::fromUtf8(s.start)});
    }

    struct ButtonSpec {
        QPushButton **button;
        const char *name;
        const char *caption;
        int left, top, width, height;
        double points;
        void (Form1::*click)();
    };
    const ButtonSpec buttons[] = {
        {&Command1, "Command1", QT_TRANSLATE_NOOP("Form1", "打开串口"), 840, 2160, 1935, 855, 18, &Form1::Command1_Click},
        {&Command2, "Command2", QT_TRANSLATE_NOOP("Form1", "读取参数"), 840, 3360, 1935, 855, 18, &Form1::Command2_Click},
        {&Command3, "Command3", QT_TRANSLATE_NOOP("Form1", "保存配置"), 840, 4560, 1935, 735, 18, &Form1::Command3_Click},
        {&Command4, "Command4", QT_TRANSLATE_NOOP("Form1", "置位"), 3720, 8400, 1935, 615, 21.75, &Form1::Command4_Click},
        {&Command5, "Command5", QT_TRANSLATE_NOOP("Form1", "零位校正"), 840, 6960, 1935, 615, 18, &Form1::Command5_Click},
    };
    for (const ButtonSpec &s : buttons) {
        *s.button = new QPushButton(QString::fromUtf8(s.caption), this);
        // Keeps the untranslated caption, from which retranslate() derives the button's text for
        // each language.
        m_captions.push_back({*s.button, s.caption});
        place(*s.button, s.name, s.left, s.top, s.width, s.height, s.points, true);
        (*s.button)->setAutoDefault(false);
        connect(*s.button, &QPushButton::clicked, this, s.click);
    }
    Command5->setVisible(false);

    QWidget *const tabOrder[] = {Combo1,   Command1, Combo2,   Text1,  Text2,   Combo3,
                                 Combo4,   Combo5,   Combo6,   Combo7, Text3,   Text4,
                                 Text5,    Text6,    Text7,    Text8,  Text9,   Command2,
                                 Command3, Text10,   Command4, Combo8, Command5};
    // Links neighbours pairwise, 22 links for the 23 controls. A control added to the list falls
    // between those next to it.
    for (size_t i = 1; i < std::size(tabOrder); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);

    struct TimerSpec {
        QTimer **timer;
        const char *name;
        int interval;
        void (Form1::*tick)();
    };
    // Created stopped. apply() starts them when a view asks: Timer1 as its silence timer, Timer2
    // for its ticks and Timer3 as its load timer.
    const TimerSpec timers[] = {
        {&Timer1, "Timer1", 50, &Form1::Timer1_Timer},
        {&Timer2, "Timer2", 200, &Form1::Timer2_Timer},
        {&Timer3, "Timer3", 5000, &Form1::Timer3_Timer},
    };
    for (const TimerSpec &s : timers) {
        *s.timer = new QTimer(this);
        (*s.timer)->setObjectName(QString::fromLatin1(s.name));
        (*s.timer)->setInterval(s.interval);
        (*s.timer)->setTimerType(Qt::PreciseTimer);
        connect(*s.timer, &QTimer::timeout, this, s.tick);
    }
}

// Every control a table names is resolved here, once; a name with no control
// of its kind throws, so a broken table cannot make a working window.
void Form1::bindControls()
{
    QHash<QString, QWidget *> byName;
    // Direct children only, which are the widgets buildControls() made; widgets nested inside a
    // control cannot take over a name.
    for (QWidget *w : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        byName.insert(w->objectName(), w);
    // The order of configFields() must be kept: bound() finds a binding by its record's index, and
    // readConfiguration() and showConfiguration() expect the same order.
    for (const ConfigField &f : configFields())
        m_fields.push_back(bindField(f, byName));
    m_position = bindField(positionField(), byName);
    m_port = bindSelector("Combo1", "Label1", byName);

    for (const FieldBinding &b : m_fields) {
        if (b.label)
            b.label->setText(QString::fromUtf8(b.field->caption));
        // A hidden field stays bound. Showing a configuration still fills its control and a save
        // still reads it, so the value last read or imported is written back.
        if (b.field->hidden) {
            b.control->setVisible(false);
            if (b.label)
                b.label->setVisible(false);
        }
    }
    m_position.label->setText(QString::fromUtf8(m_position.field->caption));

    for (const FieldBinding &b : m_fields)
        nameForAccessibility(b);
    // The position is shown, not entered: no range to tell.
    nameForAccessibility(m_position, false);
    nameForAccessibility(m_port);
    describeIndicators(Label18, Label19, Label20);
}

// `field` must be the element inside configFields(), not a copy of it, because the index is its
// distance from the first record: the third record gives 2. An index beyond the bindings makes
// at() throw.
const FieldBinding &Form1::bound(const ConfigField &field) const
{
    // Bound in the order of configFields(), where every record lives.
    return m_fields.at(static_cast<std::size_t>(&field - configFields().data()));
}

// ---- start-up -------------------------------------------------------------

// Every text the window shows in the language installed now. A text that
// follows the state (the port's button, the status line) shows the state's in
// it; what the operator typed or chose stays.
void Form1::retranslate()
{
    setWindowTitle(tr(kProductTitle) + QStringLiteral("Ver2.2"));
    Label1->setText(tr("端口号"));
    for (const auto &[button, caption] : m_captions)
        button->setText(tr(caption));
    // Has to follow the loop, which has just given this button its caption for a closed port.
    Command1->setText(MSComm1->portOpen() ? tr("关闭串口") : tr("打开串口"));
    const auto field = [](const QString &source) {
        return QCoreApplication::translate("Field", source.toUtf8().constData());
    };
    for (const FieldBinding &b : m_fields) {
        if (b.label)
            b.label->setText(field(QString::fromUtf8(b.field->caption)));
        if (!b.list)
            continue;
        // Remembered by index, since the entries' texts are what changes below.
        const int selected = b.list->selectedIndex();
        const QStringList entries = listEntries(b.field->field);
        for (int i = 0; i < entries.size() && i < b.list->count(); ++i)
            b.list->setItemText(i, field(entries.at(i)));
        if (selected >= 0)
            b.list->setSelectedIndex(selected);
    }
    m_position.label->setText(field(QString::fromUtf8(m_position.field->caption)));
    // A start-up text nobody has changed yet follows the language.
    for (StartText &s : m_startTexts) {
        // Skips a box with a chosen entry or with a text other than the one put there last.
        if (s.combo->selectedIndex() >= 0 || s.combo->currentText() != s.shown)
            continue;
        // Updated as well, or the next language change would take the text for the operator's own.
        s.shown = field(QString::fromUtf8(s.source));
        s.combo->showUnselected(s.shown);
    }
    if (!m_status.isEmpty())
        Label18->setText(QCoreApplication::translate(m_statusContext, m_status.toUtf8().constData()));
    for (const FieldBinding &b : m_fields)
        nameForAccessibility(b);
    nameForAccessibility(m_position, false);
    nameForAccessibility(m_port);
    describeIndicators(Label18, Label19, Label20);
    // These follow describeIndicators(), so the stale wording is what remains while a value is
    // stale.
    if (m_checkStale)
        Label19->setAccessibleDescription(staleText(checkIndicatorText()));
    if (m_versionStale)
        Label20->setAccessibleDescription(staleText(versionIndicatorText()));
    // showPositionStale() sets a description only while the position is stale, so a description
    // that is not empty serves as the flag here.
    if (!Text10->accessibleDescription().isEmpty())
        Text10->setAccessibleDescription(positionStaleText());
}

void Form1::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void Form1::Form_Load()
{
    apply(m_session.load());
    probePorts();
    Combo1->setFocus();
}

void Form1::probePorts()
{
    Combo1->clearAll();
    m_ports.probe(*MSComm1);
    fillPortList();
    // With no port found, nothing is selected.
    if (Combo1->count() > 0)
        Combo1->setSelectedIndex(0);
}

// Opening the list opens no port: adapters plugged in or unplugged since show
// up, the COM entries stay as probed. The devices are looked for off the
// window's thread, as a slow one (a paired Bluetooth port) may take long to
// answer; the list follows once they are known. The operator's text stays,
// and so does the selection while its port is listed.
void Form1::refreshPortList()
{
    if (MSComm1->portOpen())
        return;
    // Only one listing runs at a time. Requests that come meanwhile are folded into a single
    // further round, started when this one finishes.
    if (m_listing) {
        m_listAgain = true;
        return;
    }
    // The worker writes the list and the finished handler reads it, one after the other; shared
    // ownership keeps it alive for both.
    auto present = std::make_shared<QStringList>();
    SerialComm *const comm = MSComm1;
    m_listing = QThread::create([comm, present] { *present = comm->adapterDevices(); });
    connect(m_listing, &QThread::finished, this, [this, present] {
        m_listing->deleteLater();
        // Cleared before the next refreshPortList(), which would otherwise find a listing running
        // and only set m_listAgain again.
        m_listing = nullptr;
        showAdapters(*present);
        if (std::exchange(m_listAgain, false))
            refreshPortList();
    });
    m_listing->start();
}

void Form1::showAdapters(const QStringList &present)
{
    // Checked again because the port may have been opened while the worker was looking; the list
    // then stays as it is.
    if (MSComm1->portOpen())
        return;
    const QString text = Combo1->currentText();
    const int selected = Combo1->selectedIndex();
    const QString entry = selected >= 0 ? Combo1->itemText(selected) : QString();
    m_ports.refresh(present);
    Combo1->clearAll();
    fillPortList();
    // Looked up by text, as the index may have moved: an entry at index 1 is found at 2 when an
    // adapter is listed ahead of it. If it is gone, its text stays in the box without a selection.
    const int again = entry.isEmpty() ? -1 : Combo1->findText(entry, Qt::MatchExactly);
    if (again >= 0)
        Combo1->setSelectedIndex(again);
    else
        Combo1->showUnselected(text);
}

void Form1::fillPortList()
{
    for (const QString &entry : m_ports.entries())
        Combo1->addItem(entry);
}

void Form1::setCommandsEnabled(bool enabled)
{
    // Command1 is left out, so the port can still be opened or closed while the other commands are
    // disabled.
    for (QPushButton *b : {Command2, Command3, Command4, Command5})
        b->setEnabled(enabled);
}

// ---- the port ---------------------------------------------------------------

void Form1::Command1_Click()
{
    try {
        // If toggle() throws, apply() is not reached, and the button and the port list keep their
        // state; only the box appears.
        apply(m_session.toggle(Combo1->currentText()));
    } catch (const SerialException &e) {
        message(QCoreApplication::translate("Session", "串口错误"), serialErrorHint(e.code()));
    }
}

void Form1::Timer3_Timer()
{
    // Ticks keep coming while the box is up; they raise no second box.
    apply(m_session.loadTimeout(Timer3->interval()));
}

// ---- frames out and in -------------------------------------------------------

void Form1::MSComm1_OnComm()
{
    apply(m_session.commEvent());
}

void Form1::Timer1_Timer()
{
    // QTimer repeats by default, so it is stopped to act once for each start. This comes before
    // apply(), whose view may start it again; stopping afterwards would cancel that.
    Timer1->stop();
    apply(m_session.endOfRun());
}

void Form1::Timer2_Timer()
{
    // The first tick starts the clock and so reports about 0 ms. The session gets the time really
    // elapsed beside the nominal 200 ms, which differ when ticks come late.
    if (!m_tickClock.isValid())
        m_tickClock.start();
    apply(m_session.tick(m_tickClock.elapsed(), Timer2->interval()));
}

void Form1::Command2_Click()
{
    apply(m_session.readRequest());
}

// ---- what the session returns ---------------------------------------------------

void Form1::apply(const SessionView &view)
{
    if (view.config) {
        DecodeConfigReply(*view.config);
        // Set only from a view, not by an import, so askedChange() can give it as the state before
        // a write.
        m_lastConfig = view.config;
        emit configurationShown(*view.config);
    }
    if (view.portOpen) {
        Command1->setText(*view.portOpen ? tr("关闭串口") : tr("打开串口"));
        Combo1->setEnabled(!*view.portOpen);
        emit portShown(*view.portOpen);
    }
    if (view.position) {
        Text10->setText(*view.position);
        // A position text that is no whole number is still displayed, but positionShown is not
        // emitted for it.
        bool number = false;
        const qint64 count = view.position->toLongLong(&number);
        if (number)
            emit positionShown(count);
    }
    if (view.positionStale) {
        showPositionStale(*view.positionStale);
        emit positionStaleShown(*view.positionStale);
    }
    // Each text replaces the one before in the label, so the last one stays; setStatus() logs
    // each.
    for (const QString &text : view.status)
        setStatus(text, "Session");
    if (view.check)
        Label19->setText(*view.check);
    if (view.checkStale)
        showIndicatorStale(Label19, *view.checkStale, checkIndicatorText());
    if (view.version)
        Label20->setText(*view.version);
    if (view.versionStale)
        showIndicatorStale(Label20, *view.versionStale, versionIndicatorText());
    change(Timer1, view.silenceTimer);
    change(Timer2, view.tickTimer);
    change(Timer3, view.loadTimer);
    if (view.commandsEnabled)
        setCommandsEnabled(*view.commandsEnabled);
    for (const SessionBox &box : view.boxes) {
        std::function<void()> then;
        if (box.then == SessionBox::Then::CloseIfLoadStillDue)
            then = [this] {
                // Asked again after the box has closed, because the load may have completed while
                // it was up. Command1_Click() then closes the open port.
                if (m_session.loadTimeoutDue())
                    Command1_Click();
            };
        message(QCoreApplication::translate("Session", box.text.toUtf8().constData()),
                box.informative, std::move(then));
    }
    // The record of changes: the write itself has happened whatever becomes of it.
    // Most views, a poll's among them, end no write and close nothing.
    const bool closed = view.portOpen && !*view.portOpen;
    if (view.writes.empty() && !closed)
        return;
    // Outcomes are matched before the closing is handled. When one view brings both, an answered
    // write gets its real result and only the rest are recorded as failed.
    QStringList unrecorded = m_recorder.ended(view.writes);
    if (closed)
        unrecorded += m_recorder.portClosed();
    for (const QString &why : unrecorded)
        message(tr("本次写入未能记入通讯记录"), why);
}

void Form1::DecodeConfigReply(const Configuration &config)
{
    showConfiguration(m_fields, config);
}

// ---- save and preset -----------------------------------------------------------

// The controls as a save would write them, checked as a save checks them.
// Refused as a whole with the box of the first field that fails.
bool Form1::checkSave(Configuration &config, ConfigEncoding &enc)
{
    config = readConfiguration(m_fields);
    enc = encodeConfig(config);
    if (enc.ok)
        return true;
    // A hidden field is set only by reading the parameters: point there.
    const FieldBinding &failed = bound(*enc.error.field);
    QWidget *w = failed.field->hidden ? Command2 : failed.control;
    w->setFocus();
    // The focus is set once more after the box closes, so that the operator can correct the value
    // straight away.
    message(enc.error.message, QString(), [w] { w->setFocus(); });
    return false;
}

// The configuration in the controls for use without a write. On nothing returned, checkSave() has
// already raised the box, so the caller needs no message of its own.
std::optional<Configuration> Form1::checkedConfiguration()
{
    Configuration config;
    ConfigEncoding enc;
    if (!checkSave(config, enc))
        return std::nullopt;
    return config;
}

void Form1::Command3_Click()
{
    Configuration config;
    ConfigEncoding enc;
    // Refused: the frame and a pending request stay as they were.
    if (!checkSave(config, enc))
        return;
    // Settings the tool cannot open the port with would cut it off from the encoder, so the
    // operator has to confirm them first. Declining leaves the session and the record untouched.
    if (!keepsTheLine(config)) {
        if (!m_question(tr("保存配置将改变编码器的通讯参数"), cutLineWarning(config), tr("保存")))
            return;
        // The line may have gone while the question was up.
        if (m_session.module().PollState == StateIdle)
            return;
    }
    ChangeEntry change = askedChange(m_imported ? "import" : "save");
    change.after = configurationObject(config, std::nullopt);
    // Queued before the request is made, because the view saveRequest() returns goes straight to
    // apply(), which looks for a waiting entry if the view reports an outcome.
    m_recorder.asked(WriteOutcome::Kind::Save, std::move(change));
    // The import mark counts for one save; a later one is recorded as "save" unless another file
    // is imported.
    m_imported = false;
    apply(m_session.saveRequest(enc.data));
}

ChangeEntry Form1::askedChange(const char *action) const
{
    ChangeEntry e;
    e.program = QStringLiteral("encoder-config");
    e.action = QLatin1String(action);
    e.port = Combo1->currentText();
    // If no configuration has come from the encoder yet, `before` keeps its default, as the
    // earlier state is unknown.
    if (m_lastConfig)
        e.before = configurationObject(*m_lastConfig, std::nullopt);
    return e;
}

void Form1::Command4_Click()
{
    const PresetEncoding enc = encodePreset(Text9->text());
    if (!enc.ok) {
        Text9->setFocus();
        message(enc.message, QString(), [this] { Text9->setFocus(); });
        return;
    }
    ChangeEntry change = askedChange("preset");
    // Drops the configuration askedChange() may have filled in; a preset is recorded by its value
    // instead.
    change.before = nullptr;
    // Puts the four bytes together, high byte first: 00 01 E2 40 gives 65536 + 57856 + 64 =
    // 123456. Each is widened before the shift, since a 32-bit int shifted by 24 could reach its
    // sign bit.
    change.preset = qint64(enc.data[0]) << 24 | qint64(enc.data[1]) << 16 |
                    qint64(enc.data[2]) << 8 | qint64(enc.data[3]);
    m_recorder.asked(WriteOutcome::Kind::Preset, std::move(change));
    apply(m_session.presetRequest(enc.data));
}

void Form1::Command5_Click()
{
    // Zero calibration has no action; the button is never shown.
}

// The tool always opens the port at 115200 baud and no parity (the last
// entry of the baud list, the first of the parity list).
bool Form1::keepsTheLine(const Configuration &config)
{
    // An empty optional equals no number, so a configuration without a baud rate or parity counts
    // as one that changes the line.
    return config.baud == int(listEntries(Field::Baud).size()) - 1 && config.parity == 0;
}

QString Form1::cutLineWarning(const Configuration &config) const
{
    const QString baud = listEntries(Field::Baud).value(config.baud.value_or(0));
    const QString parity = QCoreApplication::translate(
        "Field", listEntries(Field::Parity).value(config.parity.value_or(0)).toUtf8().constData());
    return tr("保存后编码器只在 %1 波特、%2 下通讯，而本工具总以 115200 波特、无校验"
              "打开串口：此后无法再与它通讯。\n"
              "要找回它，请用 工具 > 搜索编码器，它能把编码器恢复为 115200、无校验。\n"
              "按“取消”不保存。")
        .arg(baud, parity);
}

// ---- configuration files -------------------------------------------------------

bool Form1::importConfiguration(const QString &path)
{
    const QString shown = QDir::toNativeSeparators(path);
    QStringList problems;
    std::optional<Configuration> config;
    QFile file(path);
    // One byte beyond the limit is read, so configurationFromFile() can tell an oversized file
    // from one exactly at the limit, without loading all of it.
    if (!file.open(QIODevice::ReadOnly))
        problems << file.errorString();
    else
        config = configurationFromFile(file.read(kMaxConfigurationBytes + 1), shown, &problems);
    if (!config) {
        // Nothing shown from a file that is wrong anywhere.
        message(tr("无法导入配置文件 %1").arg(shown),
                problems.join(QLatin1Char('\n')) + QLatin1Char('\n') + tr("窗口中的参数未改变。"));
        return false;
    }
    // Fills the controls only: nothing is sent to the encoder, and m_lastConfig still holds what
    // was last read from it.
    DecodeConfigReply(*config);
    // Makes the next save go into the record as "import".
    m_imported = true;
    setStatus(QStringLiteral(QT_TRANSLATE_NOOP("Form1", "配置已导入，尚未保存")), "Form1");
    return true;
}

bool Form1::exportConfiguration(const QString &path, const Configuration &config)
{
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
    // export leaves an existing file as it was.
    QSaveFile file(path);
    const QByteArray text = (configurationJson(config, std::nullopt) + QLatin1Char('\n')).toUtf8();
    // The steps run left to right and stop at the first failure. A short write counts as one, and
    // without commit() the temporary file is discarded.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        message(tr("无法导出配置文件 %1").arg(QDir::toNativeSeparators(path)), file.errorString());
        return false;
    }
    setStatus(QStringLiteral(QT_TRANSLATE_NOOP("Form1", "配置已导出")), "Form1");
    return true;
}

// ---- helpers -----------------------------------------------------------------

void Form1::showPositionStale(bool stale)
{
    // Greyed as a disabled field's text, yet still selectable; assistive
    // technology reads the same in its description.
    QPalette p = palette();
    if (stale)
        for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive})
            p.setColor(g, QPalette::Text, p.color(QPalette::Disabled, QPalette::Text));
    // A default palette removes the override, so the box takes its colours from its surroundings
    // again.
    Text10->setPalette(stale ? p : QPalette());
    Text10->setAccessibleDescription(stale ? positionStaleText() : QString());
}

// Meant for Label19 and Label20 alone: a label other than Label19 is taken for the version's. The
// flag set here tells retranslate() which description to rebuild.
void Form1::showIndicatorStale(QLabel *label, bool stale, const QString &description)
{
    // Labels draw with WindowText, where the position's edit field uses Text.
    QPalette p = palette();
    if (stale)
        for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive})
            p.setColor(g, QPalette::WindowText, p.color(QPalette::Disabled, QPalette::WindowText));
    label->setPalette(stale ? p : QPalette());
    (label == Label19 ? m_checkStale : m_versionStale) = stale;
    label->setAccessibleDescription(stale ? staleText(description) : description);
}

void Form1::setStatus(const QString &source, const char *context)
{
    // The source text is kept with its context, so retranslate() can show the same status in
    // another language.
    m_status = source;
    m_statusContext = context;
    const QString text = QCoreApplication::translate(context, source.toUtf8().constData());
    Label18->setText(text);
    qCDebug(lcEncoderWindow).noquote() << "status" << text;
}

// Shows a box, or only queues it and returns when one is already up; the outer call's loop then
// shows it. A box equal to one queued or on screen is dropped together with its `after`, so
// `after` is not certain to run.
void Form1::message(const QString &text, const QString &informative, std::function<void()> after)
{
    // Ticks and the serial control's events are still handled while a modal
    // box is up, so a second box could open on top of the first: one box at
    // a time instead, in the order they were raised.
    for (const Box &b : m_boxes)
        if (b.text == text && b.informative == informative)
            return;
    m_boxes.push_back({text, informative, std::move(after)});
    qCDebug(lcEncoderWindow).noquote() << "box" << text;
    if (m_showingBoxes)
        return;
    m_showingBoxes = true;
    // Clears the flag on an exception too; left set, it would keep later boxes in the queue
    // unseen.
    const auto done = qScopeGuard([this] { m_showingBoxes = false; });
    while (!m_boxes.empty()) {
        // The box stays at the front while it is shown, so that the duplicate check above still
        // finds it.
        const Box &box = m_boxes.front();
        m_messageBox(box.text, box.informative);
        // Taken out before pop_front() destroys the entry, and run after it, so that the callback
        // can raise the same text again without it being dropped as a duplicate.
        const std::function<void()> then = std::move(m_boxes.front().after);
        m_boxes.pop_front();
        if (then)
            then();
    }
}
