#pragma once

// What Qt's logging writes while a CapturedMessages lives, each message with
// its category: for tests that read a trace. One at a time, as Qt has one
// message handler.

#include <QList>
#include <QMessageLogContext>
#include <QString>
#include <QtGlobal>

struct CapturedMessage {
    QString category;
    QString text;
};

class CapturedMessages {
public:
    CapturedMessages()
    {
        s_current = this;
        m_previous = qInstallMessageHandler(&CapturedMessages::handle);
    }
    ~CapturedMessages()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    CapturedMessages(const CapturedMessages &) = delete;
    CapturedMessages &operator=(const CapturedMessages &) = delete;

    const QList<CapturedMessage> &messages() const { return m_messages; }

private:
    static void handle(QtMsgType, const QMessageLogContext &context, const QString &text)
    {
        if (s_current)
            s_current->m_messages.append({QString::fromLatin1(context.category), text});
    }

    inline static CapturedMessages *s_current = nullptr;
    QList<CapturedMessage> m_messages;
    QtMessageHandler m_previous = nullptr;
};
