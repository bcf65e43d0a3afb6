// The chart widget: axis ranges and formats, the locked aspect ratio, the zoom
// history and panning by mouse, hit testing, the cached drawing, and the
// pictures it gives (SVG, bitmap, clipboard).
#include <QApplication>
#include <QClipboard>
#include <QSignalSpy>
#include <QTest>
#include <QXmlStreamReader>
#include <cmath>
#include <map>
#include <random>

#include <gtest/gtest.h>

#include "base/FileIO.h"
#include "base/Numbers.h"
#include "support/TempDir.h"
#include "ui/main/TestApp.h"
#include "ui/platform/Chart.h"

using namespace corvane;
using corvane::ui::Chart;

namespace {

// Element names of an SVG document with their counts; fails the test when the
// document is no well-formed XML.
std::map<QString, int> svgElements(const QByteArray& svg) {
    // Exercises the chart widget offscreen at a fixed size: axis data ranges and fixed ranges, the
    // locked aspect ratio, the zoom history and right-button panning, hit testing, value formats,
    // the cached drawing and the SVG, bitmap and clipboard output. Sized derives from AppFirst so
    // the Qt application exists before its Chart member is constructed, base classes being built
    // before members. svgElements walks an SVG with QXmlStreamReader and counts start elements by
    // name, which lets tests count drawn arrows as path elements. Data points are converted to
    // pixels with dataToPixel and back with pixelToData so the assertions hold at any plot layout.
    std::map<QString, int> counts;
    QXmlStreamReader xml(svg);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement) ++counts[xml.name().toString()];
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return counts;
}

// A chart laid out at a known size.
struct AppFirst {
    AppFirst() { corvane::testing::qtApp(); }
};
struct Sized : AppFirst {
    Chart chart;
    explicit Sized(QSize size = {600, 400}) { chart.resize(size); }
};

TEST(Chart, SvgHoldsOnePathPerDrawnArrowAndNothingElseAsAPath) {
    Sized s;
    auto* pipes = s.chart.addArrowSeries(QStringLiteral("Pipes"));
    auto* other = s.chart.addArrowSeries(QStringLiteral("Other"));
    auto* hidden = s.chart.addArrowSeries(QStringLiteral("Hidden"));
    auto* nodes = s.chart.addPointSeries(QStringLiteral("Nodes"));
    auto* bubbles = s.chart.addBubbleSeries(QStringLiteral("Bubbles"));
    auto* line = s.chart.addLineSeries(QStringLiteral("Line"));
    s.chart.setTitle(QStringLiteral("A map"));
    s.chart.leftAxis().setTitle(QStringLiteral("y [m]"));
    s.chart.bottomAxis().setTitle(QStringLiteral("x [m]"));
    // A fixed seed keeps the random arrows and points the same on every run.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(0, 1000);
    for (int i = 0; i < 250; ++i) pipes->addArrow(u(rng), u(rng), u(rng), u(rng), QString::number(i));
    // Arrows without heads, each with its own colour, to check that these are paths too.
    other->setArrowHeadSize(0, 0);
    for (int i = 0; i < 40; ++i) other->addArrow(u(rng), u(rng), u(rng), u(rng), {}, QColor(0, 128, 128));
    hidden->addArrow(0, 0, 1000, 1000);
    // An inactive series contributes nothing to the SVG.
    hidden->setActive(false);
    for (int i = 0; i < 30; ++i) nodes->addPoint(u(rng), u(rng), QStringLiteral("N%1").arg(i));
    nodes->setLabelsVisible(true);
    nodes->setLabelFrame(true);
    nodes->setPointerShape(ui::PointerShape::Circle);
    // Pointers of every other shape, none of them a path.
    const ui::PointerShape shapes[] = {ui::PointerShape::Rectangle, ui::PointerShape::Diamond,
                                       ui::PointerShape::Triangle, ui::PointerShape::DownTriangle,
                                       ui::PointerShape::Donut, ui::PointerShape::Cross,
                                       ui::PointerShape::DiagonalCross};
    for (const ui::PointerShape shape : shapes) {
        // Each marks series is named by its shape's number so every name differs.
        auto* marks = s.chart.addPointSeries(QStringLiteral("Marks%1").arg(static_cast<int>(shape)));
        marks->setPointerShape(shape);
        marks->setPointerSize(7, 5);
        marks->addPoint(u(rng), u(rng), QStringLiteral("m"));
    }
    bubbles->addBubble(500, 500, 30, QStringLiteral("3.5"));
    bubbles->setLabelsVisible(true);
    line->addPoint(0, 0);
    line->addPoint(1000, 1000);

    const auto counts = svgElements(s.chart.toSvg());
    // A name missing from the map counts as zero. 250 pipe arrows plus 40 others make 290 paths;
    // the hidden arrow, the line, the bubble and every point shape add none.
    EXPECT_EQ(counts.count(QStringLiteral("path")) ? counts.at(QStringLiteral("path")) : 0, 290);
    // At least the 30 node labels and the bubble's label, plus whatever titles are drawn as text.
    EXPECT_GE(counts.count(QStringLiteral("text")) ? counts.at(QStringLiteral("text")) : 0, 31);

    // Zoomed in, the arrows wholly outside the view are not drawn.
    s.chart.zoomTo(QRectF(QPointF(0, 0), QPointF(100, 100)));
    const QRectF view = s.chart.visibleRange();
    int inside = 0;
    // Counts the arrows the zoomed SVG should still hold, the test requiring the chart to drop
    // exactly these.
    for (auto* series : {pipes, other})
        for (int i = 0; i < series->count(); ++i) {
            const QPointF a = s.chart.dataToPixel({series->x(i), series->y(i)});
            const QPointF b = s.chart.dataToPixel({series->x1(i), series->y1(i)});
            // The plot area widened by 8 pixels on each side; an arrow counts as outside only when
            // both ends lie beyond the same edge, so one crossing the view still counts as inside.
            const QRectF clip = s.chart.plotArea().adjusted(-8, -8, 8, 8);
            const bool out = (a.x() < clip.left() && b.x() < clip.left()) || (a.x() > clip.right() && b.x() > clip.right()) ||
                             (a.y() < clip.top() && b.y() < clip.top()) || (a.y() > clip.bottom() && b.y() > clip.bottom());
            inside += out ? 0 : 1;
        }
    // The zoom must really have narrowed the view, or the comparison below would prove nothing.
    ASSERT_TRUE(view.width() < 1000);
    const auto zoomed = svgElements(s.chart.toSvg());
    const int paths = zoomed.count(QStringLiteral("path")) ? zoomed.at(QStringLiteral("path")) : 0;
    EXPECT_LT(paths, 290);
    EXPECT_EQ(paths, inside);

    // Saved whole as a file.
    corvane::testing::TempDir dir;
    s.chart.saveSvg(dir.file("map.svg"));
    // The file on disk holds the same number of paths as the zoomed picture, the view it was saved
    // in.
    EXPECT_EQ(svgElements(QByteArray::fromStdString(base::readWholeFile(dir.file("map.svg")))).at(QStringLiteral("path")),
              paths);
}

TEST(Chart, AutomaticFixedAndDataRanges) {
    Sized s;
    auto* a = s.chart.addArrowSeries(QStringLiteral("A"));
    auto* p = s.chart.addPointSeries(QStringLiteral("P"));
    // With no data both axes report a range of zero.
    EXPECT_EQ(s.chart.leftAxis().dataMinimum(), 0);
    EXPECT_EQ(s.chart.bottomAxis().dataMaximum(), 0);
    a->addArrow(10, -5, 30, 20);
    p->addPoint(-40, 7);
    // A NaN x with a huge y is left out of the extents, which stay those of the finite items.
    p->addPoint(std::nan(""), 1e300); // not finite: ignored
    // Arrows count both their ends: x runs from the point at -40 to the arrow end at 30, y from -5
    // to 20.
    EXPECT_EQ(s.chart.bottomAxis().dataMinimum(), -40);
    EXPECT_EQ(s.chart.bottomAxis().dataMaximum(), 30);
    EXPECT_EQ(s.chart.leftAxis().dataMinimum(), -5);
    EXPECT_EQ(s.chart.leftAxis().dataMaximum(), 20);
    QRectF view = s.chart.visibleRange();
    EXPECT_DOUBLE_EQ(view.left(), -40);
    EXPECT_DOUBLE_EQ(view.right(), 30);
    EXPECT_DOUBLE_EQ(view.top(), -5);
    EXPECT_DOUBLE_EQ(view.bottom(), 20);

    // An inactive series does not count.
    p->setActive(false);
    // Without the points the minimum x is the arrow's start at 10.
    EXPECT_EQ(s.chart.bottomAxis().dataMinimum(), 10);
    view = s.chart.visibleRange();
    EXPECT_DOUBLE_EQ(view.left(), 10);

    // A fixed range is drawn as given.
    s.chart.leftAxis().setRange(0, 100);
    view = s.chart.visibleRange();
    EXPECT_DOUBLE_EQ(view.top(), 0);
    EXPECT_DOUBLE_EQ(view.bottom(), 100);
    EXPECT_DOUBLE_EQ(s.chart.leftAxis().minimum(), 0);
    s.chart.leftAxis().setAutomatic(true);
    EXPECT_DOUBLE_EQ(s.chart.visibleRange().top(), -5);

    // One point: a range around it.
    a->clear();
    p->setActive(true);
    p->clear();
    // A single point would give a range of zero width, so the view is widened around it.
    p->addPoint(5, 5);
    view = s.chart.visibleRange();
    EXPECT_LT(view.left(), 5);
    EXPECT_GT(view.right(), 5);
}

TEST(Chart, LockedAspectDrawsEqualScalesAroundTheData) {
    // Sizes wider than high, higher than wide and very small all must keep the ratio.
    for (const QSize size : {QSize(600, 400), QSize(300, 700), QSize(120, 90)}) {
        Sized s(size);
        s.chart.setAspectRatio(1);
        auto* a = s.chart.addArrowSeries(QStringLiteral("A"));
        a->addArrow(0, 0, 1000, 100);
        const QRectF view = s.chart.visibleRange();
        const QRectF plot = s.chart.plotArea();
        // Data units per pixel must match on both axes; the tolerance scales with the view width.
        EXPECT_NEAR(view.width() / plot.width(), view.height() / plot.height(), 1e-9 * view.width()) << size.width();
        EXPECT_LE(view.left(), 0);
        EXPECT_GE(view.right(), 1000);
        EXPECT_LE(view.top(), 0);
        EXPECT_GE(view.bottom(), 100);
        // A metre is as long across as up.
        const QPointF o = s.chart.dataToPixel({0, 0});
        const QPointF x = s.chart.dataToPixel({100, 0});
        const QPointF y = s.chart.dataToPixel({0, 100});
        // Equal pixel lengths for 100 units along x and along y; y grows upward, so its pixel
        // offset is taken the other way.
        EXPECT_NEAR(x.x() - o.x(), o.y() - y.y(), 1e-6);
    }
}

TEST(Chart, ZoomHistoryAndPanWithTheMouse) {
    Sized s;
    s.chart.show();
    auto* a = s.chart.addArrowSeries(QStringLiteral("A"));
    a->addArrow(0, 0, 100, 100);
    const QRectF full = s.chart.visibleRange();
    // Counts every view change, from zooms, undo and panning.
    QSignalSpy views(&s.chart, &Chart::viewChanged);

    // Drag towards the lower right: zoom into the box.
    const QPointF from = s.chart.dataToPixel({20, 80});
    const QPointF to = s.chart.dataToPixel({60, 40});
    QTest::mousePress(&s.chart, Qt::LeftButton, {}, from.toPoint());
    QTest::mouseMove(&s.chart, ((from + to) / 2).toPoint());
    QTest::mouseRelease(&s.chart, Qt::LeftButton, {}, to.toPoint());
    ASSERT_EQ(s.chart.zoomDepth(), 1);
    QRectF view = s.chart.visibleRange();
    EXPECT_NEAR(view.left(), 20, 0.5);
    EXPECT_NEAR(view.right(), 60, 0.5);
    EXPECT_NEAR(view.top(), 40, 0.5);
    EXPECT_NEAR(view.bottom(), 80, 0.5);

    // A zoom by code adds a second step.
    s.chart.zoomTo(QRectF(QPointF(30, 50), QPointF(40, 60)));
    EXPECT_EQ(s.chart.zoomDepth(), 2);

    // Drag towards the upper left: one step back.
    QTest::mousePress(&s.chart, Qt::LeftButton, {}, QPoint(300, 300));
    QTest::mouseMove(&s.chart, QPoint(250, 250));
    QTest::mouseRelease(&s.chart, Qt::LeftButton, {}, QPoint(200, 200));
    EXPECT_EQ(s.chart.zoomDepth(), 1);
    EXPECT_NEAR(s.chart.visibleRange().left(), 20, 0.5);

    // The right button drags the view: the value under the pointer follows it.
    const QPointF grip(250, 200);
    const QPointF value = s.chart.pixelToData(grip);
    QTest::mousePress(&s.chart, Qt::RightButton, {}, grip.toPoint());
    QTest::mouseMove(&s.chart, QPoint(280, 220));
    QTest::mouseMove(&s.chart, QPoint(310, 240));
    QTest::mouseRelease(&s.chart, Qt::RightButton, {}, QPoint(310, 240));
    const QPointF moved = s.chart.dataToPixel(value);
    EXPECT_NEAR(moved.x(), 310, 1e-6);
    EXPECT_NEAR(moved.y(), 240, 1e-6);
    EXPECT_EQ(s.chart.zoomDepth(), 1);

    // One remaining step can be undone, after which the history is empty and the full range
    // returns.
    EXPECT_TRUE(s.chart.undoZoom());
    EXPECT_FALSE(s.chart.undoZoom());
    view = s.chart.visibleRange();
    EXPECT_DOUBLE_EQ(view.left(), full.left());
    EXPECT_DOUBLE_EQ(view.right(), full.right());
    // At least the two zooms, the undo by drag, the pan and the undo by code changed the view.
    EXPECT_GE(views.count(), 4);

    // A click without dragging is reported, and zooms nothing.
    QSignalSpy clicks(&s.chart, &Chart::clicked);
    QTest::mouseClick(&s.chart, Qt::LeftButton, {}, QPoint(100, 120));
    ASSERT_EQ(clicks.count(), 1);
    // The signal carries the pixel that was clicked.
    EXPECT_EQ(clicks.at(0).at(0).toPointF(), QPointF(100, 120));
    EXPECT_FALSE(s.chart.isZoomed());
}

TEST(Chart, HitTestFindsTheTopmostItemNearThePixel) {
    Sized s;
    auto* pipes = s.chart.addArrowSeries(QStringLiteral("Pipes"));
    auto* nodes = s.chart.addPointSeries(QStringLiteral("Nodes"));
    auto* gas = s.chart.addBubbleSeries(QStringLiteral("Gas"));
    pipes->addArrow(0, 0, 100, 0, QStringLiteral("0"));
    pipes->addArrow(0, 50, 100, 50, QStringLiteral("1"));
    // The short pipe lies on top of pipe 1, so in its span the later item wins and outside it pipe
    // 1 is found.
    pipes->addArrow(40, 50, 60, 50, QStringLiteral("2")); // lies on pipe 1, added later
    nodes->setPointerSize(6, 6);
    nodes->addPoint(100, 100, QStringLiteral("N1"));
    gas->addBubble(0, 100, 10);

    auto hit = [&](double x, double y) { return s.chart.hitTest(s.chart.dataToPixel({x, y})); };
    auto h = hit(50, 0);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->series, pipes);
    EXPECT_EQ(h->index, 0);
    h = hit(50, 50);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->index, 2);
    h = hit(10, 50);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->index, 1);
    h = hit(100, 100);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->series, nodes);
    // Inside the disc, off its centre.
    h = hit(6, 96);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->series, gas);
    // Halfway between the two pipes, far from every item.
    EXPECT_FALSE(hit(50, 25));
    // Off by a few pixels is still a hit, far off is not.
    const QPointF near = s.chart.dataToPixel({50, 0}) + QPointF(0, 2.5);
    EXPECT_TRUE(s.chart.hitTest(near));
    EXPECT_FALSE(s.chart.hitTest(near + QPointF(0, 10)));
    // An inactive series is not picked, but can be asked directly.
    pipes->setActive(false);
    EXPECT_FALSE(hit(50, 0));
    // The per-series hit test ignores the active flag and returns the item index, -1 standing in
    // here for no hit.
    EXPECT_EQ(s.chart.hitTest(*pipes, s.chart.dataToPixel({50, 0})).value_or(-1), 0);
}

struct FormatCase {
    const char* pattern;
    double value;
    char sep;
    const char* text;
};

TEST(Chart, AxisValueFormats) {
    Sized s;
    // The separator is global, so it is saved and restored after the cases that change it.
    const char saved = base::decimalSeparator();
    // Grouping uses the other of the two marks: ',' with a '.' separator and '.' with ','. An
    // empty pattern gives a default with grouping and only the digits needed, and "0" rounds 2.5
    // up to 3.
    const FormatCase cases[] = {
        {"#,#00", 1234567, '.', "1,234,567"}, {"#,#00", 5, '.', "05"},          {"#,#00", -1234.4, '.', "-1,234"},
        {"0.00", 3.14159, '.', "3.14"},       {"0.00", 2, ',', "2,00"},         {"", 0.5, '.', "0.5"},
        {"", -1234.5, '.', "-1,234.5"},       {"", 1234567.25, ',', "1.234.567,25"}, {"", 0, '.', "0"},
        {"#.##", 0.25, '.', ".25"},          {"0.###", 1.5, '.', "1.5"},       {"0", 2.5, '.', "3"},
    };
    for (const FormatCase& c : cases) {
        base::setDecimalSeparator(c.sep);
        s.chart.bottomAxis().setValueFormat(QString::fromLatin1(c.pattern));
        EXPECT_EQ(s.chart.bottomAxis().formatValue(c.value).toStdString(), c.text) << c.pattern << " " << c.value;
    }
    base::setDecimalSeparator(saved);
}

TEST(Chart, RepaintsCopyTheCachedPictureUntilSomethingChanges) {
    Sized s;
    s.chart.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&s.chart));
    auto* a = s.chart.addArrowSeries(QStringLiteral("A"));
    // A thousand labelled arrows make a full render costly, so a second render would show in the
    // count.
    for (int i = 0; i < 1000; ++i) a->addArrow(i, 0, i, 10, QString::number(i));
    a->setLabelsVisible(true);
    s.chart.repaint();
    const quint64 first = s.chart.renderCount();
    EXPECT_GE(first, 1u);
    s.chart.repaint();
    s.chart.repaint();
    // Repaints without a change copy the cached picture and render nothing.
    EXPECT_EQ(s.chart.renderCount(), first);
    a->addArrow(0, 0, 5, 5);
    s.chart.repaint();
    // New data and a new size each force exactly one more render.
    EXPECT_EQ(s.chart.renderCount(), first + 1);
    s.chart.resize(500, 300);
    s.chart.repaint();
    EXPECT_EQ(s.chart.renderCount(), first + 2);
}

TEST(Chart, BitmapAndClipboard) {
    Sized s(QSize(320, 240));
    auto* a = s.chart.addArrowSeries(QStringLiteral("A"));
    a->setColor(QColor(0, 128, 0));
    a->setPenWidth(3);
    a->addArrow(0, 0, 100, 100);
    const QImage image = s.chart.toImage();
    ASSERT_EQ(image.size(), QSize(320, 240));
    // The arrow's colour is on the picture.
    const QPointF mid = s.chart.dataToPixel({50, 50});
    // The pixel at the arrow's midpoint has the arrow's colour, and a corner pixel the white
    // background.
    EXPECT_EQ(QColor(image.pixel(mid.toPoint())).rgb(), QColor(0, 128, 0).rgb());
    EXPECT_EQ(QColor(image.pixel(2, 2)).rgb(), QColor(Qt::white).rgb());

    s.chart.copyToClipboard();
    const QImage copied = QGuiApplication::clipboard()->image();
    EXPECT_EQ(copied.size(), QSize(320, 240));

    // Sizes down to nothing still give a picture.
    EXPECT_FALSE(s.chart.toImage(QSize(0, 0)).isNull());
    EXPECT_FALSE(s.chart.toSvg(QSize(1, 1)).isEmpty());
}

TEST(Chart, ItemsKeepTheirLabelsAndColours) {
    Sized s;
    auto* a = s.chart.addArrowSeries(QStringLiteral("A"));
    a->setColor(Qt::green);
    a->addArrow(0, 0, 1, 1);
    a->addArrow(0, 0, 2, 2, QStringLiteral("7"), QColor(0, 128, 128));
    a->addArrow(0, 0, 3, 3, QStringLiteral("8"));
    // An item added without a label has an empty one, and one without a colour uses the series
    // colour.
    EXPECT_EQ(a->label(0), QString());
    EXPECT_EQ(a->label(1), QStringLiteral("7"));
    EXPECT_FALSE(a->hasOwnColor(0));
    EXPECT_EQ(a->itemColor(0), QColor(Qt::green));
    EXPECT_EQ(a->itemColor(1), QColor(0, 128, 128));
    EXPECT_EQ(a->itemColor(2), QColor(Qt::green));
    // Removing an item shifts the later ones down, carrying their labels and colours with them.
    a->removeItem(1);
    EXPECT_EQ(a->count(), 2);
    EXPECT_EQ(a->label(1), QStringLiteral("8"));
    EXPECT_FALSE(a->hasOwnColor(1));
    EXPECT_EQ(s.chart.findSeries(QStringLiteral("A")), a);
    // The series is also a child object named after its title, so findChild finds it.
    EXPECT_EQ(s.chart.findChild<ui::ArrowSeries*>(QStringLiteral("A")), a);
    a->clear();
    EXPECT_TRUE(a->isEmpty());
    // An empty series has no data extent.
    EXPECT_FALSE(a->dataExtent());
}

} // namespace
