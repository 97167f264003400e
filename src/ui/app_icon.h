#pragma once

#include <QIcon>

// The program's icon in every size the build rendered from its SVG (a Qt
// resource, so it needs no image plugin and no installed theme).
QIcon applicationIcon();
