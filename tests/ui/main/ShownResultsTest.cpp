// What the main window shows is what the run computed: after "Run once" on a
// small network with backwater pipes and a force main, every numeric line of
// the selected pipe's data list equals the run's own dumps (written by a
// separate cvtool run of the same project) to the list's rounding, in a
// steady run and in a 24-step flow variation; the map's flow labels follow
// "Show parameters at time".
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "MainFormFixture.h"
#include "base/FileIO.h"
#include "base/Numbers.h"
#include "map/MapState.h"
#include "model/Globals.h"
#include "model/ProjectSetupRecord.h"
#include "project/forms/BuildInputForm.h"
#include "support/RunCvtool.h"
#include "support/TsvRows.h"
#include "ui/main/MainForm.h"
#include "ui/platform/ChartSeries.h"

using namespace corvane;

namespace {

using Row = std::map<std::string, std::string>;

// A dump indexed by (pipe or node name, step).
class Dump {
public:
    explicit Dump(const std::string& path, const char* indexColumn = "name") {
        for (Row& row : corvane::testing::tsvRows(base::readWholeFile(path)))
            m_rows[{row[indexColumn], row.count("step") ? std::stol(row["step"]) : 0L}] = row;
    }
    double number(const std::string& name, long step, const std::string& field) const {
        const auto it = m_rows.find({name, step});
        if (it == m_rows.end() || !it->second.count(field)) {
            ADD_FAILURE() << "no " << field << " of " << name << " at step " << step;
            return NAN;
        }
        return std::stod(it->second.at(field));
    }
    bool flag(const std::string& name, long step, const std::string& field) const {
        const auto it = m_rows.find({name, step});
        return it != m_rows.end() && it->second.count(field) && it->second.at(field) == "true";
    }

private:
    std::map<std::pair<std::string, long>, Row> m_rows;
};

// A data line "Caption: number unit" split into its caption and number.
struct NumericLine {
    std::string caption;
    double value = 0;
    int decimals = 0;
};
std::optional<NumericLine> numericLine(const QString& text) {
    const qsizetype colon = text.indexOf(QStringLiteral(": "));
    if (colon < 0) return std::nullopt;
    const QString rest = text.mid(colon + 2);
    const QString number = rest.section(QLatin1Char(' '), 0, 0);
    bool ok = false;
    const double value = number.toDouble(&ok);
    if (!ok) return std::nullopt;
    const qsizetype point = number.indexOf(QLatin1Char('.'));
    return NumericLine{text.left(colon).toStdString(), value, point < 0 ? 0 : static_cast<int>(number.size() - point - 1)};
}

class ShownResults : public corvane::testing::MainFormWithBuilder {
protected:
    void SetUp() override {
        MainFormWithBuilder::SetUp();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }

    // The fixture network and a flow file converted into a new project and run once.
    // `profileStep`: the flow variation keeps the profiles of that step.
    void convertAndRun(const char* flow, bool variation, std::optional<std::uint16_t> profileStep = {}) {
        convertPipeViewProject(flow, variation);
        ASSERT_TRUE(sink.entries().empty()) << sink.entries().front().text;
        if (profileStep) {
            model::ParSetRecord.DiurnalSimShow = 1;
            model::ParSetRecord.DiurnalSimShowTimeStep = *profileStep;
        }
        form->RunBitBtn->click();
        ASSERT_TRUE(sink.entries().empty()) << sink.entries().front().text;
        ASSERT_EQ(form->PipeListBox->count(), 5);
        ASSERT_EQ(bool(model::ProjectSetupRecord.FlowVariation), variation);
        // The same project run again by cvtool, its dumps the truth.
        ASSERT_TRUE(base::fileExists(dir.file("Town.cvp")));
        std::vector<std::string> args{"run", dir.file("Town.cvp")};
        for (const char* kind : {"water", "gas", "means", "nodes"})
            args.insert(args.end(), {"--dump", kind, dir.file(std::string(kind) + ".tsv")});
        const auto r = corvane::testing::runCvtool(args);
        ASSERT_EQ(r.code, 0) << r.err;
        const auto net = corvane::testing::runCvtool({"dump", "net", model::ProjectSetupRecord.NetworkRecordFile.utf8()});
        ASSERT_EQ(net.code, 0) << net.err;
        base::writeFileAtomic(dir.file("net.tsv"), net.out);
    }

    QStringList dataLines() const {
        QStringList out;
        for (int i = 0; i < form->DataListBox->count(); ++i) out << form->DataListBox->item(i)->text();
        return out;
    }

    // Selects every pipe in turn and checks each numeric line of its data list
    // against the dumps; returns the captions checked.
    std::set<std::string> checkEveryPipe() {
        const Dump water(dir.file("water.tsv")), gas(dir.file("gas.tsv")), means(dir.file("means.tsv"));
        const Dump nodes(dir.file("nodes.tsv")), net(dir.file("net.tsv"), "PipeName");
        std::set<std::string> checked;
        for (int row = 0; row < form->PipeListBox->count(); ++row) {
            form->PipeListBox->setCurrentRow(row);
            const QStringList lines = dataLines();
            const std::string pipe = lines.value(0).mid(11).toStdString(); // "Pipe name: "
            SCOPED_TRACE(pipe);
            const double length = net.number(pipe, 0, "Length");
            const double section = net.number(pipe, 0, "Di");
            const bool full = water.number(pipe, 0, "y_n") >= 1e6;
            const double depth = full ? section : means.number(pipe, 0, "StepDepthMean");
            const double velocity = means.number(pipe, 0, "StepVwMean");
            const std::string upNode = lines.value(1).mid(15).toStdString(); // "Upstream Node: "
            const std::map<std::string, std::function<double()>> expected = {
                {"Pipe length", [&] { return length; }},
                {"Pipe diameter", [&] { return section; }},
                {"Slope", [&] { return net.number(pipe, 0, "Slope"); }},
                {"Upstream invert", [&] { return net.number(pipe, 0, "UpZ"); }},
                {"Dwstream invert", [&] { return net.number(pipe, 0, "DwZ"); }},
                {"Water flow", [&] { return water.number(pipe, 0, "Qw"); }},
                {"Water velocity", [&] { return velocity; }},
                {"Mean water depth", [&] { return depth; }},
                {"Relative water depth", [&] { return 100 * depth / section; }},
                {"Water residence time", [&] { return length / velocity / 3600; }},
                {"Bottom shear stress", [&] { return means.number(pipe, 0, "WallShear"); }},
                {"Air velocity", [&] { return gas.number(pipe, 0, "vg"); }},
                {"Air flow", [&] { return gas.number(pipe, 0, "Qg"); }},
                {"Air residence time",
                 [&] { return length / std::fabs(means.number(pipe, 0, "StepVgMean")) / 3600; }},
                {"Water volume", [&] { return water.number(pipe, 0, "AwMean") * length; }},
                {"Air volume", [&] { return gas.number(pipe, 0, "AgMean") * length; }},
                {"Upstr node air intake", [&] { return nodes.number(upNode, 0, "QgIntake"); }},
                {"Upstr node H2S offgas", [&] { return nodes.number(upNode, 0, "pH2Sg") * 1e6; }},
                {"Upstr node methyl merc. offgas", [&] { return nodes.number(upNode, 0, "pMMg") * 1e6; }},
            };
            for (const QString& text : lines) {
                const auto line = numericLine(text);
                if (!line) continue;
                const auto it = expected.find(line->caption);
                if (it == expected.end()) {
                    ADD_FAILURE() << "a numeric line without its truth: " << text.toStdString();
                    continue;
                }
                const double truth = it->second();
                // The shown number is the truth rounded to the line's decimals.
                const double tolerance = 0.5 * std::pow(10.0, -line->decimals) * (1 + 1e-6) + 1e-9 * std::fabs(truth);
                EXPECT_NEAR(line->value, truth, tolerance) << text.toStdString();
                checked.insert(line->caption);
            }
        }
        return checked;
    }

    // The flow labels on the map, by their position.
    std::map<std::pair<double, double>, QString> flowLabels() const {
        std::map<std::pair<double, double>, QString> out;
        for (int i = 0; i < form->PipeFlowSeries->count(); ++i)
            out[{form->PipeFlowSeries->x(i), form->PipeFlowSeries->y(i)}] = form->PipeFlowSeries->label(i);
        return out;
    }
    // The labels the step's flows give, with the program's decimals.
    std::map<std::pair<double, double>, QString> expectedFlowLabels(long step) const {
        const Dump water(dir.file("water.tsv"));
        const int decimals = model::ParSetRecord.PipeFlowSeriesMarksDecimals;
        std::map<std::pair<double, double>, QString> out;
        for (const auto& l : model::PipeLayout) {
            const double q = water.number(l.PipeName.utf8(), step, "Qw");
            if (q > 0)
                out[{(l.UpX + l.DwX) / 2, (l.UpY + l.DwY) / 2}] =
                    QString::number(q * 1000, 'f', decimals) + QStringLiteral(" L/s");
        }
        return out;
    }
};

TEST_F(ShownResults, EveryNumberOfTheDataListIsTheSteadyRunsOwn) {
    convertAndRun("flow.txt", false);
    form->CheckBoxNet6->setChecked(true);
    const std::set<std::string> checked = checkEveryPipe();
    // The hydraulic lines were all there to be checked, for backwater pipes
    // (P2, S1) and the force main (F1) among them.
    for (const char* caption : {"Water flow", "Water velocity", "Mean water depth", "Relative water depth",
                                "Water residence time", "Bottom shear stress", "Air velocity", "Air flow",
                                "Water volume", "Air volume"})
        EXPECT_TRUE(checked.count(caption)) << caption;
    EXPECT_EQ(flowLabels(), expectedFlowLabels(0));
}

TEST_F(ShownResults, AFlowVariationShowsTheChosenStep) {
    convertAndRun("flow24.txt", true);
    ASSERT_EQ(model::ProjectSetupRecord.nSteps, 24u);
    EXPECT_EQ(form->PipeOutputGroupLabel->text(), QStringLiteral("Output variation at downstream node over time"));
    form->CheckBoxNet6->setChecked(true);
    for (const int time : {0, 12}) {
        SCOPED_TRACE(time);
        form->TimeToShowSpinEdit->setValue(time);
        const long step = time + model::ParSetRecord.IniHours;
        EXPECT_EQ(flowLabels(), expectedFlowLabels(step));
        const std::set<std::string> checked = checkEveryPipe();
        EXPECT_TRUE(checked.count("Pipe length"));
        // The chart shows the values over time in this mode, no profile; a
        // line of the list says so.
        EXPECT_GT(form->AllFlowQualitySeries->count(), 0);
        EXPECT_TRUE(dataLines().filter(QStringLiteral("profile")).size() == 1) << dataLines().join('\n').toStdString();
    }
    // The flows of the two steps differ, so the labels moved with the time.
    EXPECT_NE(expectedFlowLabels(0), expectedFlowLabels(12));
}

// Beside each time control the map says which hour of the series it shows:
// the control's value plus the IniHours steps left out of the views, so time
// 0 of a 24-step variation of hourly steps from 0:00 is step 12, at 12:00,
// whose flows the labels show.
TEST_F(ShownResults, TheTimeControlsSayWhichStepTheMapShows) {
    convertAndRun("flow24.txt", true);
    form->CheckBoxNet6->setChecked(true);
    const int iniHours = model::ParSetRecord.IniHours;
    ASSERT_EQ(iniHours, 12);
    ASSERT_EQ(model::ProjectSetupRecord.FirstTimeHours, 0.0);
    ASSERT_EQ(model::ProjectSetupRecord.TimeStepHours, 1.0);
    for (const int time : {0, 5}) {
        SCOPED_TRACE(time);
        form->TimeToShowSpinEdit->setValue(time);
        form->TimeShowSpinEdit->setValue(time);
        const long step = time + iniHours;
        ASSERT_FALSE(form->TimeToShowSpinEdit->isHidden());
        for (const auto& [spin, label] : {std::pair{form->TimeToShowSpinEdit, form->TimeToShowStepLabel},
                                          std::pair{form->TimeShowSpinEdit, form->TimeShowStepLabel}}) {
            // Shown exactly with its control.
            EXPECT_EQ(label->isHidden(), spin->isHidden()) << label->objectName().toStdString();
            EXPECT_EQ(label->text().toStdString(), "hour " + std::to_string(step) + ":00");
        }
        EXPECT_EQ(map::MapTimeStep, step);
        EXPECT_EQ(flowLabels(), expectedFlowLabels(step));
    }
    // A steady project (as the builder opens one) has no time controls and no step captions.
    form->builderLink().showTimeControls(false, 0);
    for (const QLabel* label : {form->TimeToShowStepLabel, form->TimeShowStepLabel})
        EXPECT_TRUE(label->isHidden()) << label->objectName().toStdString();
}

TEST_F(ShownResults, AFlowVariationWithAProfileTimeDrawsThatStepAlongThePipe) {
    convertAndRun("flow24.txt", true, 12);
    const Dump water(dir.file("water.tsv"));
    for (int row = 0; row < form->PipeListBox->count(); ++row) {
        form->PipeListBox->setCurrentRow(row);
        const QStringList lines = dataLines();
        const std::string pipe = lines.value(0).mid(11).toStdString();
        SCOPED_TRACE(pipe);
        EXPECT_EQ(lines.filter(QStringLiteral("Chart: ")), QStringList{QStringLiteral("Chart: profile at time step 12")});
        // The water flow along the pipe is the flow of step 12.
        const ui::LineSeries* profile = form->AllFlowQualitySeries;
        ASSERT_GT(profile->count(), 1);
        for (int k = 0; k < profile->count(); ++k)
            EXPECT_NEAR(profile->y(k), water.number(pipe, 12, "Qw") * 1000, 1e-9);
    }
}

} // namespace
