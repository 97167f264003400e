#include "cli_environment.h"

void note(CliEnvironment &env, const QString &message)
{
    *env.err << "encoder-cli: " << message << Qt::endl;
}

bool acceptInput(CliEnvironment &env, const QStringList &errors)
{
    for (const QString &e : errors)
        note(env, e);
    if (errors.isEmpty())
        return true;
    note(env, QStringLiteral("nothing was sent"));
    return false;
}
