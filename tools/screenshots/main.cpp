// screenshots: pictures of the main window, drawn offscreen, for the README
// and for a look by eye. Not a test and not run by CI:
//
//   screenshots <output folder> [--width <pixels>]
//
// In a temporary folder it writes a generated sewer network (a trunk with
// branches, a pump station with its rising main and a treatment element) as
// a link file, creates a project, converts the network and opens the project
// through the project builder, shows the nodes and the flow direction, and
// saves:
//   corvane-main-window.png      the main window (scaled to --width when given)
//   corvane-map.png              the map alone
//   corvane-result-page-N.png    the four pages of result choices
// Then it converts a flow file for the network (a flow into every node that
// heads a pipe), runs it once and saves, with a pipe of the trunk selected:
//   corvane-steady-run.png       the main window after the steady run
//   corvane-24-step-run.png      the same after a run of a 24-step flow
//                                variation, shown at time 12
#include <QApplication>
#include <QCheckBox>
#include <QAbstractItemView>
#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/FileIO.h"
#include "base/RecordingMessageSink.h"
#include "project/forms/BuildInputForm.h"
#include "ui/main/MainForm.h"
#include "ui/main/RichTextForm.h"
#include "ui/platform/CarbonStyle.h"
#include "ui/platform/Chart.h"

using namespace corvane;

namespace {

struct Link {
    std::string name, up, dw, type;
    int diameter;
    double ux, uy, dx, dy, upz, dwz;
};

// A sewer network that looks like one: a trunk along x with branches that
// fork, all draining to a wet well, a rising main over a hill and a short
// gravity run to the treatment element.
class NetworkGenerator {
public:
    std::vector<Link> links;

    NetworkGenerator() {
        const int trunkNodes = 17;
        std::vector<double> x(trunkNodes), y(trunkNodes);
        for (int i = 0; i < trunkNodes; ++i) {
            x[static_cast<std::size_t>(i)] = i * 130.0;
            y[static_cast<std::size_t>(i)] = 60 * std::sin(i / 3.0);
        }
        // Inverts rise by 3 per mille against the flow.
        std::vector<double> z(trunkNodes);
        z[trunkNodes - 1] = 20;
        for (int i = trunkNodes - 2; i >= 0; --i) {
            const auto k = static_cast<std::size_t>(i);
            z[k] = z[k + 1] + 0.003 * std::hypot(x[k + 1] - x[k], y[k + 1] - y[k]);
        }
        for (int i = 0; i + 1 < trunkNodes; ++i) {
            const auto k = static_cast<std::size_t>(i);
            add("T" + std::to_string(i + 1), trunk(i), trunk(i + 1), "Conduit", i < 8 ? 500 : 700, x[k], y[k],
                x[k + 1], y[k + 1], z[k], z[k + 1]);
        }
        for (int i = 1; i + 1 < trunkNodes; ++i) {
            const auto k = static_cast<std::size_t>(i);
            const double side = i % 2 ? 1 : -1;
            branch(trunk(i), x[k], y[k], z[k], side * std::numbers::pi / 2 - 0.25 * side, 2, 4 + i % 3);
        }
        // The pump station, the rising main and the treatment.
        const double ex = x[trunkNodes - 1], ey = y[trunkNodes - 1];
        add("WW1", trunk(trunkNodes - 1), "PS1", "Wet well", 2000, ex, ey, ex + 25, ey, 20, 19.9);
        double px = ex + 25, py = ey;
        std::string from = "PS1";
        for (int k = 1; k <= 4; ++k) {
            const std::string to = "RM" + std::to_string(k);
            add("RM" + std::to_string(k), from, to, "Rising main", 300, px, py, px + 160, py + 70, 19.9 + k, 20.9 + k);
            from = to;
            px += 160;
            py += 70;
        }
        for (int k = 1; k <= 3; ++k) {
            const std::string to = "G" + std::to_string(k);
            add("OUT" + std::to_string(k), from, to, "Conduit", 600, px, py, px + 110, py + 15, 25 - 0.3 * k,
                24.7 - 0.3 * k);
            from = to;
            px += 110;
            py += 15;
        }
        add("WWTP", from, "WWTP", "treatment", 1500, px, py, px + 60, py, 24.0, 23.9);
    }

private:
    static std::string trunk(int i) { return "MH" + std::to_string(100 + i); }

    void add(const std::string& name, const std::string& up, const std::string& dw, const std::string& type,
             int diameter, double ux, double uy, double dx, double dy, double upz, double dwz) {
        links.push_back({name, up, dw, type, diameter, ux, uy, dx, dy, upz, dwz});
    }

    // Pipes that drain towards (x, y) from the direction `angle`, forking.
    void branch(const std::string& node, double x, double y, double z, double angle, int depth, int length) {
        std::string down = node;
        for (int k = 0; k < length; ++k) {
            const double step = 70 + 40 * m_u(m_rng);
            angle += 0.35 * (m_u(m_rng) - 0.5);
            const double nx = x + step * std::cos(angle);
            const double ny = y + step * std::sin(angle);
            const double nz = z + 0.006 * step;
            const std::string up = "N" + std::to_string(++m_nodes);
            add("L" + std::to_string(m_nodes), up, down, "Conduit", depth == 2 ? 300 : 225, nx, ny, x, y, nz, z);
            if (depth > 0 && k % 2 == 1) {
                const double turn = (m_u(m_rng) < 0.5 ? 1 : -1) * (0.8 + 0.4 * m_u(m_rng));
                branch(up, nx, ny, nz, angle + turn, depth - 1, std::max(2, length - 2));
            }
            down = up;
            x = nx;
            y = ny;
            z = nz;
        }
    }

    std::mt19937 m_rng{2707};
    std::uniform_real_distribution<double> m_u{0, 1};
    int m_nodes = 0;
};

std::string linkFileText(const std::vector<Link>& links) {
    std::ostringstream out;
    out << "Asset ID\tUs_node_id\tDs_node_id\tLink type\tMaterial\tShape\tDiameter\tWidth\tHeight\tRoughness\t"
           "Gradient\tLength\tUs_invert\tDs_invert\tUs_node_x\tUs_node_y\tDs_node_x\tDs_node_y\r\n";
    out << "Units:\t\t\t\t\t\tmm\tmm\tmm\tSand-mm\t%\tm\tm\tm\tm\tm\tm\tm\r\n";
    out.setf(std::ios::fixed);
    out.precision(3);
    for (const Link& l : links) {
        const double length = std::hypot(l.dx - l.ux, l.dy - l.uy);
        out << l.name << '\t' << l.up << '\t' << l.dw << '\t' << l.type << '\t' << "CONC" << '\t' << "Circular"
            << '\t' << l.diameter << '\t' << l.diameter << '\t' << l.diameter << '\t' << 1.5 << '\t'
            << (l.upz - l.dwz) / length * 100 << '\t' << length << '\t' << l.upz << '\t' << l.dwz << '\t' << l.ux
            << '\t' << l.uy << '\t' << l.dx << '\t' << l.dy << "\r\n";
    }
    return out.str();
}

// The flow file of the network: every upstream node of a pipe gets an
// inflow, its average or, with `steps`, a day of hourly values.
std::string flowFileText(const std::vector<Link>& links, bool steps) {
    static const double kDay[24] = {0.5, 0.4, 0.35, 0.35, 0.4, 0.6, 1.0, 1.5, 1.7, 1.5, 1.3, 1.2,
                                    1.2, 1.2, 1.1, 1.1, 1.2, 1.4, 1.5, 1.4, 1.2, 1.0, 0.8, 0.6};
    std::ostringstream out;
    out << "Node\tAverage";
    if (steps)
        for (int h = 0; h < 24; ++h) out << '\t' << h;
    out << "\r\nUnits:\tL/s\r\n";
    out.setf(std::ios::fixed);
    out.precision(3);
    std::vector<std::string> seen;
    for (const Link& l : links) {
        if (std::find(seen.begin(), seen.end(), l.up) != seen.end()) continue;
        seen.push_back(l.up);
        const double average = l.up.rfind("MH", 0) == 0 ? 4.0 : 1.5;
        out << l.up << '\t' << average;
        if (steps)
            for (double f : kDay) out << '\t' << average * f / 1.0125;
        out << "\r\n";
    }
    return out.str();
}

struct Answers : ui::FileChooser {
    std::deque<std::string> answers;
    std::optional<std::string> next() {
        if (answers.empty()) return std::nullopt;
        std::string a = answers.front();
        answers.pop_front();
        return a;
    }
    std::optional<std::string> chooseFileToOpen(const project::FileDialogRequest&) override { return next(); }
    std::optional<std::string> chooseFileToSave(const project::FileDialogRequest&) override { return next(); }
};

bool save(const QImage& image, const QString& path) {
    if (image.save(path)) {
        std::printf("%s\n", path.toLocal8Bit().constData());
        return true;
    }
    std::fprintf(stderr, "screenshots: cannot write %s\n", path.toLocal8Bit().constData());
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || std::string(argv[1]) == "--help") {
        std::fprintf(stderr, "usage: screenshots <output folder> [--width <pixels>]\n");
        return argc < 2 ? 2 : 0;
    }
    const QString outDir = QString::fromLocal8Bit(argv[1]);
    int width = 0;
    if (argc >= 4 && std::string(argv[2]) == "--width") width = std::atoi(argv[3]);

    // An offscreen screen large enough for the window's designed size.
    QTemporaryDir work;
    if (!work.isValid()) return 1;
    const std::string config = work.filePath(QStringLiteral("screen.json")).toStdString();
    base::writeFileAtomic(config, R"({"screens": [{"name": "shots", "x": 0, "y": 0, "width": 1920, "height": 1080,
                                    "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + QByteArray::fromStdString(config));
    QApplication app(argc, argv);
    ui::applyCarbonStyle(app);
    QDir().mkpath(outDir);

    const std::string folder = work.path().toStdString();
    const std::string linkFile = folder + "/network.txt";
    base::writeFileAtomic(linkFile, linkFileText(NetworkGenerator().links));

    base::RecordingMessageSink sink;
    ui::TCV_MainForm form(folder, &sink);
    ui::TCV_RichTextForm text(&form);
    ui::TCV_BuildInputForm builder(&form.builderLink(), &form);
    ui::CV_MainForm = &form;
    ui::CV_RichTextForm = &text;
    ui::CV_BuildInputForm = &builder;
    Answers answers;
    builder.setMessageSink(&sink);
    builder.setFileChooser(&answers);
    form.show();
    QCoreApplication::processEvents();

    answers.answers = {folder + "/Riverside", linkFile, folder + "/Riverside.cvp"};
    builder.ProjectCreateBitBtn->click();
    builder.ConvertLinkBitBtn->click();
    builder.ProjectLoadBitBtn->click();
    builder.close();
    for (const auto& e : sink.entries()) std::fprintf(stderr, "message: %s\n", e.text.c_str());
    form.CheckBoxNet4->setChecked(true);
    form.CheckBoxNet7->setChecked(true);
    QCoreApplication::processEvents();

    bool ok = true;
    QImage window = form.grab().toImage();
    // A smaller picture for the README: scaled, without an alpha channel.
    if (width > 0)
        window = window.scaledToWidth(width, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB888);
    ok &= save(window, outDir + QStringLiteral("/corvane-main-window.png"));
    ok &= save(form.Chart2->toImage(), outDir + QStringLiteral("/corvane-map.png"));
    for (int i = 0; i < form.PageControlGraphs->count(); ++i) {
        form.PageControlGraphs->setCurrentIndex(i);
        QCoreApplication::processEvents();
        ok &= save(form.PageControlGraphs->grab().toImage(), outDir + QStringLiteral("/corvane-result-page-%1.png").arg(i));
    }

    // The network run once with its flows, steady and as a 24-step variation,
    // a trunk pipe in the pipe view.
    const auto links = NetworkGenerator().links;
    const auto runAndShow = [&](bool variation, const QString& picture) {
        const std::string flowFile = folder + (variation ? "/flow24.txt" : "/flow.txt");
        base::writeFileAtomic(flowFile, flowFileText(links, variation));
        builder.show();
        builder.FlowVarCheckBox->setChecked(variation);
        answers.answers = {flowFile};
        builder.ConvertFlowBitBtn->click();
        builder.close();
        sink.clear();
        form.RunBitBtn->click();
        for (const auto& e : sink.entries()) std::fprintf(stderr, "message: %s\n", e.text.c_str());
        const auto rows = form.PipeListBox->findItems(QStringLiteral("T12"), Qt::MatchExactly);
        if (!rows.isEmpty()) form.PipeListBox->setCurrentItem(rows.front());
        form.CheckBoxNet6->setChecked(true);
        form.PageControlGraphs->setCurrentIndex(0);
        form.RadioButton20->click(); // the water depth, with the pipe's walls
        // The steady run on its chart, the hydraulic lines in view; the flow
        // variation on the map at time 12, the list's last lines in view.
        if (variation) {
            form.TimeToShowSpinEdit->setValue(12);
            form.PageControl1->setCurrentWidget(form.NetworkLayoutTabSheet);
            form.DataListBox->scrollToBottom();
        } else {
            form.PageControl1->setCurrentWidget(form.FlowQualityTabSheet);
            const auto depth = form.DataListBox->findItems(QStringLiteral("Water flow"), Qt::MatchStartsWith);
            if (!depth.isEmpty()) form.DataListBox->scrollToItem(depth.front(), QAbstractItemView::PositionAtTop);
        }
        QCoreApplication::processEvents();
        return save(form.grab().toImage(), outDir + picture);
    };
    ok &= runAndShow(false, QStringLiteral("/corvane-steady-run.png"));
    ok &= runAndShow(true, QStringLiteral("/corvane-24-step-run.png"));

    ui::CV_MainForm = nullptr;
    ui::CV_RichTextForm = nullptr;
    ui::CV_BuildInputForm = nullptr;
    return ok ? 0 : 1;
}
