// Compiled into every Qt Test program: a record of changes made without a
// folder of its own (the window's saves, the record view) goes into a
// temporary folder of this process, never into the user's record.

#include "change_log.h"

#include <QCoreApplication>
#include <QDir>
#include <QRandomGenerator>

namespace {
struct OwnRecordFolder {
    // Made by the first append only: a helper process a test kills leaves
    // nothing behind unless it wrote.
    const QString folder = QDir::tempPath() +
                           QStringLiteral("/encoder-test-record-%1-%2")
                               .arg(QCoreApplication::applicationPid())
                               .arg(QRandomGenerator::system()->generate(), 8, 16,
                                    QLatin1Char('0'));
    OwnRecordFolder()
    {
        ChangeLog::setDefaultFolder(QDir(folder).filePath(QStringLiteral("encoder-config")));
    }
    ~OwnRecordFolder()
    {
        ChangeLog::setDefaultFolder(QString());
        QDir(folder).removeRecursively();
    }
};

// Before main, so that no test program's record reaches the user's folder.
const OwnRecordFolder ownRecordFolder;
} // namespace
