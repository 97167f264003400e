/*
 * Joins a serial error's name and its detail, in brackets, into one message.
 */
#include "serial_problem.h"

QString serialProblem(const SerialException &e, const QString &port)
{
    const QString detail = e.detail();
    return QLatin1String(serialErrorName(e.code())) +
           (detail.isEmpty() || detail == port ? QString() : QStringLiteral(" (%1)").arg(detail));
}
