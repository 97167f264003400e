#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

// Dark pixels (text) inside a rectangle of a light window.
inline int darkPixels(const QImage &image, const QRect &rect)
{
    int n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (QColor(image.pixel(x, y)).lightness() < 128)
                ++n;
    return n;
}
