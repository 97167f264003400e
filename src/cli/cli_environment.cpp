/*
 * Writes the program's messages to the environment's error stream. Each line passes through the
 * QString form of note(), which adds the program's name and flushes, and acceptInput() turns a
 * list of problems into a go or no-go answer.
 */
#include "cli_environment.h"

#include <QCoreApplication>

#include <algorithm>

void note(CliEnvironment &env, const QString &message)
{
    *env.err << "encoder-cli: " << message << Qt::endl;
}

void note(CliEnvironment &env, const Phrase &message)
{
    note(env, message.translated());
}

void noteEach(CliEnvironment &env, const QStringList &problems)
{
    constexpr qsizetype kShown = 10;
    for (qsizetype i = 0; i < std::min(problems.size(), kShown); ++i)
        note(env, problems.at(i));
    // With 12 problems, ten are printed and then "and 2 more".
    if (problems.size() > kShown)
        note(env, QCoreApplication::translate("encoder-cli", "and %1 more")
                      .arg(problems.size() - kShown));
}

bool acceptInput(CliEnvironment &env, const QStringList &errors)
{
    noteEach(env, errors);
    if (errors.isEmpty())
        return true;
    note(env, QCoreApplication::translate("encoder-cli", "nothing was sent"));
    return false;
}
