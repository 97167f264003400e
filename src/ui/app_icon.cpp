/*
 * Gathers each bundled PNG that matches the name pattern into one icon.
 */
#include "app_icon.h"

#include <QDirIterator>

QIcon applicationIcon()
{
    QIcon icon;
    QDirIterator sizes(QStringLiteral(":/icons"), {QStringLiteral("encoder-config-*.png")});
    while (sizes.hasNext())
        icon.addFile(sizes.next());
    return icon;
}
