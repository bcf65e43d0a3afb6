/*
 * Draws a widget chart of arrow, point, line and bubble series against a left axis, a bottom axis
 * and a top axis that is hidden by default. The top axis runs alongside the bottom one.
 * layoutFor() turns the axes' ranges, the series' data extents, the top box of the zoom stack and
 * the optional aspect ratio into a frame, a plot area, shown ranges and ticks; currentLayout()
 * caches that layout for the widget's size. Chart::Painter draws background, axes, series and
 * labels onto the cached raster picture, or onto an image or SVG document built from a fresh
 * layout. Every change goes through contentChanged(), which marks the layout and picture stale so
 * the next paint event re-renders them. Mouse handlers zoom with the left button, pan with the
 * right button and zoom around the cursor with the wheel.
 */
#include "ui/platform/Chart.h"

#include <QBuffer>
#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QStaticText>
#include <QSvgGenerator>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <unordered_map>

#include "base/FileIO.h"
#include "base/Numbers.h"

namespace corvane::ui {

namespace {

constexpr double kInset = 6;         // pixels between the plot frame and the data
constexpr double kTickLength = 4;
constexpr int kMaxTicks = 200;       // a fixed increment never draws more labels than this
constexpr double kMinLabelGap = 12;  // pixels between two axis labels

bool finite(double v) { return std::isfinite(v); }

// A range that can be drawn: finite, min below max.
void makeDrawable(double& lo, double& hi) {
    // Any non-finite bound replaces the whole range with 0..1, so later divisions by the span
    // always see finite numbers.
    if (!finite(lo) || !finite(hi)) {
        lo = 0;
        hi = 1;
    }
    // Fixed ranges may come in reversed; swapping keeps min below max for every pixel scale.
    if (lo > hi) std::swap(lo, hi);
    // A span smaller than a trillionth of the larger bound counts as zero width. It is widened on
    // each side by 5 % of |lo|, or by at least 0.5. Example: 100..100 becomes 95..105, and 0..0
    // becomes -0.5..0.5.
    if (hi - lo <= std::max(std::abs(lo), std::abs(hi)) * 1e-12) {
        const double half = std::max(std::abs(lo) * 0.05, 0.5);
        lo -= half;
        hi += half;
    }
}

// 1, 2 or 5 times a power of ten, at least `raw`.
double niceStep(double raw) {
    // Example: raw 0.037 gives power 0.01; the candidates are 0.01, 0.02 and 0.05, so the step is
    // 0.05. The 1e-9 slack lets a raw value that rounding left just above 2 × power still pick 2 ×
    // power.
    if (!(raw > 0) || !finite(raw)) return 1;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * power >= raw * (1 - 1e-9)) return m * power;
    return 10 * power;
}

// The first tick is the smallest multiple of step not below lo, and ticks continue up to hi.
// Example: -0.3..1.2 with step 0.5 gives 0, 0.5 and 1. A non-positive or non-finite step gives no
// ticks, and no call returns more than kMaxTicks + 1 ticks.
std::vector<double> ticksFor(double lo, double hi, double step) {
    std::vector<double> ticks;
    if (!(step > 0) || !finite(step)) return ticks;
    const double first = std::ceil(lo / step - 1e-9) * step;
    for (int k = 0; k <= kMaxTicks; ++k) {
        const double v = first + k * step;
        if (v > hi + step * 1e-9) break;
        // A tick that rounding left a hair away from zero is stored as exactly 0, so its label
        // never shows a residue or a negative zero.
        ticks.push_back(std::abs(v) < step * 1e-9 ? 0.0 : v);
    }
    return ticks;
}

// A point size of zero or below keeps the base font's size unchanged.
QFont sizedFont(const QFont& base, int pointSize) {
    QFont f = base;
    if (pointSize > 0) f.setPointSize(pointSize);
    return f;
}

// percent is a transparency, and the alpha left over is scaled by (100 - percent) %. Example: 30
// on an opaque colour gives lround(255 × 0.7) = 179. Zero or a negative percent leaves the colour
// as it is.
QColor withTransparency(QColor c, int percent) {
    if (percent > 0) c.setAlpha(static_cast<int>(std::lround(c.alpha() * (100 - percent) / 100.0)));
    return c;
}

double distanceToSegment(QPointF p, QPointF a, QPointF b) {
    const QPointF ab = b - a;
    const double len2 = ab.x() * ab.x() + ab.y() * ab.y();
    double t = 0;
    // t is the projection of p onto ab, clamped to 0..1 so the nearest point stays on the segment.
    // A zero-length segment keeps t = 0 and measures to a. Example: p (5,5) with a segment from
    // (0,0) to (10,0) gives t = 0.5 and distance 5.
    if (len2 > 0) t = std::clamp(((p.x() - a.x()) * ab.x() + (p.y() - a.y()) * ab.y()) / len2, 0.0, 1.0);
    const QPointF d = p - (a + t * ab);
    return std::sqrt(d.x() * d.x() + d.y() * d.y());
}

// The head of an arrow from a to b: a triangle with its tip at b.
QPolygonF arrowHead(QPointF a, QPointF b, double width, double height) {
    // u is the unit direction and n its perpendicular. The base of the triangle lies `height`
    // behind the tip. Example: from (0,0) to (10,0) with width 4 and height 6, the corners are
    // (10,0), (4,2) and (4,-2). A zero-length arrow returns an empty polygon, which callers skip.
    const QPointF d = b - a;
    const double len = std::sqrt(d.x() * d.x() + d.y() * d.y());
    if (!(len > 0)) return {};
    const QPointF u = d / len;
    const QPointF n(-u.y(), u.x());
    const QPointF base = b - u * height;
    return QPolygonF({b, base + n * (width / 2), base - n * (width / 2)});
}

// A pixel position far outside any picture is moved in, so that the painter's
// fixed-point arithmetic never overflows on a deep zoom.
QPointF bounded(QPointF p) {
    // Clamping keeps the direction of a line toward a far point roughly right while keeping its
    // coordinates small.
    constexpr double kFar = 1e6;
    return {std::clamp(p.x(), -kFar, kFar), std::clamp(p.y(), -kFar, kFar)};
}

} // namespace

// ---- Axis -----------------------------------------------------------------------

void ChartAxis::changed() { m_chart.contentChanged(); }

// Like the other setters of the axis, it invalidates the chart only when the value really changes.
void ChartAxis::setAutomatic(bool automatic) {
    if (m_automatic == automatic) return;
    m_automatic = automatic;
    changed();
}

// Giving a range turns automatic scaling off. Because nothing is compared first, each call marks
// the layout stale.
void ChartAxis::setRange(double minimum, double maximum) {
    m_automatic = false;
    m_fixedMin = minimum;
    m_fixedMax = maximum;
    changed();
}

// The left axis asks for the extent of every active series whatever horizontal axis they use. It
// reads the rectangle's top, which holds the smallest data y because these rectangles are in data
// units, not pixels. The bottom and top axes count only series on their own axis. With no data it
// returns 0.
double ChartAxis::dataMinimum() const {
    const auto e = m_chart.dataExtentOf(m_place != Place::Left, m_place == Place::Top ? HorizontalAxis::Top
                                                                                       : HorizontalAxis::Bottom);
    if (!e) return 0;
    return m_place == Place::Left ? e->top() : e->left();
}

double ChartAxis::dataMaximum() const {
    const auto e = m_chart.dataExtentOf(m_place != Place::Left, m_place == Place::Top ? HorizontalAxis::Top
                                                                                       : HorizontalAxis::Bottom);
    if (!e) return 0;
    return m_place == Place::Left ? e->bottom() : e->right();
}

void ChartAxis::setIncrement(double increment) {
    m_increment = increment;
    changed();
}

void ChartAxis::setValueFormat(const QString& pattern) {
    m_format = pattern;
    changed();
}

QString ChartAxis::formatValue(double value) const {
    // Example with the default pattern: whole part "#,##0" and fraction "###" give grouping,
    // minWhole 1, minDecimals 0 and maxDecimals 3. Each '0' is a mandatory digit, each '#' in the
    // fraction an optional decimal, and a '#' in the whole part only leaves room for a dropped
    // leading zero.
    const QString pattern = m_format.isEmpty() ? QStringLiteral("#,##0.###") : m_format;
    const qsizetype point = pattern.indexOf(QLatin1Char('.'));
    const QString whole = point < 0 ? pattern : pattern.left(point);
    const QString fraction = point < 0 ? QString() : pattern.mid(point + 1);
    const bool grouping = whole.contains(QLatin1Char(','));
    const int minWhole = static_cast<int>(whole.count(QLatin1Char('0')));
    const int minDecimals = static_cast<int>(fraction.count(QLatin1Char('0')));
    const int maxDecimals = minDecimals + static_cast<int>(fraction.count(QLatin1Char('#')));
    // The thousands mark is chosen as the other one of '.' and ',', so it never equals this
    // separator.
    const char sep = base::decimalSeparator();

    std::string text = base::formatFixed(value, maxDecimals, sep);
    // Optional decimals: trailing zeros beyond the mandatory ones go.
    const std::size_t dot = text.find(sep);
    // Example: 1234.5 formatted as "1234.500" loses its two optional zeros and becomes "1234.5".
    // When every decimal goes, as with "2.000", the separator is dropped too and "2" remains.
    if (dot != std::string::npos) {
        std::size_t keep = text.size();
        while (keep > dot + 1 + static_cast<std::size_t>(minDecimals) && text[keep - 1] == '0') --keep;
        if (keep == dot + 1) --keep;
        text.resize(keep);
    }
    // The sign is taken off before padding and grouping, so zeros and thousands marks go after it
    // and the sign is put back in front at the end.
    const bool negative = !text.empty() && text[0] == '-';
    if (negative) text.erase(0, 1);
    std::size_t wholeEnd = text.find(sep);
    if (wholeEnd == std::string::npos) wholeEnd = text.size();
    std::string digits = text.substr(0, wholeEnd);
    const std::string rest = text.substr(wholeEnd);
    // A whole part without any '0' in the pattern, as in "#.##", drops a lone leading zero: 0.5
    // becomes ".5".
    if (minWhole == 0 && digits == "0" && !rest.empty()) digits.clear();
    while (static_cast<int>(digits.size()) < minWhole) digits.insert(0, 1, '0');
    if (grouping) {
        const char thousands = sep == ',' ? '.' : ',';
        // Marks are inserted from the right every three digits: "1234567" becomes "1234,567", then
        // "1,234,567".
        for (std::size_t k = digits.size(); k > 3; k -= 3) digits.insert(k - 3, 1, thousands);
    }
    // Whatever the pattern, the result is never empty: at least "0" is returned.
    if (digits.empty() && rest.empty()) digits = "0";
    return QString::fromStdString((negative ? "-" : "") + digits + rest);
}

void ChartAxis::setTitle(const QString& title) {
    if (m_title == title) return;
    m_title = title;
    changed();
}

void ChartAxis::setLabelFontSize(int pointSize) {
    if (m_labelFontSize == pointSize) return;
    m_labelFontSize = pointSize;
    changed();
}

void ChartAxis::setTitleFontSize(int pointSize) {
    if (m_titleFontSize == pointSize) return;
    m_titleFontSize = pointSize;
    changed();
}

// An invisible axis draws no ticks or labels, and layoutFor gives it only the base margin of 8
// pixels.
void ChartAxis::setVisible(bool visible) {
    if (m_visible == visible) return;
    m_visible = visible;
    changed();
}

// ---- Layout ---------------------------------------------------------------------

struct Chart::Layout {
    QSize size;
    QRectF frame;        // the plot frame
    QRectF plot;         // the data area inside the frame
    // x is the bottom axis's range, y the left axis's and t the top axis's. All are made drawable,
    // so each span is positive and the scales below never divide by zero.
    double xMin = 0, xMax = 1, yMin = 0, yMax = 1, tMin = 0, tMax = 1;
    std::vector<double> xTicks, yTicks, tTicks;
    double titleHeight = 0;

    // Pixels per data unit along each axis.
    double sx() const { return plot.width() / (xMax - xMin); }
    double sy() const { return plot.height() / (yMax - yMin); }
    double st() const { return plot.width() / (tMax - tMin); }
    // Pixel y grows downward, so a larger data y is placed higher. Example: plot left 50, bottom
    // 300, xMin 0 and sx 2 put x = 10 at pixel 70. The axis argument chooses whether x is read
    // against the bottom range or the top range.
    QPointF map(double x, double y, HorizontalAxis axis) const {
        const double px = axis == HorizontalAxis::Top ? plot.left() + (x - tMin) * st()
                                                      : plot.left() + (x - xMin) * sx();
        return {px, plot.bottom() - (y - yMin) * sy()};
    }
    // The exact inverse of map() for the same axis.
    QPointF unmap(QPointF p, HorizontalAxis axis) const {
        const double x = axis == HorizontalAxis::Top ? tMin + (p.x() - plot.left()) / st()
                                                     : xMin + (p.x() - plot.left()) / sx();
        return {x, yMin + (plot.bottom() - p.y()) / sy()};
    }
};

// Returns the union of the data extents of active series, or nothing when none has an extent. With
// `horizontal` set, only series on the given horizontal axis count.
std::optional<QRectF> Chart::dataExtentOf(bool horizontal, HorizontalAxis which) const {
    std::optional<QRectF> all;
    for (const ChartSeries* s : m_series) {
        if (!s->isActive()) continue;
        if (horizontal && s->horizontalAxis() != which) continue;
        const auto e = s->dataExtent();
        if (!e) continue;
        all = all ? all->united(*e) : *e;
        // united() of an empty rectangle returns the other one: keep degenerate boxes.
        if (all->isNull() || e->isNull()) {
            QRectF u = *all;
            u.setLeft(std::min(all->left(), e->left()));
            u.setTop(std::min(all->top(), e->top()));
            u.setRight(std::max(all->right(), e->right()));
            u.setBottom(std::max(all->bottom(), e->bottom()));
            all = u;
        }
    }
    return all;
}

// The result depends only on the widget's state and the given size. toImage() and toSvg() can
// therefore lay out a picture of another size without disturbing the cached layout.
Chart::Layout Chart::layoutFor(QSize size) const {
    Layout L;
    L.size = size;

    // The axes' own ranges.
    auto ownRange = [&](const ChartAxis& axis, bool horizontal, HorizontalAxis which, double& lo, double& hi) {
        // Automatic axes take their range from the data extent, or 0..1 when there is none. Fixed
        // axes take the range last given to setRange(). Either way the result is then made
        // drawable.
        if (axis.isAutomatic()) {
            const auto e = dataExtentOf(horizontal, which);
            if (e) {
                lo = horizontal ? e->left() : e->top();
                hi = horizontal ? e->right() : e->bottom();
            } else {
                lo = 0;
                hi = 1;
            }
        } else {
            lo = axis.m_fixedMin;
            hi = axis.m_fixedMax;
        }
        makeDrawable(lo, hi);
    };
    double x0, x1, y0, y1, t0, t1;
    ownRange(*m_bottom, true, HorizontalAxis::Bottom, x0, x1);
    ownRange(*m_left, false, HorizontalAxis::Bottom, y0, y1);
    ownRange(*m_top, true, HorizontalAxis::Top, t0, t1);
    // The bottom range before zooming is kept so that the top axis can follow the zoom in
    // proportion.
    const double baseX0 = x0, baseX1 = x1;
    // The top box of the zoom stack replaces the bottom and left ranges. Its top and bottom are
    // data y values, smallest first, because pushView normalizes every box.
    if (!m_zoom.empty()) {
        const QRectF& box = m_zoom.back();
        x0 = box.left();
        x1 = box.right();
        y0 = box.top();
        y1 = box.bottom();
        makeDrawable(x0, x1);
        makeDrawable(y0, y1);
        // The top axis follows the bottom axis's zoom by proportion.
        const double f0 = (x0 - baseX0) / (baseX1 - baseX0);
        const double f1 = (x1 - baseX0) / (baseX1 - baseX0);
        const double tSpan = t1 - t0;
        t1 = t0 + f1 * tSpan;
        t0 = t0 + f0 * tSpan;
        makeDrawable(t0, t1);
    }

    const QFont leftFont = sizedFont(font(), m_left->labelFontSize());
    const QFont bottomFont = sizedFont(font(), m_bottom->labelFontSize());
    const QFont topFont = sizedFont(font(), m_top->labelFontSize());
    const QFontMetricsF leftMetrics(leftFont), bottomMetrics(bottomFont), topMetrics(topFont);
    const QFontMetricsF leftTitle(sizedFont(font(), m_left->titleFontSize()));
    const QFontMetricsF bottomTitle(sizedFont(font(), m_bottom->titleFontSize()));
    const QFontMetricsF topTitle(sizedFont(font(), m_top->titleFontSize()));
    const QFontMetricsF chartTitle(font());
    L.titleHeight = m_title.isEmpty() ? 0 : chartTitle.height() + 4;

    // Two passes: the margins depend on the labels, the labels on the ranges,
    // and the ranges (through the aspect ratio) on the plot's size.
    double leftMargin = 8, bottomMargin = 8, topMargin = 8 + L.titleHeight;
    const double rightMargin = 12;
    for (int pass = 0; pass < 2; ++pass) {
        L.frame = QRectF(leftMargin, topMargin, std::max(1.0, size.width() - leftMargin - rightMargin),
                         std::max(1.0, size.height() - topMargin - bottomMargin));
        L.plot = L.frame.adjusted(kInset, kInset, -kInset, -kInset);
        if (L.plot.width() < 1) L.plot.setWidth(1);
        if (L.plot.height() < 1) L.plot.setHeight(1);
        L.xMin = x0, L.xMax = x1, L.yMin = y0, L.yMax = y1, L.tMin = t0, L.tMax = t1;
        // m_aspect is left units per bottom unit. One pixel must cover m_aspect times as many y
        // units as x units, so sy must equal sx / m_aspect. The range on the side that is too
        // stretched is widened around its centre, which only ever widens it, so all data stays in
        // view.
        if (m_aspect > 0) {
            const double sx = L.plot.width() / (L.xMax - L.xMin);
            const double sy = L.plot.height() / (L.yMax - L.yMin);
            if (sx / m_aspect < sy) {
                // y is too stretched: its half-span is set so that sy becomes sx / m_aspect.
                const double half = L.plot.height() * m_aspect / sx / 2;
                const double c = (L.yMin + L.yMax) / 2;
                L.yMin = c - half;
                L.yMax = c + half;
            } else {
                // Example: a 400 × 200 plot showing 0..100 on both axes with aspect 1 has sx 4 and
                // sy 2. The half-span becomes 400 / 2 / 2 = 100, so x shows -50..150 and sx
                // becomes 2. The top axis is widened in the same proportion.
                const double half = L.plot.width() / (sy * m_aspect) / 2;
                const double c = (L.xMin + L.xMax) / 2;
                const double f0 = (c - half - L.xMin) / (L.xMax - L.xMin);
                const double f1 = (c + half - L.xMin) / (L.xMax - L.xMin);
                const double tSpan = L.tMax - L.tMin;
                const double tBase = L.tMin;
                L.tMin = tBase + f0 * tSpan;
                L.tMax = tBase + f1 * tSpan;
                L.xMin = c - half;
                L.xMax = c + half;
            }
        }

        // room is how many labels fit along the axis with kMinLabelGap between them. A fixed
        // increment is doubled until the labels fit or the step reaches the span. Example: 0..1000
        // with increment 10 and room 8 doubles to 160, giving about 6 labels.
        auto ticks = [](const ChartAxis& axis, double lo, double hi, double length, double labelExtent) {
            const double room = std::max(1.0, std::floor(length / (labelExtent + kMinLabelGap)));
            double step = niceStep((hi - lo) / room);
            if (axis.increment() > 0) {
                step = axis.increment();
                while ((hi - lo) / step > room && step < (hi - lo)) step *= 2;
            }
            return ticksFor(lo, hi, step);
        };
        // Only the two range ends are measured, as an estimate of the widest horizontal label.
        auto widest = [](const ChartAxis& axis, const QFontMetricsF& m, double lo, double hi) {
            return std::max(m.horizontalAdvance(axis.formatValue(lo)), m.horizontalAdvance(axis.formatValue(hi)));
        };
        // Left-axis labels are stacked vertically, so their spacing depends on the text height.
        // The horizontal axes are spaced by label width.
        L.yTicks = ticks(*m_left, L.yMin, L.yMax, L.plot.height(), leftMetrics.height());
        L.xTicks = ticks(*m_bottom, L.xMin, L.xMax, L.plot.width(), widest(*m_bottom, bottomMetrics, L.xMin, L.xMax));
        L.tTicks = ticks(*m_top, L.tMin, L.tMax, L.plot.width(), widest(*m_top, topMetrics, L.tMin, L.tMax));

        // The left margin makes room for the widest y-tick label, the tick, a gap and, when there
        // is a title, its rotated height.
        double labelWidth = 0;
        for (double v : L.yTicks) labelWidth = std::max(labelWidth, leftMetrics.horizontalAdvance(m_left->formatValue(v)));
        leftMargin = 8;
        if (m_left->isVisible())
            leftMargin += labelWidth + kTickLength + 4 + (m_left->title().isEmpty() ? 0 : leftTitle.height() + 4);
        bottomMargin = 8;
        if (m_bottom->isVisible())
            bottomMargin += bottomMetrics.height() + kTickLength + 2 +
                            (m_bottom->title().isEmpty() ? 0 : bottomTitle.height() + 2);
        topMargin = 8 + L.titleHeight;
        if (m_top->isVisible())
            topMargin += topMetrics.height() + kTickLength + 2 + (m_top->title().isEmpty() ? 0 : topTitle.height() + 2);
    }
    return L;
}

const Chart::Layout& Chart::currentLayout() const {
    // The layout is rebuilt when it was invalidated or when the widget has been resized since it
    // was built. The shown ranges are then written back into the axes, so that they report what is
    // on screen after zoom and aspect widening.
    if (!m_layoutValid || !m_layout || m_layout->size != size()) {
        m_layout = std::make_unique<Layout>(layoutFor(size()));
        m_layoutValid = true;
        m_bottom->m_shownMin = m_layout->xMin;
        m_bottom->m_shownMax = m_layout->xMax;
        m_left->m_shownMin = m_layout->yMin;
        m_left->m_shownMax = m_layout->yMax;
        m_top->m_shownMin = m_layout->tMin;
        m_top->m_shownMax = m_layout->tMax;
    }
    return *m_layout;
}

// ---- Construction and series ------------------------------------------------------

Chart::Chart(QWidget* parent)
    : QWidget(parent), m_left(new ChartAxis(*this, ChartAxis::Place::Left)),
      m_bottom(new ChartAxis(*this, ChartAxis::Place::Bottom)), m_top(new ChartAxis(*this, ChartAxis::Place::Top)) {
    // Setting the field directly avoids the invalidation that setVisible() would trigger during
    // construction.
    m_top->m_visible = false;
    // paintEvent covers the whole widget with the picture, so Qt does not need to clear the
    // background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(false);
    // The right button drags the view; a right click asks for the menu itself.
    setContextMenuPolicy(Qt::PreventContextMenu);
    setMinimumSize(120, 90);
}

Chart::~Chart() = default;

template <class S>
S* Chart::add(const QString& name) {
    // Each series holds a reference to the chart. Drawing and hit-testing go through m_series in
    // the order the series were added.
    auto* s = new S(*this, name);
    m_series.push_back(s);
    contentChanged();
    return s;
}

ArrowSeries* Chart::addArrowSeries(const QString& name) { return add<ArrowSeries>(name); }
PointSeries* Chart::addPointSeries(const QString& name) { return add<PointSeries>(name); }
LineSeries* Chart::addLineSeries(const QString& name) { return add<LineSeries>(name); }
BubbleSeries* Chart::addBubbleSeries(const QString& name) { return add<BubbleSeries>(name); }

// Returns the first series with this object name, so with duplicate names the earliest one added
// wins. Returns nullptr when none matches.
ChartSeries* Chart::findSeries(const QString& name) const {
    for (ChartSeries* s : m_series)
        if (s->objectName() == name) return s;
    return nullptr;
}

void Chart::setTitle(const QString& title) {
    if (m_title == title) return;
    m_title = title;
    contentChanged();
}

void Chart::setBackgroundColor(const QColor& colour) {
    if (m_background == colour) return;
    m_background = colour;
    contentChanged();
}

void Chart::setAspectRatio(double leftUnitsPerBottomUnit) {
    // A zero, negative or non-finite ratio is stored as 0, which turns the aspect lock in
    // layoutFor off.
    const double a = leftUnitsPerBottomUnit > 0 && finite(leftUnitsPerBottomUnit) ? leftUnitsPerBottomUnit : 0;
    if (m_aspect == a) return;
    m_aspect = a;
    contentChanged();
}

// The layout is always marked stale. A repaint is requested only for the first change after a
// render; later changes find the picture already stale and add nothing.
void Chart::contentChanged() {
    m_layoutValid = false;
    if (m_pictureValid) {
        m_pictureValid = false;
        update();
    }
}

// ---- View ---------------------------------------------------------------------------

QRectF Chart::visibleRange() const {
    // The bottom and left ranges as drawn, including any aspect widening, with the smallest y as
    // the rectangle's top.
    const Layout& L = currentLayout();
    return QRectF(QPointF(L.xMin, L.yMin), QPointF(L.xMax, L.yMax));
}

void Chart::pushView(const QRectF& box) {
    // Normalizing stores the box with its left below its right and its top below its bottom, which
    // is what layoutFor reads.
    m_zoom.push_back(box.normalized());
    contentChanged();
    emit viewChanged();
}

// Replaces the top of the zoom stack so that panning and wheel zooming do not grow the undo
// history. With an empty stack it creates the first entry, so undoZoom() then returns to the axes'
// own ranges.
void Chart::setCurrentView(const QRectF& box) {
    if (m_zoom.empty())
        m_zoom.push_back(box.normalized());
    else
        m_zoom.back() = box.normalized();
    contentChanged();
    emit viewChanged();
}

void Chart::zoomTo(const QRectF& box) {
    // A box with any non-finite side is ignored, so the stack only ever holds finite boxes.
    if (!finite(box.left()) || !finite(box.right()) || !finite(box.top()) || !finite(box.bottom())) return;
    pushView(box);
}

bool Chart::undoZoom() {
    // Returns false when there is nothing to undo, so callers can tell whether the view changed.
    if (m_zoom.empty()) return false;
    m_zoom.pop_back();
    contentChanged();
    emit viewChanged();
    return true;
}

void Chart::resetZoom() {
    if (m_zoom.empty()) return;
    m_zoom.clear();
    contentChanged();
    emit viewChanged();
}

void Chart::panByPixels(QPointF delta) {
    const Layout& L = currentLayout();
    // Example: dragging 10 pixels to the right with sx 2 moves the view 5 units to the left. The y
    // shift keeps its sign because pixel y grows downward. The range moved is the one drawn, so
    // any aspect widening becomes part of the stored box.
    const double dx = -delta.x() / L.sx();
    const double dy = delta.y() / L.sy();
    setCurrentView(QRectF(QPointF(L.xMin + dx, L.yMin + dy), QPointF(L.xMax + dx, L.yMax + dy)));
}

void Chart::zoomAround(QPointF pixel, double factor) {
    // A factor above 1 zooms in and below 1 zooms out. The data point under `pixel` stays in
    // place. Example: x 0..100 around x = 20 with factor 2 becomes 10..60.
    if (!(factor > 0) || !finite(factor)) return;
    const Layout& L = currentLayout();
    const QPointF c = L.unmap(pixel, HorizontalAxis::Bottom);
    const QPointF a(c.x() + (L.xMin - c.x()) / factor, c.y() + (L.yMin - c.y()) / factor);
    const QPointF b(c.x() + (L.xMax - c.x()) / factor, c.y() + (L.yMax - c.y()) / factor);
    setCurrentView(QRectF(a, b));
}

QRectF Chart::plotArea() const { return currentLayout().plot; }

// The axis argument chooses whether x is read against the bottom range or the top range. y always
// uses the left axis.
QPointF Chart::dataToPixel(QPointF value, HorizontalAxis axis) const {
    return currentLayout().map(value.x(), value.y(), axis);
}

QPointF Chart::pixelToData(QPointF pixel, HorizontalAxis axis) const { return currentLayout().unmap(pixel, axis); }

// ---- Picking ------------------------------------------------------------------------

std::optional<int> Chart::hitTest(const ChartSeries& s, QPointF pixel, double tolerance) const {
    const Layout& L = currentLayout();
    const HorizontalAxis axis = s.horizontalAxis();
    // Items are tried from last to first, so the item drawn on top wins. A nullopt result means no
    // item was hit.
    for (int i = s.count() - 1; i >= 0; --i) {
        const QPointF p = L.map(s.x(i), s.y(i), axis);
        switch (s.kind()) {
        case SeriesKind::Arrow: {
            const QPointF q = L.map(s.x1(i), s.y1(i), axis);
            // An arrow is hit within the tolerance plus half the pen width of its shaft. The head
            // is not tested separately.
            if (distanceToSegment(pixel, p, q) <= tolerance + s.penWidth() / 2.0) return i;
            break;
        }
        case SeriesKind::Point:
        case SeriesKind::Line:
            if (std::abs(pixel.x() - p.x()) <= s.pointerWidth() / 2.0 + tolerance &&
                std::abs(pixel.y() - p.y()) <= s.pointerHeight() / 2.0 + tolerance)
                return i;
            break;
        case SeriesKind::Bubble: {
            // A bubble's radius is in left-axis units, so it is scaled by sy, just as bubbles()
            // draws it.
            const double r = std::abs(s.radius(i) * L.sy());
            const QPointF d = pixel - p;
            if (std::sqrt(d.x() * d.x() + d.y() * d.y()) <= r + tolerance) return i;
            break;
        }
        }
    }
    return std::nullopt;
}

std::optional<ChartHit> Chart::hitTest(QPointF pixel, double tolerance) const {
    // Series are tried in reverse order of drawing, and inactive series are skipped. The first hit
    // is returned together with its series.
    for (auto it = m_series.rbegin(); it != m_series.rend(); ++it) {
        ChartSeries* s = *it;
        if (!s->isActive()) continue;
        if (const auto i = hitTest(*s, pixel, tolerance)) return ChartHit{s, *i};
    }
    return std::nullopt;
}

// ---- Drawing -------------------------------------------------------------------------

// Draws a chart's content on one painter. In vector mode (an SVG document)
// every arrow is one path and nothing else is a path; on a raster the series
// are drawn in batches.
class Chart::Painter {
public:
    Painter(const Chart& chart, QPainter& p, const Chart::Layout& L, bool vector)
        : m_chart(chart), m_p(p), m_L(L), m_vector(vector) {
        // The frame grown by 2 pixels. It is used for culling in both modes and as a clip
        // rectangle only on a raster.
        m_clip = L.frame.adjusted(-2, -2, 2, 2);
    }

    // Labels of every series are drawn after all series, so no series covers another one's labels.
    // In vector mode nothing is clipped; items outside the clip are skipped instead.
    void draw() {
        background();
        axes();
        m_p.save();
        if (!m_vector) m_p.setClipRect(m_clip);
        for (const ChartSeries* s : m_chart.m_series)
            if (s->isActive()) series(*s);
        for (const ChartSeries* s : m_chart.m_series)
            if (s->isActive() && s->labelsVisible()) labels(*s);
        m_p.restore();
    }

private:
    // Rectangles, circles, lines and text only: an SVG engine writes polygons
    // as paths, and in an SVG document every path is an arrow.
    void rect(const QRectF& r, const QColor& fill, const QColor& line) {
        // An invalid colour means no outline or no fill. Pen width 0 is a one-pixel cosmetic line.
        m_p.setPen(line.isValid() ? QPen(line, 0) : QPen(Qt::NoPen));
        m_p.setBrush(fill.isValid() ? QBrush(fill) : QBrush(Qt::NoBrush));
        m_p.drawRect(r);
    }

    // A filled polygon; in an SVG document a small picture of it.
    void polygon(const QPointF* pts, int n, const QColor& fill, const QColor& line) {
        // In vector mode the polygon is painted at four times the resolution into an image with a
        // 1-pixel margin, then placed back at its own size. Example: a triangle spanning 10 × 8
        // becomes a 48 × 40 image drawn into 12 × 10.
        if (!m_vector) {
            m_p.setPen(QPen(line, 0));
            m_p.setBrush(fill);
            m_p.drawPolygon(pts, n);
            return;
        }
        QRectF box(pts[0], pts[0]);
        for (int i = 1; i < n; ++i) box = box.united(QRectF(pts[i], pts[i]));
        box.adjust(-1, -1, 1, 1);
        constexpr int kScale = 4;
        QImage image(QSize(static_cast<int>(std::ceil(box.width())) * kScale,
                           static_cast<int>(std::ceil(box.height())) * kScale),
                     QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter ip(&image);
        ip.setRenderHint(QPainter::Antialiasing, true);
        ip.scale(kScale, kScale);
        ip.translate(-box.topLeft());
        ip.setPen(QPen(line, 1.0 / kScale));
        ip.setBrush(fill);
        ip.drawPolygon(pts, n);
        ip.end();
        m_p.drawImage(QRectF(box.topLeft(), QSizeF(image.width() / double(kScale), image.height() / double(kScale))),
                      image);
    }

    // Fills the whole size, so the picture needs no clearing first. The title is centred in the
    // strip that layoutFor reserved for it.
    void background() {
        m_p.fillRect(QRectF(0, 0, m_L.size.width(), m_L.size.height()), m_chart.m_background);
        if (!m_chart.m_title.isEmpty()) {
            m_p.setPen(Qt::black);
            m_p.setFont(m_chart.font());
            m_p.drawText(QRectF(0, 4, m_L.size.width(), m_L.titleHeight), Qt::AlignHCenter | Qt::AlignTop,
                         m_chart.m_title);
        }
    }

    void axes() {
        const QRectF& f = m_L.frame;
        const QColor grid(232, 232, 232);
        const QColor frame(128, 128, 128);
        // Without antialiasing, grid and frame lines stay one pixel sharp. Grid lines are drawn
        // first so that the frame lies over them.
        m_p.setRenderHint(QPainter::Antialiasing, false);
        // Grid lines.
        m_p.setPen(QPen(grid, 0));
        for (double v : m_L.xTicks) {
            const double x = m_L.map(v, 0, HorizontalAxis::Bottom).x();
            m_p.drawLine(QPointF(x, f.top()), QPointF(x, f.bottom()));
        }
        for (double v : m_L.yTicks) {
            const double y = m_L.map(0, v, HorizontalAxis::Bottom).y();
            m_p.drawLine(QPointF(f.left(), y), QPointF(f.right(), y));
        }
        // Frame.
        m_p.setPen(QPen(frame, 0));
        m_p.drawLine(f.topLeft(), f.topRight());
        m_p.drawLine(f.topRight(), f.bottomRight());
        m_p.drawLine(f.bottomRight(), f.bottomLeft());
        m_p.drawLine(f.bottomLeft(), f.topLeft());

        const ChartAxis& left = *m_chart.m_left;
        const ChartAxis& bottom = *m_chart.m_bottom;
        const ChartAxis& top = *m_chart.m_top;
        if (left.isVisible()) {
            const QFont font = sizedFont(m_chart.font(), left.labelFontSize());
            const QFontMetricsF m(font);
            m_p.setFont(font);
            double widest = 0;
            for (double v : m_L.yTicks) {
                const double y = m_L.map(0, v, HorizontalAxis::Bottom).y();
                m_p.setPen(QPen(frame, 0));
                m_p.drawLine(QPointF(f.left() - kTickLength, y), QPointF(f.left(), y));
                const QString text = left.formatValue(v);
                widest = std::max(widest, m.horizontalAdvance(text));
                m_p.setPen(Qt::black);
                // The label box ends 3 pixels left of the tick and is right-aligned, so labels of
                // any width line up against the ticks.
                m_p.drawText(QRectF(0, y - m.height() / 2, f.left() - kTickLength - 3, m.height()),
                             Qt::AlignRight | Qt::AlignVCenter, text);
            }
            if (!left.title().isEmpty()) {
                const QFont titleFont = sizedFont(m_chart.font(), left.titleFontSize());
                const QFontMetricsF tm(titleFont);
                m_p.setFont(titleFont);
                m_p.save();
                // The rotated title stands left of the widest label actually drawn. Rotating by
                // -90 degrees makes it read upward, centred on the frame's height.
                const double x = f.left() - kTickLength - 6 - widest - tm.descent();
                m_p.translate(x, f.center().y());
                m_p.rotate(-90);
                m_p.drawText(QRectF(-f.height() / 2, -tm.height(), f.height(), tm.height()),
                             Qt::AlignHCenter | Qt::AlignBottom, left.title());
                m_p.restore();
            }
        }
        if (bottom.isVisible()) {
            const QFont font = sizedFont(m_chart.font(), bottom.labelFontSize());
            const QFontMetricsF m(font);
            m_p.setFont(font);
            for (double v : m_L.xTicks) {
                const double x = m_L.map(v, 0, HorizontalAxis::Bottom).x();
                m_p.setPen(QPen(frame, 0));
                m_p.drawLine(QPointF(x, f.bottom()), QPointF(x, f.bottom() + kTickLength));
                const QString text = bottom.formatValue(v);
                const double w = m.horizontalAdvance(text) + 4;
                m_p.setPen(Qt::black);
                m_p.drawText(QRectF(x - w / 2, f.bottom() + kTickLength + 1, w, m.height()), Qt::AlignCenter, text);
            }
            if (!bottom.title().isEmpty()) {
                const QFont titleFont = sizedFont(m_chart.font(), bottom.titleFontSize());
                m_p.setFont(titleFont);
                const QFontMetricsF tm(titleFont);
                // The bottom title sits below the tick labels, across the frame's width.
                m_p.drawText(QRectF(f.left(), f.bottom() + kTickLength + m.height() + 2, f.width(), tm.height()),
                             Qt::AlignHCenter | Qt::AlignTop, bottom.title());
            }
        }
        if (top.isVisible()) {
            const QFont font = sizedFont(m_chart.font(), top.labelFontSize());
            const QFontMetricsF m(font);
            m_p.setFont(font);
            for (double v : m_L.tTicks) {
                // Top ticks are placed with the top axis's range, which may differ from the bottom
                // axis's.
                const double x = m_L.map(v, 0, HorizontalAxis::Top).x();
                m_p.setPen(QPen(frame, 0));
                m_p.drawLine(QPointF(x, f.top() - kTickLength), QPointF(x, f.top()));
                const QString text = top.formatValue(v);
                const double w = m.horizontalAdvance(text) + 4;
                m_p.setPen(Qt::black);
                m_p.drawText(QRectF(x - w / 2, f.top() - kTickLength - 1 - m.height(), w, m.height()),
                             Qt::AlignCenter, text);
            }
            if (!top.title().isEmpty()) {
                const QFont titleFont = sizedFont(m_chart.font(), top.titleFontSize());
                m_p.setFont(titleFont);
                const QFontMetricsF tm(titleFont);
                m_p.drawText(QRectF(f.left(), f.top() - kTickLength - m.height() - 2 - tm.height(), f.width(),
                                    tm.height()),
                             Qt::AlignHCenter | Qt::AlignBottom, top.title());
            }
        }
    }

    // True only when both ends lie beyond the same side of the clip. A segment that crosses the
    // clip with its ends on different sides is kept.
    bool outside(QPointF a, QPointF b) const {
        return (a.x() < m_clip.left() && b.x() < m_clip.left()) || (a.x() > m_clip.right() && b.x() > m_clip.right()) ||
               (a.y() < m_clip.top() && b.y() < m_clip.top()) || (a.y() > m_clip.bottom() && b.y() > m_clip.bottom());
    }

    void series(const ChartSeries& s) {
        switch (s.kind()) {
        case SeriesKind::Arrow: arrows(s); break;
        case SeriesKind::Point: pointers(s); break;
        // A line series draws its polyline first and its pointers over it.
        case SeriesKind::Line:
            line(s);
            pointers(s);
            break;
        case SeriesKind::Bubble: bubbles(s); break;
        }
    }

    // Square caps: round caps make a wide pen many times slower to draw, and
    // square ones still close the joints where pipes meet.
    QPen penFor(const ChartSeries& s, const QColor& colour) const {
        // A width of 1 or less becomes a cosmetic width-0 pen, one device pixel wide under any
        // transform.
        QPen pen(withTransparency(colour, s.transparency()), std::max(s.penWidth(), 1), s.penStyle(), Qt::SquareCap,
                 Qt::MiterJoin);
        if (s.penWidth() <= 1) pen.setWidth(0);
        return pen;
    }

    void arrows(const ChartSeries& s) {
        const HorizontalAxis axis = s.horizontalAxis();
        const double hw = s.arrowHeadWidth();
        const double hh = s.arrowHeadHeight();
        const bool heads = hw > 0 && hh > 0;
        // Without antialiasing: a map of many thousand arrows draws in a few milliseconds.
        m_p.setRenderHint(QPainter::Antialiasing, false);
        // In vector mode each arrow becomes one path holding its shaft and a closed head subpath.
        // The brush fills only the head, because the shaft encloses no area.
        if (m_vector) {
            for (int i = 0; i < s.count(); ++i) {
                const QPointF a = bounded(m_L.map(s.x(i), s.y(i), axis));
                const QPointF b = bounded(m_L.map(s.x1(i), s.y1(i), axis));
                if (outside(a, b)) continue;
                const QColor c = withTransparency(s.itemColor(i), s.transparency());
                QPainterPath path(a);
                path.lineTo(b);
                if (heads) {
                    const QPolygonF head = arrowHead(a, b, hw, hh);
                    if (!head.isEmpty()) {
                        path.moveTo(head[0]);
                        path.lineTo(head[1]);
                        path.lineTo(head[2]);
                        path.closeSubpath();
                    }
                }
                m_p.setPen(penFor(s, c));
                m_p.setBrush(heads ? QBrush(c) : QBrush(Qt::NoBrush));
                m_p.drawPath(path);
            }
            return;
        }
        // Raster: one batch of lines and of heads per colour.
        struct Batch {
            std::vector<QLineF> lines;
            std::vector<QPolygonF> heads;
        };
        // Arrows are grouped by item colour before transparency is applied. There is then one
        // drawLines call per colour, and the heads are filled without an outline. The batches come
        // out of an unordered map, so colours are not drawn in item order.
        std::unordered_map<QRgb, Batch> batches;
        for (int i = 0; i < s.count(); ++i) {
            const QPointF a = bounded(m_L.map(s.x(i), s.y(i), axis));
            const QPointF b = bounded(m_L.map(s.x1(i), s.y1(i), axis));
            if (outside(a, b)) continue;
            Batch& batch = batches[s.itemColor(i).rgba()];
            batch.lines.emplace_back(a, b);
            if (heads) {
                const QPolygonF head = arrowHead(a, b, hw, hh);
                if (!head.isEmpty()) batch.heads.push_back(head);
            }
        }
        for (auto& [rgba, batch] : batches) {
            const QColor c = withTransparency(QColor::fromRgba(rgba), s.transparency());
            m_p.setPen(penFor(s, c));
            m_p.setBrush(Qt::NoBrush);
            m_p.drawLines(batch.lines.data(), static_cast<int>(batch.lines.size()));
            m_p.setPen(Qt::NoPen);
            m_p.setBrush(c);
            for (const QPolygonF& head : batch.heads) m_p.drawConvexPolygon(head);
        }
    }

    void pointer(const ChartSeries& s, QPointF c, const QColor& fill) {
        const double w = s.pointerWidth();
        const double h = s.pointerHeight();
        // Without a border colour, the border is the fill made darker.
        const QColor border = s.pointerBorderColor().isValid() ? s.pointerBorderColor() : fill.darker(160);
        m_p.setPen(QPen(withTransparency(border, s.transparency()), 0));
        m_p.setBrush(withTransparency(fill, s.transparency()));
        const QRectF r(c.x() - w / 2, c.y() - h / 2, w, h);
        switch (s.pointerShape()) {
        // Rectangles go through rect(), so an SVG document gets a plain rectangle.
        case PointerShape::Rectangle: rect(r, withTransparency(fill, s.transparency()), withTransparency(border, s.transparency())); break;
        case PointerShape::Circle: m_p.drawEllipse(r); break;
        case PointerShape::Donut:
            m_p.setBrush(Qt::NoBrush);
            m_p.setPen(QPen(withTransparency(fill, s.transparency()), std::max(1.0, w / 4)));
            m_p.drawEllipse(r);
            break;
        case PointerShape::Diamond: {
            const QPointF pts[4] = {{c.x(), r.top()}, {r.right(), c.y()}, {c.x(), r.bottom()}, {r.left(), c.y()}};
            // Scaled by w/2 and h/2 after a 45-degree turn, the square of side √2 puts its corners
            // at (±w/2, 0) and (0, ±h/2). An SVG document thus receives a rectangle rather than a
            // path.
            if (m_vector) {
                // A square turned by 45 degrees and stretched to the pointer's size.
                m_p.save();
                m_p.translate(c);
                m_p.scale(w / 2, h / 2);
                m_p.rotate(45);
                m_p.drawRect(QRectF(-std::numbers::sqrt2 / 2, -std::numbers::sqrt2 / 2, std::numbers::sqrt2, std::numbers::sqrt2));
                m_p.restore();
            } else {
                polygon(pts, 4, m_p.brush().color(), m_p.pen().color());
            }
            break;
        }
        case PointerShape::Triangle: {
            const QPointF pts[3] = {{c.x(), r.top()}, r.bottomRight(), r.bottomLeft()};
            // Triangles go through polygon(), which turns them into a small picture in an SVG
            // document.
            polygon(pts, 3, m_p.brush().color(), m_p.pen().color());
            break;
        }
        case PointerShape::DownTriangle: {
            const QPointF pts[3] = {r.topLeft(), r.topRight(), {c.x(), r.bottom()}};
            polygon(pts, 3, m_p.brush().color(), m_p.pen().color());
            break;
        }
        case PointerShape::Cross:
            // Crosses are drawn as lines in the fill colour. Their border colour is not used.
            m_p.setPen(QPen(withTransparency(fill, s.transparency()), 0));
            m_p.drawLine(QPointF(r.left(), c.y()), QPointF(r.right(), c.y()));
            m_p.drawLine(QPointF(c.x(), r.top()), QPointF(c.x(), r.bottom()));
            break;
        case PointerShape::DiagonalCross:
            m_p.setPen(QPen(withTransparency(fill, s.transparency()), 0));
            m_p.drawLine(r.topLeft(), r.bottomRight());
            m_p.drawLine(r.bottomLeft(), r.topRight());
            break;
        }
    }

    // A small pointer drawn once into a picture, centred on its middle pixel.
    const QImage& stamp(const ChartSeries& s, const QColor& fill) {
        // Stamps are cached by fill colour. The image leaves 2 spare pixels on each side, so
        // antialiased edges are not cut off. A nested raster Painter draws the pointer once at the
        // image's centre.
        const QRgb key = fill.rgba();
        auto it = m_stamps.find(key);
        if (it != m_stamps.end()) return it->second;
        const int w = s.pointerWidth() + 4;
        const int h = s.pointerHeight() + 4;
        QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter ip(&image);
            ip.setRenderHint(QPainter::Antialiasing, s.pointerShape() != PointerShape::Rectangle);
            Painter stamper(m_chart, ip, m_L, false);
            stamper.pointer(s, QPointF(w / 2.0, h / 2.0), fill);
        }
        return m_stamps.emplace(key, std::move(image)).first->second;
    }

    void pointers(const ChartSeries& s) {
        if (!s.pointerVisible() || s.pointerWidth() <= 0 || s.pointerHeight() <= 0) return;
        const HorizontalAxis axis = s.horizontalAxis();
        // The clip is grown by one pointer size, so pointers only partly inside still draw.
        const QRectF area = m_clip.adjusted(-s.pointerWidth(), -s.pointerHeight(), s.pointerWidth(), s.pointerHeight());
        // Small pointers are stamped: thousands of nodes draw in a few milliseconds.
        const bool stamped = !m_vector && s.pointerWidth() <= 32 && s.pointerHeight() <= 32;
        // Cleared for each series, because a cached stamp holds one series's shape and size.
        m_stamps.clear();
        m_p.setRenderHint(QPainter::Antialiasing, s.pointerShape() != PointerShape::Rectangle);
        for (int i = 0; i < s.count(); ++i) {
            const QPointF c = m_L.map(s.x(i), s.y(i), axis);
            if (!area.contains(c)) continue;
            if (stamped) {
                const QImage& image = stamp(s, s.itemColor(i));
                // The top-left corner is rounded to a whole pixel so that each stamp is copied
                // without resampling. Example: width 8 gives a 12-pixel image, and centre x 100.3
                // lands at floor(94.8) = 94.
                m_p.drawImage(QPointF(std::floor(c.x() - image.width() / 2.0 + 0.5),
                                      std::floor(c.y() - image.height() / 2.0 + 0.5)),
                              image);
            } else {
                pointer(s, c, s.itemColor(i));
            }
        }
    }

    void line(const ChartSeries& s) {
        // A line needs two items. Non-finite points are left out, so the polyline joins the points
        // on either side of them.
        if (s.count() < 2) return;
        const HorizontalAxis axis = s.horizontalAxis();
        QPolygonF poly;
        poly.reserve(s.count());
        for (int i = 0; i < s.count(); ++i) {
            if (!finite(s.x(i)) || !finite(s.y(i))) continue;
            poly.append(bounded(m_L.map(s.x(i), s.y(i), axis)));
        }
        m_p.setRenderHint(QPainter::Antialiasing, true);
        m_p.setPen(penFor(s, s.color()));
        m_p.setBrush(Qt::NoBrush);
        m_p.drawPolyline(poly);
    }

    void bubbles(const ChartSeries& s) {
        const HorizontalAxis axis = s.horizontalAxis();
        m_p.setRenderHint(QPainter::Antialiasing, true);
        // Radii are in left-axis units. Scaling by |sy| alone keeps each disc round in pixels
        // whatever the x scale is.
        const double scale = std::abs(m_L.sy());
        for (int i = 0; i < s.count(); ++i) {
            const QPointF c = m_L.map(s.x(i), s.y(i), axis);
            const double r = std::abs(s.radius(i)) * scale;
            if (!finite(r) || !finite(c.x()) || !finite(c.y())) continue;
            if (r > 1e6) continue; // a disc far larger than any picture covers it entirely: nothing to see
            // A disc is drawn only when it can reach the clip rectangle.
            if (!m_clip.adjusted(-r, -r, r, r).contains(c)) continue;
            const QColor fill = withTransparency(s.itemColor(i), s.transparency());
            m_p.setPen(QPen(withTransparency(s.itemColor(i).darker(130), s.transparency()), 0));
            m_p.setBrush(fill);
            m_p.drawEllipse(c, r, r);
        }
    }

    // Where an item's label stands: above its pointer, at an arrow's middle,
    // centred on a bubble.
    QPointF labelAnchor(const ChartSeries& s, int i, const Chart::Layout& L) const {
        const HorizontalAxis axis = s.horizontalAxis();
        switch (s.kind()) {
        case SeriesKind::Arrow:
            return L.map((s.x(i) + s.x1(i)) / 2, (s.y(i) + s.y1(i)) / 2, axis);
        case SeriesKind::Bubble:
            return L.map(s.x(i), s.y(i), axis);
        default: {
            const QPointF c = L.map(s.x(i), s.y(i), axis);
            // Above a visible pointer the label is lifted by half its height plus 2 pixels,
            // otherwise by 2 pixels. The label stands on this point.
            const double lift = s.pointerVisible() ? s.pointerHeight() / 2.0 + 2 : 2;
            return {c.x(), c.y() - lift};
        }
        }
    }

    void labels(const ChartSeries& s) {
        const QFont font = sizedFont(m_chart.font(), s.labelFontSize());
        m_p.setFont(font);
        m_p.setRenderHint(QPainter::Antialiasing, false);
        m_p.setRenderHint(QPainter::TextAntialiasing, true);
        const QFontMetricsF m(font);
        const bool centred = s.kind() == SeriesKind::Bubble;
        const bool framed = s.labelFrame();
        const QColor back = s.labelBackground();
        // On a raster the prepared texts of labelCache() are reused between paints. In an SVG
        // document text is drawn directly, so the file holds text rather than glyph images.
        std::vector<QStaticText>* cache = m_vector ? nullptr : &m_chart.labelCache(s, font);
        for (int i = 0; i < s.count(); ++i) {
            const QString text = s.label(i);
            if (text.isEmpty()) continue;
            const QPointF a = labelAnchor(s, i, m_L);
            // Anchors more than 200 pixels beside or 50 pixels above or below the clip are
            // skipped. Labels can stick out of the plot, so nearer ones still draw.
            if (!m_clip.adjusted(-200, -50, 200, 50).contains(a)) continue;
            const QSizeF size = m_vector ? QSizeF(m.horizontalAdvance(text), m.height())
                                         : (*cache)[static_cast<std::size_t>(i)].size();
            const QPointF topLeft(a.x() - size.width() / 2,
                                  centred ? a.y() - size.height() / 2 : a.y() - size.height());
            // The box behind a label is padded by 2 pixels across and 1 pixel up and down. It is
            // filled only when the background colour has some alpha.
            if (framed || back.alpha() > 0) {
                rect(QRectF(topLeft, size).adjusted(-2, -1, 2, 1), back.alpha() > 0 ? back : QColor(),
                     framed ? QColor(Qt::black) : QColor());
            }
            m_p.setPen(Qt::black);
            if (m_vector)
                m_p.drawText(QRectF(topLeft, size), Qt::AlignCenter, text);
            else
                m_p.drawStaticText(topLeft, (*cache)[static_cast<std::size_t>(i)]);
        }
    }

    const Chart& m_chart;
    QPainter& m_p;
    const Chart::Layout& m_L;
    bool m_vector;
    QRectF m_clip;
    std::unordered_map<QRgb, QImage> m_stamps; // of the series being drawn, by fill colour
};

} // namespace corvane::ui

namespace corvane::ui {

// One cache entry per series, keyed by its address. An entry is valid for one series revision and
// one font.
struct Chart::LabelCaches {
    struct Entry {
        quint64 revision = 0;
        QFont font;
        std::vector<QStaticText> texts;
        bool valid = false;
    };
    std::unordered_map<const ChartSeries*, Entry> entries;
};

std::vector<QStaticText>& Chart::labelCache(const ChartSeries& s, const QFont& font) const {
    if (!m_labelCaches) m_labelCaches = std::make_unique<LabelCaches>();
    auto& e = m_labelCaches->entries[&s];
    // The cached texts are reused only when the revision, the font and the number of items all
    // still match. Otherwise every label is rebuilt, and empty labels keep a default text that is
    // never drawn.
    if (e.valid && e.revision == s.revision() && e.font == font && e.texts.size() == static_cast<std::size_t>(s.count()))
        return e.texts;
    e.texts.assign(static_cast<std::size_t>(s.count()), QStaticText());
    for (int i = 0; i < s.count(); ++i) {
        const QString text = s.label(i);
        if (text.isEmpty()) continue;
        QStaticText& st = e.texts[static_cast<std::size_t>(i)];
        st.setTextFormat(Qt::PlainText);
        st.setText(text);
        st.setPerformanceHint(QStaticText::AggressiveCaching);
        // Preparing the text with the identity transform and the label font lets drawStaticText
        // reuse the layout on each paint.
        st.prepare(QTransform(), font);
    }
    e.revision = s.revision();
    e.font = font;
    e.valid = true;
    return e.texts;
}

void Chart::render(QPainter& painter, const Layout& layout, bool vector) const {
    Painter(*this, painter, layout, vector).draw();
}

void Chart::renderNow() {
    // The picture has device pixels. Example: a 300-pixel-wide widget at ratio 1.5 gets a
    // 450-pixel picture, and the device pixel ratio maps it back to 300 logical pixels.
    const qreal ratio = devicePixelRatioF();
    const QSize pixels(std::max(1, static_cast<int>(std::ceil(width() * ratio))),
                       std::max(1, static_cast<int>(std::ceil(height() * ratio))));
    // The image is reallocated only when its size changes. It is not cleared, because background()
    // paints every pixel.
    if (m_picture.size() != pixels) m_picture = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    m_picture.setDevicePixelRatio(ratio);
    QPainter p(&m_picture);
    render(p, currentLayout(), false);
    p.end();
    m_pictureValid = true;
    ++m_renderCount;
}

// Uses a fresh layout for the requested size, so the cached layout and the axes' shown ranges stay
// as they are. An empty size means the widget's size, and the result is at least 1 × 1. The zoom
// stack and aspect ratio still apply.
QImage Chart::toImage(QSize size) const {
    if (size.isEmpty()) size = this->size();
    size = size.expandedTo(QSize(1, 1));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    render(p, layoutFor(size), false);
    p.end();
    return image;
}

void Chart::copyToClipboard() const {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setImage(toImage());
}

QByteArray Chart::toSvg(QSize size) const {
    if (size.isEmpty()) size = this->size();
    // The view box equals the size, so one SVG unit is one layout pixel.
    size = size.expandedTo(QSize(1, 1));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(size);
    generator.setViewBox(QRect(QPoint(0, 0), size));
    // Without a chart title, the document is titled with the widget's object name.
    generator.setTitle(m_title.isEmpty() ? objectName() : m_title);
    QPainter p(&generator);
    render(p, layoutFor(size), true);
    p.end();
    return buffer.data();
}

void Chart::saveSvg(const std::string& path, QSize size) const {
    // The document is laid out and rendered first, and only then handed to base::writeFileAtomic
    // as one block of bytes.
    const QByteArray svg = toSvg(size);
    base::writeFileAtomic(path, std::string_view(svg.constData(), static_cast<std::size_t>(svg.size())),
                          base::LinkAtName::Follow);
}

// ---- Events ---------------------------------------------------------------------------

void Chart::paintEvent(QPaintEvent*) {
    // The picture is re-rendered when it is stale, never made, or no longer matches the widget's
    // size or the screen's pixel ratio, as after moving to a screen with another scale.
    const qreal ratio = devicePixelRatioF();
    if (!m_pictureValid || m_picture.isNull() || m_picture.devicePixelRatio() != ratio ||
        m_picture.size() != QSize(static_cast<int>(std::ceil(width() * ratio)),
                                  static_cast<int>(std::ceil(height() * ratio))))
        renderNow();
    QPainter p(this);
    p.drawImage(QPointF(0, 0), m_picture);
    // The zoom rubber band is drawn over the cached picture. Moving the mouse while zooming
    // therefore repaints without re-rendering the chart.
    if (m_drag == Drag::Zoom && m_moved) {
        p.setPen(QPen(Qt::black, 0, Qt::DashLine));
        p.setBrush(QColor(0, 0, 255, 24));
        p.drawRect(QRectF(m_pressPos, m_lastPos).normalized());
    }
}

void Chart::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Qt repaints after a resize, so marking the layout and picture stale is enough here.
    m_layoutValid = false;
    m_pictureValid = false;
}

void Chart::mousePressEvent(QMouseEvent* event) {
    m_pressPos = m_lastPos = event->position();
    m_moved = false;
    // The left button starts a zoom drag and the right button a pan. Any other button starts
    // nothing.
    if (event->button() == Qt::LeftButton)
        m_drag = Drag::Zoom;
    else if (event->button() == Qt::RightButton)
        m_drag = Drag::Pan;
    else
        m_drag = Drag::None;
}

void Chart::mouseMoveEvent(QMouseEvent* event) {
    if (m_drag == Drag::None) return;
    const QPointF pos = event->position();
    // A press counts as a drag only once the mouse has moved more than 3 pixels in Manhattan
    // distance. Below that, release treats it as a click.
    if (!m_moved && (pos - m_pressPos).manhattanLength() > 3) m_moved = true;
    // Panning uses the movement since the last event, so each move shifts the view only by its own
    // step.
    if (m_drag == Drag::Pan && m_moved) panByPixels(pos - m_lastPos);
    m_lastPos = pos;
    if (m_drag == Drag::Zoom) update();
}

void Chart::mouseReleaseEvent(QMouseEvent* event) {
    const QPointF pos = event->position();
    const Drag drag = m_drag;
    m_drag = Drag::None;
    if (drag == Drag::Zoom) {
        if (m_moved) {
            // Dragging down and to the right zooms to the box. Dragging up and to the left undoes
            // one zoom. Any other direction only repaints, which removes the rubber band.
            if (pos.x() > m_pressPos.x() && pos.y() > m_pressPos.y())
                zoomTo(QRectF(pixelToData(m_pressPos), pixelToData(pos)));
            else if (pos.x() < m_pressPos.x() && pos.y() < m_pressPos.y())
                undoZoom();
            update();
        } else {
            emit clicked(pos);
        }
    } else if (drag == Drag::Pan && !m_moved) {
        emit contextMenuRequested(pos);
    }
    m_moved = false;
}

void Chart::mouseDoubleClickEvent(QMouseEvent* event) {
    // Clearing the drag makes the release that follows a double click emit neither clicked nor a
    // zoom.
    m_drag = Drag::None;
    emit doubleClicked(event->position());
}

void Chart::wheelEvent(QWheelEvent* event) {
    // One wheel notch is 120 units, and each notch scales by 1.2. Example: two notches up zoom in
    // by 1.44, and notches down give a factor below 1, which zooms out. Accepting the event keeps
    // a parent from scrolling as well.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps != 0) zoomAround(event->position(), std::pow(1.2, steps));
    event->accept();
}

} // namespace corvane::ui
