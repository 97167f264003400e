#pragma once

#include "change_recorder.h"
#include "configuration.h"
#include "field_binding.h"
#include "portprobe.h"
#include "serialcomm.h"
#include "session.h"

#include <QElapsedTimer>
#include <QWidget>

#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QThread;
class QTimer;
class Selector;
struct Configuration;
struct ConfigEncoding;

// The tool's only window: every control, the three timers, the serial
// control, and the handlers: each reads its controls, calls the session
// and shows what the session returns.
class Form1 : public QWidget {
    Q_OBJECT
public:
    static const char *const kProductTitle;

    // Takes the serial control; without one it uses the transport chooser, which
    // opens a local port or a network line as the port text says.
    explicit Form1(std::unique_ptr<SerialComm> comm = nullptr, QWidget *parent = nullptr);
    ~Form1() override;

protected:
    void changeEvent(QEvent *event) override;

public:

    // Shows a modal message (text, informative text). Tests replace it.
    using MessageBox = std::function<void(const QString &text, const QString &informative)>;
    void setMessageBox(MessageBox box) { m_messageBox = std::move(box); }
    // Asks before a step that cannot be undone from the window (text,
    // informative text, the caption of the button that goes on, beside
    // "取消"); true to go on. Tests replace it.
    using Question =
        std::function<bool(const QString &text, const QString &informative, const QString &go)>;
    void setQuestion(Question question) { m_question = std::move(question); }
    // The window's boxes, for what is done around the form.
    void tell(const QString &text, const QString &informative = QString())
    {
        message(text, informative);
    }
    bool ask(const QString &text, const QString &informative, const QString &go)
    {
        return m_question(text, informative, go);
    }

    // The port list is being looked for anew (opening the list starts it).
    bool listingPorts() const { return m_listing != nullptr; }

    Module1 &module() { return m_session.module(); }
    const Session &session() const { return m_session; }
    SerialComm *comm() const { return MSComm1; }
    // The configuration the controls last showed from a reply.
    const std::optional<Configuration> &lastConfiguration() const { return m_lastConfig; }
    // Where saves and presets are recorded; tests give a folder of their own.
    void setChangeLog(ChangeLog log) { m_recorder.setLog(std::move(log)); }

    // The controls as "保存配置" would write them, or nothing, after the box
    // it raises for a value it refuses.
    std::optional<Configuration> checkedConfiguration();
    // Shows a configuration file in read --json's form in the fields; writes
    // nothing to the encoder. A file that cannot be read or is wrong anywhere
    // raises one box naming it and what is wrong, and changes no field.
    bool importConfiguration(const QString &path);
    // Writes `config` to `path` in read --json's form (the configuration's
    // members); a box when the file cannot be written.
    bool exportConfiguration(const QString &path, const Configuration &config);

    // Handlers, named after control and event.
    void Form_Load();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();
    void Timer1_Timer();
    void Timer2_Timer();
    void Timer3_Timer();
    void MSComm1_OnComm();

    // Controls; each one's objectName is its name here.
    QLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6, *Label7, *Label8, *Label9,
        *Label10, *Label11, *Label12, *Label13, *Label14, *Label15, *Label16, *Label17, *Label18,
        *Label19, *Label20;
    QLineEdit *Text1, *Text2, *Text3, *Text4, *Text5, *Text6, *Text7, *Text8, *Text9, *Text10;
    Selector *Combo1, *Combo2, *Combo3, *Combo4, *Combo5, *Combo6, *Combo7, *Combo8;
    QPushButton *Command1, *Command2, *Command3, *Command4, *Command5;
    QTimer *Timer1, *Timer2, *Timer3;
    SerialComm *MSComm1;

signals:
    // What the window has just shown, for a view that follows it; the window
    // itself needs none.
    void positionShown(qint64 count);
    void positionStaleShown(bool stale);
    void portShown(bool open);
    void configurationShown(const Configuration &config);

private:
    void buildControls();
    bool checkSave(Configuration &config, ConfigEncoding &enc);
    // Whether a save of `config` leaves the encoder at the line the tool opens.
    static bool keepsTheLine(const Configuration &config);
    QString cutLineWarning(const Configuration &config) const;
    void bindControls();
    const FieldBinding &bound(const ConfigField &field) const;
    void probePorts();
    void refreshPortList();
    void showAdapters(const QStringList &present);
    void fillPortList();
    void setCommandsEnabled(bool enabled);
    // The status line Label18, traced on the category "encoder.window": the
    // text as written (in Chinese), shown in the window's language.
    void setStatus(const QString &source, const char *context);
    void retranslate();
    // Text10 shows whether its number is still current.
    void showPositionStale(bool stale);
    // Label19 or Label20 shows whether its text is still current.
    void showIndicatorStale(QLabel *label, bool stale, const QString &description);

    // Shows what the session returned.
    void apply(const SessionView &view);
    // Shows a configuration reply field by field as the encoder layer decoded
    // it; the fields after one that could not be decoded stay as they were.
    void DecodeConfigReply(const Configuration &config);

    // Shows a modal message box; `after` runs once it has been dismissed. A box
    // raised while another is up waits until that one is dismissed, and a box
    // already up or waiting is not raised again.
    void message(const QString &text, const QString &informative = QString(),
                 std::function<void()> after = {});

    std::unique_ptr<SerialComm> m_comm;
    Session m_session;
    QElapsedTimer m_tickClock; // when Timer2 ticks
    PortProbe m_ports;
    QString m_status; // the status line as written, for a change of language
    bool m_checkStale = false, m_versionStale = false;
    const char *m_statusContext = "Session";
    std::vector<std::pair<QPushButton *, const char *>> m_captions;
    struct StartText {
        Selector *combo;
        const char *source;
        QString shown;
    };
    std::vector<StartText> m_startTexts;
    QThread *m_listing = nullptr; // looks for the adapters present
    bool m_listAgain = false;     // the list was opened again meanwhile
    MessageBox m_messageBox;
    Question m_question;
    std::vector<FieldBinding> m_fields; // in the order of configFields()
    FieldBinding m_position;
    FieldBinding m_port;
    struct Box {
        QString text, informative;
        std::function<void()> after;
    };
    std::optional<Configuration> m_lastConfig;
    ChangeRecorder m_recorder;
    bool m_imported = false; // the controls show an imported file, not yet saved
    // A save or preset about to be handed to the session, for the record.
    ChangeEntry askedChange(const char *action) const;
    std::deque<Box> m_boxes; // the one on screen first, then those waiting
    bool m_showingBoxes = false;
};
