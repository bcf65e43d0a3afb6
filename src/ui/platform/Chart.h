#pragma once
// The chart widget of the program's two charts (the pipe chart and the network
// map): named series (ChartSeries.h) drawn against a left axis and a bottom or
// top axis, each axis with an automatic or a fixed range, an increment, a
// value format, a title and font sizes; a title over the chart; an optional
// locked aspect ratio (one metre as long across as up); zoom with a history
// and pan with the mouse; hit testing of the items under a pixel; and pictures
// of the chart for the clipboard (a bitmap) and as SVG.
//
// Mouse: dragging with the left button towards the lower right zooms into the
// dragged box, and each further box is one more step of the zoom history;
// dragging towards the upper left steps back one zoom; the right button drags
// the view along; the wheel zooms around the pointer. A click and a
// double-click are reported by signals with the pixel under the pointer, a
// right click without dragging as the request for a pop-up menu.
//
// Drawing is cached: the whole chart is drawn once into an image, and
// repaints that change nothing (an uncovered window, the zoom box while it is
// dragged) copy that image. The image is redrawn only when a series, an axis
// or the view changed, or the widget was resized.
#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QWidget>
class QStaticText;
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/platform/ChartSeries.h"

namespace corvane::ui {

class ChartAxis {
public:
    // The automatic range spans the data of the active series on the axis.
    bool isAutomatic() const { return m_automatic; }
    void setAutomatic(bool automatic);
    // A fixed range (the axis stops being automatic).
    void setRange(double minimum, double maximum);
    // The range drawn at the last layout (the zoomed range when zoomed).
    double minimum() const { return m_shownMin; }
    double maximum() const { return m_shownMax; }
    // The smallest and largest value of the data of the active series on the
    // axis; both 0 when there is none.
    double dataMinimum() const;
    double dataMaximum() const;

    // Distance between labels; 0 or less chooses one.
    double increment() const { return m_increment; }
    void setIncrement(double increment);
    // A number pattern: '0' a digit always written, '#' a digit written when
    // significant, ',' before the decimal point asks for thousands separators,
    // '.' the decimal point ("#,#00", "0.00", "#,##0.###"). Empty: "#,##0.###".
    QString valueFormat() const { return m_format; }
    void setValueFormat(const QString& pattern);
    QString formatValue(double value) const;

    QString title() const { return m_title; }
    void setTitle(const QString& title);
    int labelFontSize() const { return m_labelFontSize; }
    void setLabelFontSize(int pointSize);
    int titleFontSize() const { return m_titleFontSize; }
    void setTitleFontSize(int pointSize);
    bool isVisible() const { return m_visible; }
    void setVisible(bool visible);

private:
    friend class Chart;
    enum class Place { Left, Bottom, Top };
    ChartAxis(class Chart& chart, Place place) : m_chart(chart), m_place(place) {}
    void changed();

    class Chart& m_chart;
    Place m_place;
    bool m_automatic = true;
    double m_fixedMin = 0;
    double m_fixedMax = 1;
    double m_increment = 0;
    QString m_format;
    QString m_title;
    int m_labelFontSize = 0;
    int m_titleFontSize = 0;
    bool m_visible = true;
    double m_shownMin = 0;
    double m_shownMax = 1;
};

// Where a pixel meets an item.
struct ChartHit {
    ChartSeries* series = nullptr;
    int index = -1;
};

class Chart : public QWidget {
    Q_OBJECT
public:
    explicit Chart(QWidget* parent = nullptr);
    ~Chart() override;

    // ---- Series (drawn in the order they were added) ----
    ArrowSeries* addArrowSeries(const QString& name);
    PointSeries* addPointSeries(const QString& name);
    LineSeries* addLineSeries(const QString& name);
    BubbleSeries* addBubbleSeries(const QString& name);
    ChartSeries* findSeries(const QString& name) const;
    const std::vector<ChartSeries*>& allSeries() const { return m_series; }

    // ---- Axes and title ----
    ChartAxis& leftAxis() { return *m_left; }
    ChartAxis& bottomAxis() { return *m_bottom; }
    ChartAxis& topAxis() { return *m_top; }
    const ChartAxis& leftAxis() const { return *m_left; }
    const ChartAxis& bottomAxis() const { return *m_bottom; }
    const ChartAxis& topAxis() const { return *m_top; }
    QString title() const { return m_title; }
    void setTitle(const QString& title);
    QColor backgroundColor() const { return m_background; }
    void setBackgroundColor(const QColor& colour);

    // ---- Aspect ----
    // Units of the left axis per unit of the bottom axis at equal pixel
    // lengths: 1 draws a metre as long across as up. 0 (the default) lets
    // each axis fill the plot on its own. The shorter range is widened about
    // its centre; zoomed boxes are widened the same way.
    double aspectRatio() const { return m_aspect; }
    void setAspectRatio(double leftUnitsPerBottomUnit);

    // ---- View ----
    // The box of bottom-axis and left-axis values shown at the last layout.
    QRectF visibleRange() const;
    // Shows the box (bottom-axis x, left-axis y) as one more zoom step.
    void zoomTo(const QRectF& box);
    // One zoom step back; false when the chart was not zoomed.
    bool undoZoom();
    // Back to the axes' own ranges; the history is emptied.
    void resetZoom();
    bool isZoomed() const { return !m_zoom.empty(); }
    int zoomDepth() const { return static_cast<int>(m_zoom.size()); }
    // Moves the view by a distance in pixels (the drawing follows the pointer).
    void panByPixels(QPointF delta);
    // Zooms by `factor` (above 1 zooms in) around a pixel.
    void zoomAround(QPointF pixel, double factor);

    // ---- Coordinates (of the widget as it is now laid out) ----
    QRectF plotArea() const;
    QPointF dataToPixel(QPointF value, HorizontalAxis axis = HorizontalAxis::Bottom) const;
    QPointF pixelToData(QPointF pixel, HorizontalAxis axis = HorizontalAxis::Bottom) const;

    // ---- Picking ----
    // The topmost item of an active series within `tolerance` pixels of the
    // pixel: arrows by their distance to the segment, points by their pointer,
    // bubbles by their disc, line series by their points. Later series lie
    // above earlier ones, later items above earlier ones.
    std::optional<ChartHit> hitTest(QPointF pixel, double tolerance = 3) const;
    // The topmost item of one series there (also of an inactive series).
    std::optional<int> hitTest(const ChartSeries& series, QPointF pixel, double tolerance = 3) const;

    // ---- Pictures ----
    // The chart drawn at `size` (empty: the widget's size).
    QImage toImage(QSize size = {}) const;
    // Puts the chart on the clipboard as a bitmap.
    void copyToClipboard() const;
    // The chart as an SVG document: every drawn arrow is one path element,
    // everything else is drawn with other elements.
    QByteArray toSvg(QSize size = {}) const;
    // Writes toSvg() whole to `path`; throws base::FileError when it cannot.
    void saveSvg(const std::string& path, QSize size = {}) const;

    // How many times the cached picture was drawn (for tests and benchmarks).
    quint64 renderCount() const { return m_renderCount; }
    // Draws the cached picture afresh now (for benchmarks: a full redraw).
    void renderNow();

    // Called by series and axes when they change.
    void contentChanged();

signals:
    // A click without dragging, a double-click: the pixel under the pointer.
    void clicked(QPointF pixel);
    void doubleClicked(QPointF pixel);
    // The zoom or the pan moved the view.
    void viewChanged();
    // A right click without dragging: the place for a pop-up menu.
    void contextMenuRequested(QPointF pixel);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    friend class ChartAxis;
    friend class ChartSeries;
    struct Layout;
    class Painter;
    struct LabelCaches;

    template <class S>
    S* add(const QString& name);
    Layout layoutFor(QSize size) const;
    const Layout& currentLayout() const;
    void render(QPainter& painter, const Layout& layout, bool vector) const;
    std::optional<QRectF> dataExtentOf(bool horizontal, HorizontalAxis which) const;
    // The series' labels prepared for drawing in `font`, one per item.
    std::vector<QStaticText>& labelCache(const ChartSeries& series, const QFont& font) const;
    void pushView(const QRectF& box);
    void setCurrentView(const QRectF& box);

    std::vector<ChartSeries*> m_series;
    std::unique_ptr<ChartAxis> m_left;
    std::unique_ptr<ChartAxis> m_bottom;
    std::unique_ptr<ChartAxis> m_top;
    QString m_title;
    QColor m_background = Qt::white;
    double m_aspect = 0;
    std::vector<QRectF> m_zoom; // the zoom history; the last box is shown

    // The cached picture and the layout it was drawn with.
    mutable std::unique_ptr<Layout> m_layout;
    mutable bool m_layoutValid = false;
    mutable std::unique_ptr<LabelCaches> m_labelCaches;
    QImage m_picture;
    bool m_pictureValid = false;
    quint64 m_renderCount = 0;

    // Mouse state.
    enum class Drag { None, Zoom, Pan };
    Drag m_drag = Drag::None;
    QPointF m_pressPos;
    QPointF m_lastPos;
    bool m_moved = false;
};

} // namespace corvane::ui
