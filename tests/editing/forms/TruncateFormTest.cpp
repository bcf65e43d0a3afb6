// The truncation window offscreen after a run of the fixture project: the
// mode buttons exclude each other, overlapping nodes enter and leave the
// boundary together, the truncation shows its pipes and count, the nodes
// file restores the inside and boundary nodes with their colours, clearing
// twice frees the lists once, an unknown name in the file is reported and
// skipped, and the export writes the files of cvtool's truncation.
#include <QComboBox>
#include <QLabel>
#include <QSpinBox>

#include <gtest/gtest.h>

#include "base/FileIO.h"
#include "editing/Truncation.h"
#include "editing/forms/TruncateForm.h"
#include "support/RunCvtool.h"
#include "ui/main/MainFormFixture.h"
#include "ui/platform/ChartSeries.h"

namespace corvane::ui {
namespace {

// Expected chart colours as the tests observe them: boundary nodes turn red, the inside node turns
// aqua, and an unselected node is white.
const QColor kRed(255, 0, 0), kAqua(0, 255, 255), kWhite(255, 255, 255);

// Every test starts from the converted fixture project after one run that reported nothing, with
// the truncation window open and modeless. Teardown empties the namespace-level boundary lists, so
// no selection carries over into the next test.
class TruncateForm : public corvane::testing::MainFormWithBuilder {
protected:
    void SetUp() override {
        MainFormWithBuilder::SetUp();
        convertedProject();
        form->RunBitBtnClick(form->RunBitBtn);
        // The streamed text is built only when the assertion fails, which is when the list is
        // non-empty, so front() is valid there.
        ASSERT_TRUE(sink.entries().empty()) << sink.entries().front().text;
        // The window shares the fixture's message sink and file chooser, so the tests script and
        // inspect its dialogs through them.
        trunc = std::make_unique<TCV_TruncateForm>(*form, sink, chooser);
        trunc->showModeless();
    }
    void TearDown() override {
        // The window is closed before the global lists are cleared and before it is destroyed, so
        // its close handling still runs against a live window.
        trunc->close(); // FormClose clears the selections, as closing the window does
        editing::TruncBoundaryNodes.clear();
        editing::TruncBoundaryPoints.clear();
        trunc.reset();
        MainFormWithBuilder::TearDown();
    }
    // Looks a node up by its chart label with a linear search. An unknown name adds a non-fatal
    // failure naming it and returns -1, so the test goes on.
    int pointOf(const char* name) const {
        for (int i = 0; i < form->NodeSeries->count(); ++i)
            if (form->NodeSeries->label(i) == QString::fromLatin1(name)) return i;
        ADD_FAILURE() << name;
        return -1;
    }
    QColor colourOf(const char* name) const { return form->NodeSeries->itemColor(pointOf(name)); }
    void doubleClick(const char* name) { form->NodeSeriesDblClick(pointOf(name)); }
    // Boundary N3 and N8 around the inside node N5.
    void chooseNodes() {
        // Boundary mode comes first because the inside-node button is disabled until a boundary
        // node exists, as the first test shows.
        trunc->TruncNetSelectBoundariesBitBtn->click();
        doubleClick("N3");
        doubleClick("N8");
        trunc->TruncNetSelectInsideNodeBitBtn->click();
        doubleClick("N5");
    }
    std::unique_ptr<TCV_TruncateForm> trunc;
};

TEST_F(TruncateForm, ModesExcludeEachOtherAndOverlappingNodesGoTogether) {
    EXPECT_EQ(trunc->windowTitle(), QStringLiteral("Truncate network, flow, matter"));
    // Before any boundary is chosen, the inside-node button, the show button and the colour box
    // are all disabled. The box's default colour is green, the colour the marked pipes take later.
    EXPECT_FALSE(trunc->TruncNetSelectInsideNodeBitBtn->isEnabled());
    EXPECT_FALSE(trunc->ShowTruncatedNetBitBtn->isEnabled());
    EXPECT_FALSE(trunc->ColorBox1->isEnabled());
    EXPECT_EQ(trunc->ColorBox1->currentData().value<QColor>(), QColor(0, 255, 0));
    trunc->TruncNetSelectBoundariesBitBtn->click();
    EXPECT_TRUE(map::TruncBoundaryMode);
    EXPECT_TRUE(trunc->TruncNetSelectBoundariesBitBtn->font().bold());
    EXPECT_TRUE(form->CheckBoxNet4->isChecked());
    ASSERT_GT(form->NodeSeries->count(), 0);

    // N5 and N5_Overflow lie on top of each other.
    doubleClick("N5");
    EXPECT_EQ(colourOf("N5"), kRed);
    EXPECT_EQ(colourOf("N5_Overflow"), kRed);
    EXPECT_EQ(editing::TruncBoundaryNodes.size(), 2u);
    EXPECT_TRUE(trunc->TruncNetSelectInsideNodeBitBtn->isEnabled());
    // Double-clicking the partner removes both nodes again, leaving the list empty.
    doubleClick("N5_Overflow");
    EXPECT_EQ(colourOf("N5"), kWhite);
    EXPECT_EQ(colourOf("N5_Overflow"), kWhite);
    EXPECT_TRUE(editing::TruncBoundaryNodes.empty());

    // Entering inside mode leaves boundary mode, and the bold font moves to the active button.
    trunc->TruncNetSelectInsideNodeBitBtn->click();
    EXPECT_TRUE(map::TruncInsideMode);
    EXPECT_FALSE(map::TruncBoundaryMode);
    EXPECT_FALSE(trunc->TruncNetSelectBoundariesBitBtn->font().bold());
    EXPECT_TRUE(trunc->TruncNetSelectInsideNodeBitBtn->font().bold());
    doubleClick("N6");
    EXPECT_EQ(colourOf("N6"), kAqua);
    EXPECT_TRUE(trunc->ShowTruncatedNetBitBtn->isEnabled());
    doubleClick("N6"); // the same node again deselects it
    EXPECT_EQ(colourOf("N6"), kWhite);
    EXPECT_FALSE(trunc->ShowTruncatedNetBitBtn->isEnabled());
    // Clicking the inside-node button a second time leaves inside mode.
    trunc->TruncNetSelectInsideNodeBitBtn->click();
    EXPECT_FALSE(map::TruncInsideMode);
}

TEST_F(TruncateForm, TruncatesSavesLoadsAndClears) {
    chooseNodes();
    // Showing the truncation ends inside mode and marks three pipes in the colour box's green.
    trunc->ShowTruncatedNetBitBtn->click();
    EXPECT_FALSE(map::TruncInsideMode);
    EXPECT_EQ(trunc->Label2->text(), QStringLiteral("Number of pipes in the isolated network: 3"));
    EXPECT_EQ(form->MarkPipesSeries->count(), 3);
    EXPECT_EQ(form->MarkPipesSeries->itemColor(0), QColor(0, 255, 0));
    EXPECT_TRUE(trunc->SaveTruncNodesBitBtn->isEnabled());
    EXPECT_TRUE(trunc->ExportTruncNetBitBtn->isEnabled());

    const std::string nodesFile = dir.file("chosen.txt");
    // The answer has no extension. The saved file must be at chosen.txt, with the inside node
    // first, then the boundary nodes, each line ending in CRLF.
    chooser.answers = {dir.file("chosen")}; // ".txt" is added
    trunc->SaveTruncNodesBitBtn->click();
    EXPECT_EQ(chooser.requests.back().title, "Save truncate nodes to file");
    EXPECT_EQ(chooser.requests.back().fileName, "TruncNodes.txt");
    EXPECT_EQ(base::readWholeFile(nodesFile), "N5\r\nN3\r\nN8\r\n");

    // Clearing resets the shown flag, the node colours, the export button and the count in the
    // label.
    trunc->ClearAllSelectionsBitBtn->click();
    EXPECT_FALSE(editing::TruncShown);
    EXPECT_EQ(colourOf("N3"), kWhite);
    EXPECT_EQ(colourOf("N5"), kWhite);
    EXPECT_FALSE(trunc->ExportTruncNetBitBtn->isEnabled());
    EXPECT_EQ(trunc->Label2->text(), QStringLiteral("Number of pipes in the isolated network:"));
    trunc->ClearAllSelectionsBitBtn->click(); // a second clearing frees nothing twice
    EXPECT_FALSE(editing::TruncShown);

    base::writeFileAtomic(nodesFile, "N5\r\nN3\r\nNowhere\r\nN8\r\n");
    sink.clear();
    chooser.answers = {nodesFile};
    // Loading takes the first line as the inside node and the rest as boundary nodes. Nowhere is
    // reported with its line number and skipped, which leaves two boundary entries.
    trunc->LoadTruncNodesBitBtn->click();
    EXPECT_EQ(colourOf("N5"), kAqua);
    EXPECT_EQ(colourOf("N3"), kRed);
    EXPECT_EQ(colourOf("N8"), kRed);
    EXPECT_EQ(editing::TruncBoundaryNodes.size(), 2u);
    ASSERT_EQ(sink.entries().size(), 1u);
    EXPECT_NE(sink.entries()[0].text.find("\"Nowhere\" in line 3"), std::string::npos) << sink.entries()[0].text;
    EXPECT_TRUE(trunc->ShowTruncatedNetBitBtn->isEnabled());
    trunc->ShowTruncatedNetBitBtn->click();
    EXPECT_EQ(form->MarkPipesSeries->count(), 3);
}

TEST_F(TruncateForm, TheExportWritesTheFilesOfCvtool) {
    chooseNodes();
    trunc->ShowTruncatedNetBitBtn->click();
    const std::string out = dir.file("out");
    std::filesystem::create_directories(out);
    base::writeFileAtomic(out + "/net.txt", "old");
    // Three answers for the network, flow and matter dialogs. The flow answer has no extension and
    // must come out as flow.txt.
    chooser.answers = {out + "/net.txt", out + "/flow", out + "/matter.txt"};
    chooser.requests.clear();
    sink.clear();
    // The scripted Yes answers the question about the existing net.txt, so the export replaces it.
    sink.script(base::kMbYes); // replace the old network file
    trunc->ExportTruncNetBitBtn->click();
    ASSERT_EQ(chooser.requests.size(), 3u);
    EXPECT_EQ(chooser.requests[0].title, "Extract a truncated network file");
    // The first dialog opens in the project folder, and the flow dialog proposes
    // TruncWaterFlow.txt.
    EXPECT_EQ(chooser.requests[0].folder, dir.path());
    EXPECT_EQ(chooser.requests[1].fileName, "TruncWaterFlow.txt");
    ASSERT_EQ(sink.entries().size(), 1u);
    EXPECT_EQ(sink.entries()[0].text, "The file " + out + "/net.txt already exists. Do you want to replace it?");

    const std::string cli = dir.file("cli");
    // Runs cvtool's truncate operation with N5 as the inside node and N3,N8 as the boundary nodes.
    // Each file the window wrote must equal the command's file byte for byte.
    const auto r = corvane::testing::runCvtool({"edit", dir.file("Town.cvp"), "--op", "truncate N5 N3,N8 " + cli});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(base::readWholeFile(out + "/net.txt"), base::readWholeFile(cli + "/TruncNetwork.txt"));
    EXPECT_EQ(base::readWholeFile(out + "/flow.txt"), base::readWholeFile(cli + "/TruncWaterFlow.txt"));
    EXPECT_EQ(base::readWholeFile(out + "/matter.txt"), base::readWholeFile(cli + "/TruncMatter.txt"));
}

} // namespace
} // namespace corvane::ui
