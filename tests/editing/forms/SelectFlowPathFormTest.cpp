// The fork dialog offscreen: it lists the branches, previews the selected one
// in magenta (again on every click), and returns the chosen branch, or cancels.
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

#include "editing/forms/SelectFlowPathForm.h"
#include "map/MapState.h"
#include "map/PickState.h"
#include "model/Globals.h"
#include "ui/main/TestApp.h"

namespace corvane::ui {
namespace {

// Fake display that logs every marked pipe with its colour in call order; clearing empties the
// log, so a snapshot holds only the latest preview.
struct Recorded : editing::SearchDisplay {
    std::vector<std::pair<std::int32_t, map::Rgb>> arrows;
    void clearMarkedPipes() override { arrows.clear(); }
    void addMarkedPipe(std::int32_t pipe, map::Rgb colour) override { arrows.emplace_back(pipe, colour); }
    void setChartTitles(const std::string&) override {}
};

class SelectFlowPathForm : public ::testing::Test {
protected:
    void SetUp() override {
        corvane::testing::qtApp();
        model::liveModel() = model::ModelData{};
        // Four pipes named Pipe0 to Pipe3, indexed by pipe number, so list rows show names such as
        // Pipe2 for pipe 2.
        model::PipeLayout.assign(4, model::PipeLayoutType{});
        for (std::size_t p = 0; p < 4; ++p) model::PipeLayout[p].PipeName.assign("Pipe" + std::to_string(p));
        map::resetPickState();
        map::resetMapState();
        editing::resetSearchState();
        // The path found so far is pipe 0 and the target is pipe 3; each preview draws both in red
        // around the magenta candidate.
        map::FlowPath = {0};
        map::FlowPathToPipe = 3;
    }
    void TearDown() override {
        model::liveModel() = model::ModelData{};
        map::resetPickState();
    }
    Recorded display;
};

TEST_F(SelectFlowPathForm, PreviewsTheSelectedBranchAndReturnsIt) {
    TCV_SelectFlowPathForm form(display);
    std::vector<std::vector<std::pair<std::int32_t, map::Rgb>>> previews;
    // Runs while the dialog is up, so the test can inspect it and press its buttons.
    form.whenShown = [&](TCV_SelectFlowPathForm& f) {
        previews.push_back(display.arrows);
        EXPECT_EQ(f.DivertingPipesListBox->count(), 2);
        EXPECT_EQ(f.DivertingPipesListBox->item(1)->text(), QStringLiteral("Pipe2"));
        f.DivertingPipesListBox->setCurrentRow(1);
        // The handler is called directly so that the preview is redrawn for the new row.
        f.DivertingPipesListBoxClick();
        previews.push_back(display.arrows);
        f.BitBtn1->click();
    };
    // The result is an index into the candidates, not a pipe number: row 1 holds pipe 2 and yields
    // 1.
    EXPECT_EQ(form.chooseBranch({1, 2}), std::optional<std::size_t>(1));
    const map::Rgb red = map::rgb(255, 0, 0), magenta = map::rgb(255, 0, 255);
    ASSERT_EQ(previews.size(), 2u);
    // Before any click, row 0 (pipe 1) is previewed.
    EXPECT_EQ(previews[0], (std::vector<std::pair<std::int32_t, map::Rgb>>{{0, red}, {1, magenta}, {3, red}}));
    EXPECT_EQ(previews[1], (std::vector<std::pair<std::int32_t, map::Rgb>>{{0, red}, {2, magenta}, {3, red}}));
    EXPECT_FALSE(editing::FlowPathCancelled);
}

TEST_F(SelectFlowPathForm, CancelStopsTheSearch) {
    TCV_SelectFlowPathForm form(display);
    form.whenShown = [](TCV_SelectFlowPathForm& f) { f.CancelPathBitBtn->click(); };
    EXPECT_EQ(form.chooseBranch({1, 2}), std::nullopt);
    EXPECT_TRUE(editing::FlowPathCancelled);
    // Closed by the frame: the selected branch.
    editing::FlowPathCancelled = false;
    form.whenShown = [](TCV_SelectFlowPathForm& f) { f.close(); };
    // No row was clicked, so row 0 comes back.
    EXPECT_EQ(form.chooseBranch({1, 2}), std::optional<std::size_t>(0));
}

} // namespace
} // namespace corvane::ui
