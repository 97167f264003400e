#pragma once

#include <QMargins>
#include <QRect>
#include <QScrollArea>
#include <QSize>

#include <memory>

// What a window of fixed layout needs to be wholly reachable on a screen:
// either the form as it is, or a scrolled view of it.
struct ScreenFit {
    bool scrolls = false;
    bool across = false; // a horizontal scroll bar
    bool down = false;   // a vertical scroll bar
    QSize size;          // the window's size without its frame
    QPoint origin;       // where the frame's top-left corner goes when it scrolls
};

// How a form of `form` size fits `available` (the screen's free area) with
// the window frame's `frame` margins: as it is when form and frame fit,
// otherwise a view no larger than the free area, with scroll bars
// `scrollBarExtent` thick where the form does not fit.
ScreenFit fitOnScreen(const QSize &form, const QMargins &frame, const QRect &available,
                      int scrollBarExtent);

// The window of a form that is larger than its screen's free area (a small
// screen, a large scale factor): the form keeps its fixed layout inside, and
// scrolls. Keeps the focused control in view, as the Tab key moves it or a
// handler sets it. Gives the form back (unparented) when it goes.
class FormFrame : public QScrollArea {
    Q_OBJECT
public:
    explicit FormFrame(QWidget *form);
    ~FormFrame() override;

    // Scrolls so the whole of a control of the form is in view, or as much
    // of it as the view holds (from its top-left corner).
    void showControl(const QWidget *control);

protected:
    bool focusNextPrevChild(bool next) override;
};

class QMainWindow;

// Shows `form` so the whole of it can be reached on its screen: as its own
// window (or `window`'s central widget, below its menu bar) where that fits,
// otherwise in a FormFrame that is returned, in `window` when there is one.
// The caller owns the frame; `window` does not.
std::unique_ptr<FormFrame> showFitted(QWidget &form, QMainWindow *window = nullptr);
