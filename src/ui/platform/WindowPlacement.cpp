#include "ui/platform/WindowPlacement.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QLayout>
#include <QMetaObject>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace corvane::ui {

QRect fitWindowToScreen(QSize designedOuter, const QRect& available, const QMargins& frame, QSize minimumClient) {
    const int frameWidth = frame.left() + frame.right();
    const int frameHeight = frame.top() + frame.bottom();
    QSize outer = designedOuter.boundedTo(available.size());
    outer = outer.expandedTo(QSize(minimumClient.width() + frameWidth, minimumClient.height() + frameHeight));
    const int x = available.left() + std::max(0, (available.width() - outer.width()) / 2);
    const int y = available.top() + std::max(0, (available.height() - outer.height()) / 2);
    return {QPoint(x + frame.left(), y + frame.top()), QSize(outer.width() - frameWidth, outer.height() - frameHeight)};
}

QRect keepClientOnScreen(const QRect& client, const QRect& available, const QMargins& frame, QSize minimumClient) {
    const QSize largest(available.width() - frame.left() - frame.right(),
                        available.height() - frame.top() - frame.bottom());
    QRect fitted = client;
    const QSize size = client.size().boundedTo(largest).expandedTo(minimumClient);
    if (size != client.size()) {
        fitted.setSize(size);
        fitted.moveCenter(client.center());
    }
    // Into the area, the top-left corner (the title bar) first.
    const QRect outer = fitted.marginsAdded(frame);
    int dx = 0;
    int dy = 0;
    if (outer.right() > available.right()) dx = available.right() - outer.right();
    if (outer.left() + dx < available.left()) dx = available.left() - outer.left();
    if (outer.bottom() > available.bottom()) dy = available.bottom() - outer.bottom();
    if (outer.top() + dy < available.top()) dy = available.top() - outer.top();
    fitted.translate(dx, dy);
    return fitted;
}

QMargins reportedWindowFrame(const QWidget* window) {
    if (!window || !window->isWindow()) return {};
    const QWindow* native = window->windowHandle();
    if (!native || !native->handle()) return {};
    return native->frameMargins();
}

QMargins assumedWindowFrame(const QWidget* window) {
    const QMargins own = reportedWindowFrame(window);
    if (!own.isNull()) return own;
    QMargins largest;
    for (const QWidget* other : QApplication::topLevelWidgets()) {
        if (other == window || !other->isVisible()) continue;
        const QMargins m = reportedWindowFrame(other);
        largest = QMargins(std::max(largest.left(), m.left()), std::max(largest.top(), m.top()),
                           std::max(largest.right(), m.right()), std::max(largest.bottom(), m.bottom()));
    }
    return largest.isNull() ? typicalWindowFrame() : largest;
}

const QWidget* placeOwner(const QWidget* window, WindowPlace place) {
    if (place == WindowPlace::Screen || !window) return nullptr;
    for (const QWidget* w = window->parentWidget(); w; w = w->parentWidget()) {
        w = w->window();
        if (w->isVisible()) return w;
    }
    return nullptr;
}

QRect centredClient(QSize clientSize, const QMargins& frame, QPoint centre) {
    QRect outer(QPoint(0, 0), clientSize.grownBy(frame));
    outer.moveCenter(centre);
    return outer.marginsRemoved(frame);
}

void placeClient(QWidget* window, const QRect& client) {
    // A geometry sets the client area, whether the native window exists yet
    // or not; the window system frames it where it is.
    window->setGeometry(client);
    // A window the window system has moved, before the widget has taken its
    // report, is where the widget was placed to the widget: the native window
    // is placed too.
    if (QWindow* native = window->windowHandle(); native && native->handle() && native->geometry() != client)
        native->setGeometry(client);
}

namespace {

// Places its window where it belongs (centred at its place) within the
// available area of the window's screen when the window is shown (before it
// appears), by the frame the window system will put around it; and once more
// when the window system reports that frame, if it is not the one assumed or
// the window is not where it was placed.
class ScreenKeeper : public QObject {
public:
    ScreenKeeper(QWidget* window, WindowPlace place, bool openAtSizeHint)
        : QObject(window), m_window(window), m_place(place), m_openAtSizeHint(openAtSizeHint) {
        setObjectName(QStringLiteral("ScreenKeeper"));
        window->installEventFilter(this);
    }

    // At the show: before the window's own show handling, and once more
    // right after it (that handling may fill or resize the window), so that
    // the frame the window system shows first stands where the window belongs
    // and lies on the screen; and again when the posted events of the show
    // are done.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_native) {
            // Mapped, moved or resized by the window system: the frame is
            // reported with these once the window manager has framed it.
            if (event->type() == QEvent::Expose || event->type() == QEvent::Move || event->type() == QEvent::Resize)
                frameMayBeReported();
            return false;
        }
        if (watched != m_window) return false;
        switch (event->type()) {
        case QEvent::Show:
            // Shown by the window system, not by the program: restored from
            // minimised, or mapped again. The window stays where the user put
            // it, moved only as far as the available area needs.
            if (event->spontaneous()) {
                static_cast<QObject*>(m_window)->event(event);
                keepInPlace();
                return true;
            }
            break;
        case QEvent::Move:
        case QEvent::Resize:
            frameMayBeReported();
            return false;
        default: return false;
        }
        fit();
        // The window's own handling of the event, here instead of after this filter.
        static_cast<QObject*>(m_window)->event(event);
        fit();
        watchNativeWindow();
        m_awaitingFrame = reportedWindowFrame(m_window).isNull();
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_window->isVisible()) fit();
                m_openAtSizeHint = false;
            },
            Qt::QueuedConnection);
        return true;
    }

private:
    void watchNativeWindow() {
        QWindow* native = m_window->windowHandle();
        if (native == m_native) return;
        if (m_native) m_native->removeEventFilter(this);
        m_native = native;
        if (m_native) m_native->installEventFilter(this);
    }

    // The first frame reported after a show that was placed by an assumed
    // one: the window is placed again by it when it differs, and when the
    // window manager put the window elsewhere than it was placed as it
    // framed it (some move a new window that comes within a title bar's
    // height of the bottom of the available area to that bottom). Taken
    // once the window is exposed: the window manager may report the frame
    // before the place it gives the window, but places it before it shows it.
    void frameMayBeReported() {
        if (!m_awaitingFrame || !m_window->isVisible()) return;
        // (The native window's geometry: this may run before the widget has
        // taken the window system's report.)
        const QWindow* native = m_window->windowHandle();
        if (!native || !native->isExposed()) return;
        const QMargins frame = reportedWindowFrame(m_window);
        if (frame.isNull()) return;
        m_awaitingFrame = false;
        if (frame != m_assumed || native->geometry() != m_placed) fit();
    }

    // Where the window stands now, moved only into the available area.
    void keepInPlace() {
        const QScreen* screen = m_window->screen();
        if (!screen) return;
        const QRect client = m_window->geometry();
        const QRect kept = keepClientOnScreen(client, screen->availableGeometry(), assumedWindowFrame(m_window),
                                              m_window->minimumSize());
        if (kept != client) placeClient(m_window, kept);
    }

    void fit() {
        const QScreen* screen = m_window->screen();
        if (!screen) return;
        // Sizes changed by the show handling are taken into account first.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        if (QLayout* layout = m_window->layout()) layout->activate();
        m_assumed = assumedWindowFrame(m_window);
        QSize size = m_window->size();
        if (m_openAtSizeHint) size = m_window->sizeHint().expandedTo(m_window->minimumSizeHint());
        // Word-wrapped text needs more height at the window's width than its
        // layout's minimum says.
        if (const QLayout* layout = m_window->layout(); layout && layout->hasHeightForWidth())
            size.setHeight(std::max(size.height(), layout->totalHeightForWidth(size.width())));
        // The frame centred on the owner's frame (or the screen's available
        // area), then moved only as far as that area needs.
        const QRect available = screen->availableGeometry();
        const QWidget* owner = placeOwner(m_window, m_place);
        const QPoint centre =
            owner ? owner->geometry().marginsAdded(assumedWindowFrame(owner)).center() : available.center();
        const QRect fitted = keepClientOnScreen(centredClient(size, m_assumed, centre), available, m_assumed,
                                                m_window->minimumSize());
        // Placed even where the geometry looks unchanged: a position moved to
        // before the window was made may stand for its frame, not its client.
        placeClient(m_window, fitted);
        m_placed = fitted;
    }

    QWidget* m_window;
    QPointer<QWindow> m_native;
    WindowPlace m_place;
    bool m_openAtSizeHint;
    bool m_awaitingFrame = false;
    QMargins m_assumed;
    QRect m_placed; // the client geometry the last fit gave
};

} // namespace

void keepOnScreen(QWidget* window, WindowPlace place, bool openAtSizeHint) {
    new ScreenKeeper(window, place, openAtSizeHint);
}

ScreenScrollArea::ScreenScrollArea(QWidget* parent) : QScrollArea(parent) {
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
}

QSize ScreenScrollArea::sizeHint() const {
    const QWidget* content = widget();
    if (!content) return QScrollArea::sizeHint();
    const int f = 2 * frameWidth();
    QSize hint = content->sizeHint().expandedTo(content->minimumSizeHint()) + QSize(f, f);
    // Where the screen is too small in one direction, the scroll bar of that
    // direction takes room from the other.
    if (const QScreen* s = screen()) {
        const QSize room = s->availableGeometry().size().shrunkBy(typicalWindowFrame());
        const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
        const bool tall = hint.height() > room.height();
        const bool wide = hint.width() > room.width();
        if (tall) hint.rwidth() += bar;
        if (wide) hint.rheight() += bar;
    }
    return hint;
}

bool ScreenScrollArea::eventFilter(QObject* watched, QEvent* event) {
    if (watched == widget() && event->type() == QEvent::LayoutRequest) updateGeometry();
    return QScrollArea::eventFilter(watched, event);
}

QWidget* scrolledContent(QWidget* window, WindowPlace place) {
    auto* outer = new QVBoxLayout(window);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* area = new ScreenScrollArea(window);
    area->setObjectName(QStringLiteral("ScrollArea"));
    auto* content = new QWidget(area);
    content->setObjectName(QStringLiteral("ScrollContent"));
    area->setWidget(content);
    outer->addWidget(area);
    keepOnScreen(window, place, true);
    return content;
}

} // namespace corvane::ui
