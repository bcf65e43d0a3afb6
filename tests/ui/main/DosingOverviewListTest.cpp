// The main window's dosing list: FillDosingOverview, as the project builder's
// "Clear all dosing" and the run command call it, shows one row per chemical
// dosed at the first step and keeps the dosed pipe of every row.
#include <QAction>
#include <QListWidget>

#include <gtest/gtest.h>

#include "TestApp.h"
#include "base/Numbers.h"
#include "base/RecordingMessageSink.h"
#include "model/Globals.h"
#include "project/forms/BuildInputForm.h"
#include "support/TempDir.h"
#include "ui/main/MainForm.h"

using namespace corvane;

namespace {

TEST(DosingOverviewList, RowsFollowTheDosingPointsAndEmptyWhenNothingIsDosed) {
    corvane::testing::qtApp();
    corvane::testing::TempDir dir;
    base::RecordingMessageSink sink;
    ui::TCV_MainForm form(dir.path(), &sink);
    // The expected texts use a point, so the separator is set before anything is formatted.
    base::setDecimalSeparator('.');

    model::ProjectSetupRecord.nPipes = 3;
    model::PipeLayout.assign(3, model::PipeLayoutType{});
    for (std::size_t k = 0; k < 3; ++k) model::PipeLayout[k].PipeName.assign("P" + std::to_string(k + 1));
    model::DosingType nitrate;
    // n is an index into PipeLayout: 2 names P3, and oxygen's 0 names P1.
    nitrate.n = 2;
    nitrate.FlowProp = true;
    nitrate.NO3 = {12.5};
    nitrate.dBase = {0.002};
    model::DosingType oxygen;
    oxygen.n = 0;
    oxygen.O2 = {0.75};
    // The nitrate point doses two chemicals (NO3 and Base), giving two rows; oxygen gives one, for
    // three in all.
    model::DosingPoints = {nitrate, oxygen};
    // A leftover row that FillDosingOverview must remove.
    form.DosePipeListBox->addItem(QStringLiteral("left from before"));

    form.builderLink().FillDosingOverview();
    ASSERT_EQ(form.DosePipeListBox->count(), 3);
    EXPECT_EQ(form.DosePipeListBox->item(0)->text(), QStringLiteral("P3 receives 12.50000 g/m3 of NO3-N"));
    // The stored base dose 0.002 appears as 2.000000 mole/m3, so the shown value is the stored one
    // times 1000.
    EXPECT_EQ(form.DosePipeListBox->item(1)->text(), QStringLiteral("P3 receives 2.000000 mole/m3 (mM) of Base"));
    EXPECT_EQ(form.DosePipeListBox->item(2)->text(), QStringLiteral("P1 receives 0.75000 g/s of O2"));
    // One index per row, in row order: 2 and 2 for nitrate's two rows, then 0 for oxygen.
    EXPECT_EQ(form.DosedPipeIndexes, (std::vector<std::uint32_t>{2, 2, 0}));

    // With every first-step value zero, no point yields a row, so both the list and the indexes
    // end up empty.
    for (model::DosingType& d : model::DosingPoints) d.NO3 = d.dBase = d.O2 = {0};
    form.builderLink().FillDosingOverview();
    EXPECT_EQ(form.DosePipeListBox->count(), 0);
    EXPECT_TRUE(form.DosedPipeIndexes.empty());

    form.builderLink().setViewDosingFileEnabled(true);
    EXPECT_TRUE(form.ViewDosingfile->isEnabled());
    // The model globals are cleared so later tests in this process start with no pipes or dosing
    // points.
    model::DosingPoints.clear();
    model::PipeLayout.clear();
    model::ProjectSetupRecord.nPipes = 0;
}

} // namespace
