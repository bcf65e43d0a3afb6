// The output selection dialog with 100,000 pipes, offscreen: showing it (the
// rows rebuilt, all ticked), "Load pipes" with a file of 50,000 names in other
// case, and OK with only the pipe names to write. Only reports; the aim is
// each under 0.5 s.
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <optional>
#include <string>

#include <benchmark/benchmark.h>

#include "base/FileIO.h"
#include "base/RecordingMessageSink.h"
#include "engine/quality/ReachSteps.h"
#include "engine/quality/ResultsCheck.h"
#include "model/Globals.h"
#include "project/forms/BuildInputForm.h"
#include "reports/forms/WriteOutputTxtFileForm.h"
#include "ui/main/MainForm.h"

using namespace corvane;

namespace {

// The network is a chain of kPipes pipes through kPipes + 1 nodes.
constexpr std::uint32_t kPipes = 100000;

QApplication& app() {
    static int argc = 1;
    static char arg0[] = "bench_ui_output_dialog";
    static char* argv[] = {arg0, nullptr};
    static QApplication* instance = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *instance;
}

// Answers every file dialog with one name.
struct FixedChooser : ui::FileChooser {
    std::string answer;
    // Both kinds of dialog return the same answer. The fixture sets it to names.txt for Load
    // pipes, and BM_OK changes it to out.prn.
    std::optional<std::string> chooseFileToOpen(const project::FileDialogRequest&) override { return answer; }
    std::optional<std::string> chooseFileToSave(const project::FileDialogRequest&) override { return answer; }
};

// A completed run of 100,000 pipes, one step, results left zero.
void generateRun() {
    model::liveModel() = model::ModelData{};
    auto& r = model::ProjectSetupRecord;
    r.nPipes = kPipes;
    r.nNodes = kPipes + 1;
    r.nSteps = 1;
    model::CurrentProjectRecord.ProjectFile.assign("/bench/dialog.cvp");
    model::AllocateNetworkArrays();
    model::AllocatePipeStateArrays();
    model::NodeFixed.assign(r.nNodes, model::NodeFixedType{});
    model::AllocateNodeVaried();
    model::GasWater.resize(kPipes);
    engine::RunContext run;
    engine::AllocateRunResults(run);
    // Pipe i runs from Node i to Node i+1, so the last pipe ends at Node100000.
    for (std::uint32_t k = 0; k < r.nNodes; ++k) model::NodeFixed[k].Name.assign("Node" + std::to_string(k));
    for (std::uint32_t i = 0; i < kPipes; ++i) {
        auto& p = model::PipeLayout[i];
        p.PipeName.assign("Pipe" + std::to_string(i));
        p.UpNodeName.assign("Node" + std::to_string(i));
        p.DwNodeName.assign("Node" + std::to_string(i + 1));
    }
    model::rebuildNodeNameList();
    model::NetworkLoaded = true;
    engine::recordCompletedRun();
}

struct Dialog {
    QTemporaryDir folder;
    base::RecordingMessageSink sink;
    FixedChooser chooser;
    ui::TCV_MainForm form;
    ui::TCV_WriteOutputTxtFileForm dialog;
    // Members are built in declaration order, so folder and sink exist before form uses them, and
    // form exists before dialog receives its address. They are destroyed in reverse order, so
    // dialog goes before form.
    Dialog() : form(folder.path().toStdString(), &sink), dialog(&form) {
        generateRun();
        form.setFileChooser(&chooser);
        std::string names;
        // The even-numbered pipes, written in upper case with CRLF line ends: 0, 2, …, 99998,
        // which is 50,000 names.
        for (std::uint32_t i = 0; i < kPipes; i += 2) names += "PIPE" + std::to_string(i) + "\r\n";
        chooser.answer = folder.filePath(QStringLiteral("names.txt")).toStdString();
        base::writeFileAtomic(chooser.answer, names);
        dialog.show();
        // Both lists are cleared once, after the first show and before any benchmark runs.
        dialog.unSelectAllPipeBitBtn->click();
        dialog.unSelectAllNodeBitBtn->click();
    }
};

Dialog& fixture() {
    app();
    // Built on the first call, after the application exists. It is destroyed at exit while the
    // leaked QApplication is still alive.
    static Dialog d;
    return d;
}

void BM_ShowDialog(benchmark::State& state) {
    Dialog& d = fixture();
    for (auto _ : state) d.dialog.FormShow();
}
BENCHMARK(BM_ShowDialog)->Unit(benchmark::kMillisecond);

void BM_LoadPipes(benchmark::State& state) {
    Dialog& d = fixture();
    for (auto _ : state) d.dialog.LoadPipesBitBtnClick();
}
BENCHMARK(BM_LoadPipes)->Unit(benchmark::kMillisecond);

void BM_OK(benchmark::State& state) {
    Dialog& d = fixture();
    // This changes the shared chooser for the rest of the process. In registration order
    // BM_LoadPipes runs earlier, so it still reads names.txt.
    d.chooser.answer = d.folder.filePath(QStringLiteral("out.prn")).toStdString();
    for (auto _ : state) d.dialog.OKBitBtnClick();
}
BENCHMARK(BM_OK)->Unit(benchmark::kMillisecond);

} // namespace
