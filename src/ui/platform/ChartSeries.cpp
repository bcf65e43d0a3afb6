/*
 * Keeps a series' items in one vector and their labels and colours in two parallel vectors. The
 * parallel vectors stay empty until some item needs them, and from then on hold one entry per
 * item. Every mutator ends by raising the revision and calling the chart's contentChanged(), so
 * the chart knows to redraw. Mutators that change the data also drop the cached extent, which
 * dataExtent() rebuilds on its next call; addItem instead grows a valid cache in place, so filling
 * a series stays linear.
 */
#include "ui/platform/ChartSeries.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ui/platform/Chart.h"

namespace corvane::ui {

// The chart is the QObject parent, so Qt deletes the series together with the chart.
ChartSeries::ChartSeries(Chart& chart, const QString& name, SeriesKind kind)
    : QObject(&chart), m_chart(chart), m_kind(kind) {
    setObjectName(name);
}

LineSeries::LineSeries(Chart& chart, const QString& name) : ChartSeries(chart, name, SeriesKind::Line) {
    // Line series start without pointers; this also raises the revision and notifies the chart.
    setPointerVisible(false);
}

// The revision moves on every change; only a data change drops the cached extent.
void ChartSeries::changed(bool dataChanged) {
    ++m_revision;
    if (dataChanged) m_extentValid = false;
    m_chart.contentChanged();
}

int ChartSeries::addItem(double x, double y, double x1, double y1, double r, const QString& label,
                         const QColor& colour) {
    m_items.push_back({x, y, x1, y1, r});
    // Once any item has a label, the earlier items are padded with empty strings. Example: items 0
    // to 2 have no label and item 3 does, so the vector is resized to 3 and the new label becomes
    // entry 3.
    if (!label.isEmpty() || !m_labels.empty()) {
        m_labels.resize(m_items.size() - 1);
        m_labels.push_back(label);
    }
    if (colour.isValid() || !m_colors.empty()) {
        m_colors.resize(m_items.size() - 1, 0);
        // Forcing the alpha to opaque means a valid colour is never stored as 0, which marks "use
        // the series colour".
        m_colors.push_back(colour.isValid() ? (colour.rgba() | 0xff000000u) : 0u);
    }
    // Growing the extent keeps adding linear.
    if (m_extentValid) {
        QRectF grown = m_extent.value_or(QRectF());
        bool any = m_extent.has_value();
        // Both ends of the item are taken, and a non-finite end is skipped. An extent that was
        // empty (nothing finite yet) restarts at the first finite end.
        for (const auto& [px, py] : {std::pair{x, y}, std::pair{x1, y1}}) {
            if (!std::isfinite(px) || !std::isfinite(py)) continue;
            if (!any) {
                grown = QRectF(px, py, 0, 0);
                any = true;
            } else {
                grown.setLeft(std::min(grown.left(), px));
                grown.setRight(std::max(grown.right(), px));
                grown.setTop(std::min(grown.top(), py));
                grown.setBottom(std::max(grown.bottom(), py));
            }
        }
        if (any) m_extent = grown;
        // The revision is raised and the chart notified without calling changed(true), which would
        // drop the extent that was just grown.
        ++m_revision;
        m_chart.contentChanged();
    } else {
        // With no valid cache there is nothing to grow, so dataExtent() rebuilds it when it is
        // next asked.
        changed(true);
    }
    return count() - 1;
}

void ChartSeries::clear() {
    // Clearing an empty series does nothing, so the chart is not made to redraw for no change.
    if (m_items.empty() && m_labels.empty() && m_colors.empty()) return;
    // Swapping with empty vectors releases their memory as well as their contents.
    std::vector<Item>().swap(m_items);
    std::vector<QString>().swap(m_labels);
    std::vector<QRgb>().swap(m_colors);
    changed(true);
}

void ChartSeries::removeItem(int i) {
    if (i < 0 || i >= count()) return;
    const auto at = static_cast<std::ptrdiff_t>(i);
    m_items.erase(m_items.begin() + at);
    // The parallel vectors are erased only when filled, so each keeps exactly one entry per item.
    if (!m_labels.empty()) m_labels.erase(m_labels.begin() + at);
    if (!m_colors.empty()) m_colors.erase(m_colors.begin() + at);
    changed(true);
}

QString ChartSeries::label(int i) const {
    // A negative i becomes a huge unsigned index and fails the bound, so it yields an empty label.
    const auto k = static_cast<std::size_t>(i);
    return k < m_labels.size() ? m_labels[k] : QString();
}

void ChartSeries::setLabel(int i, const QString& text) {
    if (i < 0 || i >= count()) return;
    if (m_labels.empty()) {
        // Clearing a label on a series without labels leaves the vector empty and changes nothing.
        if (text.isEmpty()) return;
        m_labels.resize(m_items.size());
    }
    m_labels[static_cast<std::size_t>(i)] = text;
    changed(false);
}

bool ChartSeries::hasOwnColor(int i) const {
    const auto k = static_cast<std::size_t>(i);
    return k < m_colors.size() && m_colors[k] != 0;
}

QColor ChartSeries::itemColor(int i) const {
    // hasOwnColor() checks the bounds; an item without its own colour falls back to the series
    // colour.
    return hasOwnColor(i) ? QColor::fromRgba(m_colors[static_cast<std::size_t>(i)]) : m_color;
}

void ChartSeries::setItemColor(int i, const QColor& colour) {
    if (i < 0 || i >= count()) return;
    if (m_colors.empty()) {
        // Storing 0 for an invalid colour hands the item back to the series colour.
        if (!colour.isValid()) return;
        m_colors.resize(m_items.size(), 0);
    }
    m_colors[static_cast<std::size_t>(i)] = colour.isValid() ? (colour.rgba() | 0xff000000u) : 0u;
    changed(false);
}

void ChartSeries::setActive(bool active) {
    if (m_active == active) return;
    m_active = active;
    changed(false);
}

void ChartSeries::setColor(const QColor& colour) {
    if (m_color == colour) return;
    m_color = colour;
    changed(false);
}

void ChartSeries::setTransparency(int percent) {
    // The setters clamp their input and return early when nothing changes, so the chart is not
    // told to redraw.
    percent = std::clamp(percent, 0, 100);
    if (m_transparency == percent) return;
    m_transparency = percent;
    changed(false);
}

void ChartSeries::setPenWidth(int width) {
    width = std::max(width, 0);
    if (m_penWidth == width) return;
    m_penWidth = width;
    changed(false);
}

void ChartSeries::setPenStyle(Qt::PenStyle style) {
    if (m_penStyle == style) return;
    m_penStyle = style;
    changed(false);
}

void ChartSeries::setPointerShape(PointerShape shape) {
    if (m_pointerShape == shape) return;
    m_pointerShape = shape;
    changed(false);
}

void ChartSeries::setPointerSize(int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (m_pointerWidth == width && m_pointerHeight == height) return;
    m_pointerWidth = width;
    m_pointerHeight = height;
    changed(false);
}

void ChartSeries::setPointerVisible(bool visible) {
    if (m_pointerVisible == visible) return;
    m_pointerVisible = visible;
    changed(false);
}

void ChartSeries::setPointerBorderColor(const QColor& colour) {
    if (m_pointerBorder == colour) return;
    m_pointerBorder = colour;
    changed(false);
}

void ChartSeries::setArrowHeadSize(int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (m_headWidth == width && m_headHeight == height) return;
    m_headWidth = width;
    m_headHeight = height;
    changed(false);
}

void ChartSeries::setLabelsVisible(bool visible) {
    if (m_labelsVisible == visible) return;
    m_labelsVisible = visible;
    changed(false);
}

void ChartSeries::setLabelFontSize(int pointSize) {
    if (m_labelFontSize == pointSize) return;
    m_labelFontSize = pointSize;
    changed(false);
}

void ChartSeries::setLabelFrame(bool framed) {
    if (m_labelFrame == framed) return;
    m_labelFrame = framed;
    changed(false);
}

void ChartSeries::setLabelBackground(const QColor& colour) {
    if (m_labelBackground == colour) return;
    m_labelBackground = colour;
    changed(false);
}

void ChartSeries::setHorizontalAxis(HorizontalAxis axis) {
    if (m_horizontalAxis == axis) return;
    m_horizontalAxis = axis;
    // This is passed as a data change, so the cached extent is dropped and recomputed.
    changed(true);
}

std::optional<QRectF> ChartSeries::dataExtent() const {
    // The extent spans both ends of every item. Example: an arrow (0,0) to (3,-2) and a point
    // (1,5) give x from 0 to 3 and y from -2 to 5, which is QRectF(0,-2,3,7).
    if (m_extentValid) return m_extent;
    double x0 = std::numeric_limits<double>::infinity();
    double y0 = x0;
    double x1 = -x0;
    double y1 = -x0;
    bool any = false;
    auto take = [&](double px, double py) {
        if (!std::isfinite(px) || !std::isfinite(py)) return;
        x0 = std::min(x0, px);
        x1 = std::max(x1, px);
        y0 = std::min(y0, py);
        y1 = std::max(y1, py);
        any = true;
    };
    for (const Item& item : m_items) {
        take(item.x, item.y);
        take(item.x1, item.y1);
    }
    // An empty series, or one with nothing finite, caches nullopt, and that result also counts as
    // valid.
    m_extent = any ? std::optional<QRectF>(QRectF(QPointF(x0, y0), QPointF(x1, y1))) : std::nullopt;
    m_extentValid = true;
    return m_extent;
}

} // namespace corvane::ui
