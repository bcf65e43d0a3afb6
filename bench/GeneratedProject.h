#pragma once
// What the conversion benchmarks share: a builder without a window, and a
// generated link file of a branching network.
#include <cmath>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "base/FileIO.h"
#include "base/Numbers.h"
#include "base/RecordingMessageSink.h"
#include "project/BuilderUi.h"
#include "project/NetworkConversion.h"
#include "project/ProjectBuilder.h"
#include "project/StartupRestore.h"

namespace benchsupport {

using namespace corvane;

// A builder without a window: every question answered with its default.
class QuietBuilderUi : public project::BuilderUi {
public:
    std::string chosenFile; // what every file dialog chooses
    int messages = 0;

    base::MsgButton message(base::MsgKind, const std::string&, unsigned buttons, base::MsgButton preselected) override {
        ++messages;
        return base::RecordingMessageSink::defaultAnswer(buttons, preselected);
    }
    std::optional<std::string> chooseFileToOpen(const project::FileDialogRequest&) override { return chosenFile; }
    std::optional<std::string> chooseFileToSave(const project::FileDialogRequest&) override { return chosenFile; }
    void setProcessText(const std::string&) override {}
    void setElapsedText(const std::string&) override {}
    void setElapsedTimerRunning(bool) override {}
    project::FontColour buttonFontColour(project::BuilderButton) override { return project::FontColour::WindowText; }
    void setButtonFontColour(project::BuilderButton, project::FontColour) override {}
    void beep() override {}
    void setMainProgressText(const std::string&) override {}
    void processPendingEvents() override {}
    void setBusyCursor(bool) override {}
    void flowVariationLoaded(bool) override {}
};

inline std::string number(double v) { return base::formatFixed(v, 3, '.'); }

// A branching gravity network draining to one outfall: node k is placed next
// to a random earlier node and drained into it by one pipe; every tenth node
// gets a second pipe (a division), every fiftieth pipe is a force main, and
// circles and rectangles alternate with a few materials. Every row has the
// header's cells: a rectangle leaves only its diameter empty.
inline std::string generatedLinkFile(int pipes) {
    std::mt19937 rng(20240611u);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    struct Node {
        double x, y, z;
    };
    std::vector<Node> nodes{{0, 0, 10}};
    std::string text =
        "Asset ID\tUs_node_id\tDs_node_id\tLink type\tMaterial\tShape\tDiameter\tWidth\tHeight\tRoughness\tGradient\t"
        "Length\tUs_invert\tDs_invert\tUs_node_x\tUs_node_y\tDs_node_x\tDs_node_y\r\n"
        "Units:\t\t\t\t\t\tmm\tmm\tmm\tSand-mm\t%\tm\tm\tm\tm\tm\tm\tm\r\n";
    const char* materials[] = {"CONC", "PVC", "VCP", "RCP"};
    int written = 0;
    while (written < pipes) {
        const std::size_t down = rng() % nodes.size();
        const double angle = 6.283185307179586 * unit(rng);
        const double length = 20 + 60 * unit(rng);
        const Node up{nodes[down].x + length * std::cos(angle), nodes[down].y + length * std::sin(angle),
                      nodes[down].z + 0.004 * length + 0.02 * unit(rng)};
        const std::size_t upIndex = nodes.size();
        nodes.push_back(up);
        const int outlets = upIndex % 10 == 0 ? 2 : 1;
        for (int o = 0; o < outlets && written < pipes; ++o) {
            const std::size_t to = o == 0 ? down : rng() % upIndex;
            const Node& d = nodes[to];
            const bool forceMain = written % 50 == 49;
            const bool rect = written % 7 == 3;
            const double size = 300 + 100 * (written % 4);
            text += "P" + std::to_string(written) + "\tN" + std::to_string(upIndex) + "\tn" + std::to_string(to) +
                    (forceMain ? "\tRising main\t" : "\tConduit\t") + materials[written % 4] +
                    (rect ? "\tRectangular\t" : "\tCircular\t") + (rect ? "" : number(size)) + "\t" +
                    number(size) + "\t" + number(size * 1.5) + "\t1.5\t\t" + number(length) + "\t" + number(up.z) +
                    "\t" + number(d.z) + "\t" + number(up.x) + "\t" + number(up.y) + "\t" + number(d.x) + "\t" +
                    number(d.y) + "\r\n";
            ++written;
        }
    }
    return text;
}

// A project in `folder` (emptied first) with the generated network of `pipes`
// pipes converted and loaded; false when a step fails.
inline bool convertGeneratedNetwork(const std::filesystem::path& folder, int pipes) {
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    base::RecordingMessageSink quiet;
    project::StartupRestore(folder.string(), quiet);
    base::setDecimalSeparator('.');
    QuietBuilderUi ui;
    ui.chosenFile = (folder / "links.txt").string();
    base::writeFileAtomic(ui.chosenFile, generatedLinkFile(pipes));
    return project::createProjectFile((folder / "bench.cvp").string(), ui) == project::CommandResult::Done &&
           project::ConvertLinkFile(ui, false) == project::ConversionResult::Converted;
}

// The generated network of `pipes` pipes converted into a new project in a
// temporary folder `folderName` (removed afterwards); true when it converted.
inline bool convertGeneratedNetwork(const char* folderName, int pipes) {
    const auto folder = std::filesystem::temp_directory_path() / folderName;
    const bool ok = convertGeneratedNetwork(folder, pipes);
    std::filesystem::remove_all(folder);
    return ok;
}

} // namespace benchsupport
