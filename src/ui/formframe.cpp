#include "formframe.h"

#include <QApplication>
#include <QMainWindow>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QWindow>

#include <algorithm>

ScreenFit fitOnScreen(const QSize &form, const QMargins &frame, const QRect &available,
                      int scrollBarExtent)
{
    const QSize room = available.marginsRemoved(frame).size();
    ScreenFit fit;
    fit.size = form;
    if (form.width() <= room.width() && form.height() <= room.height())
        return fit;
    fit.scrolls = true;
    // A bar for one direction takes room from the other.
    fit.across = form.width() > room.width();
    fit.down = form.height() > room.height();
    if (fit.down && !fit.across)
        fit.across = form.width() + scrollBarExtent > room.width();
    if (fit.across && !fit.down)
        fit.down = form.height() + scrollBarExtent > room.height();
    fit.size = QSize(std::min(form.width() + (fit.down ? scrollBarExtent : 0), room.width()),
                     std::min(form.height() + (fit.across ? scrollBarExtent : 0), room.height()));
    fit.origin = available.topLeft();
    return fit;
}

FormFrame::FormFrame(QWidget *form)
{
    setFrameShape(QFrame::NoFrame);
    setWindowTitle(form->windowTitle());
    setWindowIcon(form->windowIcon());
    connect(form, &QWidget::windowTitleChanged, this, &QWidget::setWindowTitle);
    connect(form, &QWidget::windowIconChanged, this, &QWidget::setWindowIcon);
    setWidget(form);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now && widget() && widget()->isAncestorOf(now))
            showControl(now);
    });
}

void FormFrame::showControl(const QWidget *control)
{
    // ensureWidgetVisible() would show a text field's cursor only.
    const QRect r(control->mapTo(widget(), QPoint(0, 0)), control->size());
    const auto show = [](QScrollBar *bar, int first, int last, int view) {
        if (last >= bar->value() + view)
            bar->setValue(last - view + 1);
        if (first < bar->value())
            bar->setValue(first);
    };
    show(horizontalScrollBar(), r.left(), r.right(), viewport()->width());
    show(verticalScrollBar(), r.top(), r.bottom(), viewport()->height());
}

bool FormFrame::focusNextPrevChild(bool next)
{
    // The focus change itself has shown the control (see the constructor).
    return QWidget::focusNextPrevChild(next);
}

FormFrame::~FormFrame()
{
    takeWidget();
}

namespace {
// The frame the window system will draw around a window of `widget`'s
// kind. Known once the native window exists on most systems; where it is
// not (an X11 window manager tells it only after mapping), a title bar and
// borders as the style draws them.
QMargins frameMarginsOf(QWidget &widget)
{
    widget.winId();
    if (const QWindow *w = widget.windowHandle(); w && !w->frameMargins().isNull())
        return w->frameMargins();
    const QStyle *style = widget.style();
    const int border = style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, &widget);
    const int title = style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &widget);
    return QMargins(border, title + border, border, border);
}
} // namespace

std::unique_ptr<FormFrame> showFitted(QWidget &form, QMainWindow *window)
{
    QWidget &top = window ? static_cast<QWidget &>(*window) : form;
    // A menu bar sits above the form, outside it.
    const int menu = window && window->menuWidget() ? window->menuWidget()->sizeHint().height() : 0;
    QScreen *screen = top.screen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    const int bar = form.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &form);
    const ScreenFit fit =
        fitOnScreen(form.size() + QSize(0, menu), frameMarginsOf(top), available, bar);
    if (!fit.scrolls) {
        if (window && window->centralWidget() != &form)
            window->setCentralWidget(&form);
        top.show();
        return nullptr;
    }
    if (window && window->centralWidget() == &form)
        window->takeCentralWidget();
    auto frame = std::make_unique<FormFrame>(&form);
    // Larger, it would only show the form and its bars beside a blank strip.
    const QSize most = form.size() + QSize(fit.down ? bar : 0, fit.across ? bar : 0);
    if (window) {
        window->setCentralWidget(frame.get());
        window->setMaximumSize(most + QSize(0, menu));
    } else {
        frame->setMaximumSize(most);
    }
    QWidget &shown = window ? top : *frame;
    shown.resize(fit.size);
    shown.move(fit.origin);
    shown.show();
    return frame;
}
