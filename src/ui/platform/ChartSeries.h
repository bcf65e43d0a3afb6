#pragma once
// The series of a Chart: one named layer each, holding arrows (line segments
// with optional heads), points (pointers of a shape and size), a line through
// its points, or bubbles (circles with a radius in data units). Every item may
// carry a text label and a colour of its own; items without a colour take the
// series colour. A series owns only its data and its look; the chart that
// holds it draws it, and is told of every change so that it redraws.
//
// Adding an item costs amortised constant time and draws nothing: the chart
// redraws once when the window system asks, so filling a layer with 100,000
// arrows is linear.
#include <QColor>
#include <QObject>
#include <QRectF>
#include <QString>
#include <optional>
#include <vector>

namespace corvane::ui {

class Chart;

enum class SeriesKind { Arrow, Point, Line, Bubble };

// Pointer shapes of points (and of the points of a line series).
enum class PointerShape { Rectangle, Circle, Diamond, Triangle, DownTriangle, Donut, Cross, DiagonalCross };

// The horizontal axis a series is drawn against; every series uses the left axis.
enum class HorizontalAxis { Bottom, Top };

class ChartSeries : public QObject {
    Q_OBJECT
public:
    ChartSeries(Chart& chart, const QString& name, SeriesKind kind);

    Chart& chart() const { return m_chart; }
    QString name() const { return objectName(); }
    SeriesKind kind() const { return m_kind; }

    // ---- Items ----
    int count() const { return static_cast<int>(m_items.size()); }
    bool isEmpty() const { return m_items.empty(); }
    void clear();
    // Removes item i (0 <= i < count()); the items after it move up.
    void removeItem(int i);
    // The item's position: the start of an arrow, a point, a bubble's centre.
    double x(int i) const { return m_items[static_cast<std::size_t>(i)].x; }
    double y(int i) const { return m_items[static_cast<std::size_t>(i)].y; }
    // The end of an arrow (the position for the other kinds).
    double x1(int i) const { return m_items[static_cast<std::size_t>(i)].x1; }
    double y1(int i) const { return m_items[static_cast<std::size_t>(i)].y1; }
    // A bubble's radius in data units (0 for the other kinds).
    double radius(int i) const { return m_items[static_cast<std::size_t>(i)].r; }
    // The item's label; empty when it has none.
    QString label(int i) const;
    void setLabel(int i, const QString& text);
    // The item's colour: its own or the series colour.
    QColor itemColor(int i) const;
    bool hasOwnColor(int i) const;
    void setItemColor(int i, const QColor& colour);

    // ---- Look ----
    // An inactive series is neither drawn nor picked, and does not count for
    // the automatic axis ranges.
    bool isActive() const { return m_active; }
    void setActive(bool active);
    QColor color() const { return m_color; }
    void setColor(const QColor& colour);
    // Per cent of transparency of the whole series, 0 (opaque) to 100.
    int transparency() const { return m_transparency; }
    void setTransparency(int percent);
    int penWidth() const { return m_penWidth; }
    void setPenWidth(int width);
    Qt::PenStyle penStyle() const { return m_penStyle; }
    void setPenStyle(Qt::PenStyle style);

    // Pointers (points, and the points of a line series).
    PointerShape pointerShape() const { return m_pointerShape; }
    void setPointerShape(PointerShape shape);
    int pointerWidth() const { return m_pointerWidth; }
    int pointerHeight() const { return m_pointerHeight; }
    // Width and height in pixels.
    void setPointerSize(int width, int height);
    bool pointerVisible() const { return m_pointerVisible; }
    void setPointerVisible(bool visible);
    // The pointer's outline; an invalid colour draws it a shade darker than the fill.
    QColor pointerBorderColor() const { return m_pointerBorder; }
    void setPointerBorderColor(const QColor& colour);

    // Arrow heads, in pixels; 0 draws none.
    int arrowHeadWidth() const { return m_headWidth; }
    int arrowHeadHeight() const { return m_headHeight; }
    void setArrowHeadSize(int width, int height);

    // Labels (the marks beside the items).
    bool labelsVisible() const { return m_labelsVisible; }
    void setLabelsVisible(bool visible);
    int labelFontSize() const { return m_labelFontSize; }
    // Point size; 0 or less keeps the chart's font size.
    void setLabelFontSize(int pointSize);
    bool labelFrame() const { return m_labelFrame; }
    void setLabelFrame(bool framed);
    // The label's background; transparent (the default) draws none.
    QColor labelBackground() const { return m_labelBackground; }
    void setLabelBackground(const QColor& colour);

    HorizontalAxis horizontalAxis() const { return m_horizontalAxis; }
    void setHorizontalAxis(HorizontalAxis axis);

    // The data extent of the items (both ends of arrows; bubble centres);
    // nothing when the series is empty or every coordinate is not finite.
    std::optional<QRectF> dataExtent() const;

    // Counts every change of the items or the look; the chart redraws when it moves.
    quint64 revision() const { return m_revision; }

protected:
    int addItem(double x, double y, double x1, double y1, double r, const QString& label, const QColor& colour);

private:
    struct Item {
        double x, y, x1, y1, r;
    };
    void changed(bool dataChanged);

    Chart& m_chart;
    SeriesKind m_kind;
    std::vector<Item> m_items;
    std::vector<QString> m_labels; // empty until an item has a label, then one per item
    std::vector<QRgb> m_colors;    // empty until an item has a colour, then one per item (0: the series colour)
    bool m_active = true;
    QColor m_color = Qt::red;
    int m_transparency = 0;
    int m_penWidth = 1;
    Qt::PenStyle m_penStyle = Qt::SolidLine;
    PointerShape m_pointerShape = PointerShape::Rectangle;
    int m_pointerWidth = 4;
    int m_pointerHeight = 4;
    bool m_pointerVisible = true;
    QColor m_pointerBorder;
    int m_headWidth = 5;
    int m_headHeight = 5;
    bool m_labelsVisible = false;
    int m_labelFontSize = 0;
    bool m_labelFrame = false;
    QColor m_labelBackground = Qt::transparent;
    HorizontalAxis m_horizontalAxis = HorizontalAxis::Bottom;
    quint64 m_revision = 0;
    mutable std::optional<QRectF> m_extent;
    mutable bool m_extentValid = false;
};

// Arrows from (x0, y0) to (x1, y1), the head at the end.
class ArrowSeries : public ChartSeries {
    Q_OBJECT
public:
    ArrowSeries(Chart& chart, const QString& name) : ChartSeries(chart, name, SeriesKind::Arrow) {}
    // Returns the new item's index. An invalid colour takes the series colour.
    int addArrow(double x0, double y0, double x1, double y1, const QString& label = {}, const QColor& colour = {}) {
        return addItem(x0, y0, x1, y1, 0, label, colour);
    }
};

// Points drawn as pointers.
class PointSeries : public ChartSeries {
    Q_OBJECT
public:
    PointSeries(Chart& chart, const QString& name) : ChartSeries(chart, name, SeriesKind::Point) {}
    int addPoint(double x, double y, const QString& label = {}, const QColor& colour = {}) {
        return addItem(x, y, x, y, 0, label, colour);
    }
};

// A line through its points in the order they were added; the points carry
// pointers when these are visible (hidden at first).
class LineSeries : public ChartSeries {
    Q_OBJECT
public:
    LineSeries(Chart& chart, const QString& name);
    int addPoint(double x, double y, const QString& label = {}, const QColor& colour = {}) {
        return addItem(x, y, x, y, 0, label, colour);
    }
};

// Circles around (x, y) with a radius in units of the left axis.
class BubbleSeries : public ChartSeries {
    Q_OBJECT
public:
    BubbleSeries(Chart& chart, const QString& name) : ChartSeries(chart, name, SeriesKind::Bubble) {}
    int addBubble(double x, double y, double radius, const QString& label = {}, const QColor& colour = {}) {
        return addItem(x, y, x, y, radius, label, colour);
    }
};

} // namespace corvane::ui
