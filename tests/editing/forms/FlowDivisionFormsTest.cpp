// The windows of the flow divisions offscreen: the flow-balance window after
// a restriction conversion closes itself when the shares are right (and keeps
// doing so for the check button until "Flow balance" is shown), its arrows go
// when it closes; the flow-divider dialog stores what is typed on switching
// and OK, never on a frame close, and warns about a sum other than 1; the
// automatic-divisions dialog sets the shares from the preferences chosen and
// forgets them when it opens again.
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "editing/FlowDivisions.h"
#include "editing/forms/ModifyPipeForm.h"
#include "editing/forms/SetRestrictionsForm.h"
#include "editing/forms/ShowFlowBalanceForm.h"
#include "map/MapState.h"
#include "project/ConversionHooks.h"
#include "support/ChainNetwork.h"
#include "ui/main/MainFormFixture.h"
#include "ui/platform/ChartSeries.h"

using namespace corvane;

namespace {

// ---- The flow-balance window -------------------------------------------------------------

class FlowBalanceWindow : public corvane::testing::MainFormWithBuilder {
protected:
    // Installs only the first of the three flow-division window callbacks, which shows this
    // fixture's window modeless, so the divider and automatic buttons have nothing to open here.
    // The lambda reads `window` when it is called, so the window has to be created before any
    // check can run.
    void SetUp() override {
        MainFormWithBuilder::SetUp();
        editing::FlowBalanceMode = 0;
        window = std::make_unique<ui::TCV_ShowFlowBalanceForm>(form.get());
        form->setFlowDivisionWindows({[this] { window->showModeless(); }, {}, {}});
        ui::setFlowDivisionCheckHook(form.get());
    }
    // Clears the check hook and destroys the window before the base fixture tears down the main
    // form they were built with. This keeps the hook and the window from outliving that form.
    void TearDown() override {
        project::conversionHooks().checkFlowDivisions = nullptr;
        window.reset();
        editing::FlowBalanceMode = 0;
        MainFormWithBuilder::TearDown();
    }
    // Writes a tab-separated restrictions file with CRLF line ends that limits P1 to 25 l/s, and
    // queues its path as the chooser's next answer. The builder's convert button then takes its
    // file from that answer.
    void convertRestrictions() {
        base::writeFileAtomic(dir.file("restrictions.txt"),
                              "Pipe\tOperation\tUnit\tValue\r\nP1\tRestrict\tl/s\t25\r\n");
        chooser.answers.push_back(dir.file("restrictions.txt"));
        builder->ConvertFlowRestrictionBitBtn->click();
    }
    // The window shows no error and closes itself when its one-second timer
    // fires (waited for in the event loop, however long a busy machine takes).
    void expectClosesItselfWithoutErrors() {
        // The window must already be showing, with its error text and its one-second timer
        // running.
        ASSERT_TRUE(window->isVisible());
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Flow division errors"));
        EXPECT_EQ(window->Memo1->toPlainText(), QStringLiteral("No flow division errors were encountered"));
        EXPECT_TRUE(window->Timer1->isActive());
        EXPECT_EQ(window->Timer1->interval(), 1000);
        // The spy is attached after the timer has started, so it counts only the timeout that is
        // still to come.
        QSignalSpy ticks(window->Timer1, &QTimer::timeout);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, 120000));
        EXPECT_EQ(ticks.count(), 1) << "closed by something other than its timer";
        EXPECT_FALSE(window->Timer1->isActive());
    }
    std::unique_ptr<ui::TCV_ShowFlowBalanceForm> window;
};

// The conversion sets mode 2, in which the window closes itself, and the check button keeps that
// mode. Once the project has been run, the "Flow balance" action switches to mode 0, which shows
// the balance text with the timer off. A later check uses mode 1 and stays open.
TEST_F(FlowBalanceWindow, AfterARestrictionConversionTheCheckClosesItselfUntilFlowBalanceIsShown) {
    convertedProject();
    EXPECT_TRUE(form->CheckFlowDivisionValidBitBtn->isEnabled());
    EXPECT_FALSE(form->SetNewRestrictionBitBtn->isEnabled()) << "no dialog set";
    convertRestrictions();
    EXPECT_EQ(editing::FlowBalanceMode, 2);
    expectClosesItselfWithoutErrors();
    // Mode 2 stays for the check button.
    form->CheckFlowDivisionValidBitBtn->click();
    EXPECT_EQ(editing::FlowBalanceMode, 2);
    expectClosesItselfWithoutErrors();

    // "Flow balance" is offered once the project has been run.
    EXPECT_FALSE(form->Flowbalance->isEnabled());
    // Running the project is what enables the "Flow balance" action.
    form->RunBitBtn->click();
    ASSERT_TRUE(form->Flowbalance->isEnabled());
    form->Flowbalance->trigger();
    EXPECT_EQ(editing::FlowBalanceMode, 0);
    ASSERT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Flow balance"));
    // The converted fixture network has ten pipes.
    EXPECT_TRUE(window->Memo1->toPlainText().contains(QStringLiteral("Total number of pipes in the network:\t10")));
    EXPECT_FALSE(window->Timer1->isActive());
    // The window is closed before the check so that it opens anew and rebuilds its text in mode 1.
    // A check while the window is open does not rebuild the text, as the next test shows.
    window->close();
    form->CheckFlowDivisionValidBitBtn->click();
    EXPECT_EQ(editing::FlowBalanceMode, 1);
    EXPECT_EQ(window->Memo1->toPlainText(), QStringLiteral("No flow division errors were encountered"));
    EXPECT_FALSE(window->Timer1->isActive()) << "mode 1 stays open";
    window->close();
}

TEST_F(FlowBalanceWindow, TheArrowsOfTheCheckGoWhenTheWindowCloses) {
    convertedProject();
    // A share of 0.5 at index 2 makes the check report a flow-division error for upstream pipe P3.
    // It also adds one magenta (255, 0, 255) mark to MarkPipesSeries.
    model::PipeLayout[2].FlowQdivider = 0.5;
    form->CheckFlowDivisionValidBitBtn->click();
    ASSERT_TRUE(window->isVisible());
    EXPECT_TRUE(window->Memo1->toPlainText().startsWith(QStringLiteral("The flowdividers for upstream pipe \tP3\t")));
    ASSERT_EQ(form->MarkPipesSeries->count(), 1);
    EXPECT_EQ(form->MarkPipesSeries->itemColor(0), QColor(255, 0, 255));
    // Shown again while open: the text is not built again.
    model::PipeLayout[2].FlowQdivider = 1;
    form->CheckFlowDivisionValidBitBtn->click();
    EXPECT_EQ(form->MarkPipesSeries->count(), 1);
    window->close();
    // Closing the window is what empties the mark series.
    EXPECT_EQ(form->MarkPipesSeries->count(), 0);
}

// Replaces all three callbacks with counters for the divider and automatic windows.
TEST_F(FlowBalanceWindow, TheButtonsOpenTheirWindows) {
    int dividers = 0, automatic = 0;
    form->setFlowDivisionWindows({[this] { window->showModeless(); }, [&] { ++dividers; }, [&] { ++automatic; }});
    ASSERT_TRUE(form->SetNewRestrictionBitBtn->isEnabled());
    ASSERT_TRUE(form->AutoFindFlowRestrictionsBitBtn->isEnabled());
    // Before any conversion this press must not reach the divider callback.
    form->SetNewRestrictionBitBtn->click();
    EXPECT_EQ(dividers, 0) << "no network, no pipe to edit";
    convertedProject();
    form->SetNewRestrictionBitBtn->click();
    form->AutoFindFlowRestrictionsBitBtn->click();
    EXPECT_EQ(dividers, 1);
    EXPECT_EQ(automatic, 1);
    // Neither of the two buttons opens the flow-balance window.
    EXPECT_FALSE(window->isVisible());
}

// ---- The flow-divider dialog --------------------------------------------------------------

class FlowDividerDialog : public ::testing::Test {
protected:
    // A '.' decimal separator lets typed text such as "0.7" parse, and makes sums display as
    // "1.2".
    void SetUp() override {
        corvane::testing::qtApp();
        base::setDecimalSeparator('.');
    }
    // buildGroup writes the global pipe layout and map::ViewedPipe, so both are reset after each
    // test.
    void TearDown() override {
        model::liveModel() = model::ModelData{};
        map::resetMapState();
    }
    // Pipes 0..k-1 leave node 0 with the shares given; pipe k leaves node 1.
    void buildGroup(const std::vector<double>& shares) {
        corvane::testing::buildChainNetwork(shares.size() + 1, 3);
        // For {0.5, 0.5} this gives pipes 0 and 1 leaving node 0 with 0.5 each, and pipe 2 leaving
        // node 1.
        for (std::size_t p = 0; p < shares.size(); ++p) {
            model::PipeLayout[p].UpNodeIDno = 0;
            model::PipeLayout[p].FlowQdivider = shares[p];
            model::PipeLayout[p].PipeTypeLong.assign("conduit");
        }
        // The last pipe is alone at its node, so a share of 1 keeps its group's sum at 1.
        model::PipeLayout[shares.size()].FlowQdivider = 1;
        // The dialog opens on the viewed pipe, which here is P0.
        map::ViewedPipe = 0;
    }
    // Calls the list's click handler explicitly after setting the row, as a user's click would.
    static void choose(ui::TCV_ModifyPipeForm& f, int row) {
        f.DividingPipesListBox->setCurrentRow(row);
        f.DividingPipesListBoxClick();
    }
    base::RecordingMessageSink sink;
};

TEST_F(FlowDividerDialog, SwitchingAndOkStoreWhatWasTyped) {
    buildGroup({0.5, 0.5});
    ui::TCV_ModifyPipeForm dialog(nullptr, sink);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Modify the selected pipe"));
    QString sumAfterSwitch;
    // whenShown runs once the modal dialog is up, so the dialog is driven from inside its own
    // event loop.
    dialog.whenShown = [&](ui::TCV_ModifyPipeForm& f) {
        EXPECT_EQ(f.PipeNameLabel->text(), QStringLiteral("Pipe name: P0"));
        EXPECT_EQ(f.DividingPipesListBox->count(), 2);
        EXPECT_EQ(f.PipeTypeLongListBox->item(1)->text(), QStringLiteral("conduit"));
        EXPECT_EQ(f.DividingPipesListBox->currentRow(), 0);
        EXPECT_EQ(f.SumFlowDivLabel->text(), QStringLiteral("Sum of flow division: 1"));
        f.NewFlowRestrictionEdit->setText(QStringLiteral("0.7"));
        // A click in the type list moves the dividing-pipe list to row 1 as well. That switch
        // stores the 0.7 typed for P0.
        f.PipeTypeLongListBox->setCurrentRow(1);
        f.PipeTypeLongListBoxClick();
        EXPECT_EQ(f.DividingPipesListBox->currentRow(), 1);
        EXPECT_EQ(f.PipeNameLabel->text(), QStringLiteral("Pipe name: P1"));
        EXPECT_EQ(f.NewFlowRestrictionEdit->text(), QStringLiteral("0.5"));
        sumAfterSwitch = f.SumFlowDivLabel->text();
        f.NewFlowRestrictionEdit->setText(QStringLiteral("0.3"));
        // OK stores 0.3 for P1, so the stored group sums to 0.7 + 0.3 = 1 and no warning follows.
        f.OKBitBtn->click();
    };
    EXPECT_EQ(dialog.showModal(), QDialog::Accepted);
    EXPECT_EQ(sumAfterSwitch, QStringLiteral("Sum of flow division: 1.2"));
    EXPECT_DOUBLE_EQ(model::PipeLayout[0].FlowQdivider, 0.7);
    EXPECT_DOUBLE_EQ(model::PipeLayout[1].FlowQdivider, 0.3);
    // Every start entry of both pipes must carry the stored share and be flagged as loaded.
    for (std::size_t p : {0u, 1u})
        for (const auto& s : model::VarParCstart[p]) {
            EXPECT_TRUE(s.FlowDividerLoaded);
            EXPECT_DOUBLE_EQ(s.FlowDivider, model::PipeLayout[p].FlowQdivider);
        }
    EXPECT_TRUE(sink.entries().empty());
}

// A close through the window frame stores nothing. The shares stay 0.5 and 0.5, which sum to 1, so
// no warning is given either.
TEST_F(FlowDividerDialog, AFrameCloseStoresNothing) {
    buildGroup({0.5, 0.5});
    ui::TCV_ModifyPipeForm dialog(nullptr, sink);
    dialog.whenShown = [](ui::TCV_ModifyPipeForm& f) {
        f.NewFlowRestrictionEdit->setText(QStringLiteral("0.9"));
        f.close();
    };
    dialog.showModal();
    EXPECT_DOUBLE_EQ(model::PipeLayout[0].FlowQdivider, 0.5);
    EXPECT_FALSE(model::PipeLayout[0].FlowDividerLoaded);
    EXPECT_TRUE(sink.entries().empty()) << "the stored shares add up to 1";
}

TEST_F(FlowDividerDialog, ThreeTimesThreeDecimalsWarnEightDecimalsDoNot) {
    // Three shares of 0.333 (sum 0.999); 0.33333333 twice and 0.33333334 (sum 1).
    for (const char* typed : {"0.333", "0.33333333"}) {
        const bool threeDecimals = std::string(typed) == "0.333";
        // The group is rebuilt and the sink cleared each round, so shares stored in the first
        // round do not carry into the second.
        buildGroup({0.5, 0.25, 0.25});
        sink.clear();
        ui::TCV_ModifyPipeForm dialog(nullptr, sink);
        // Types into row 0, switches to row 1 and types, switches to row 2 and types the third
        // share, then presses OK. The warning depends only on the stored sum: 0.999 warns, 1 does
        // not.
        dialog.whenShown = [typed, threeDecimals](ui::TCV_ModifyPipeForm& f) {
            f.NewFlowRestrictionEdit->setText(QString::fromLatin1(typed));
            choose(f, 1);
            f.NewFlowRestrictionEdit->setText(QString::fromLatin1(typed));
            choose(f, 2);
            f.NewFlowRestrictionEdit->setText(threeDecimals ? QStringLiteral("0.333") : QStringLiteral("0.33333334"));
            f.OKBitBtn->click();
        };
        dialog.showModal();
        if (threeDecimals) {
            ASSERT_EQ(sink.entries().size(), 1u);
            EXPECT_EQ(sink.entries()[0].text, editing::kDialogSumWarning);
        } else {
            EXPECT_TRUE(sink.entries().empty()) << "0.33333333 + 0.33333333 + 0.33333334 is 1";
        }
    }
}

// Text that is no number blocks both the switch and the first OK. Each of them leaves one message,
// and the dialog is accepted only after "0.5" is typed.
TEST_F(FlowDividerDialog, TextThatIsNoNumberIsNamedAndTheDialogStaysOpen) {
    buildGroup({0.5, 0.5});
    ui::TCV_ModifyPipeForm dialog(nullptr, sink);
    bool openAfterOk = false;
    int rowAfterSwitch = -1;
    dialog.whenShown = [&](ui::TCV_ModifyPipeForm& f) {
        f.NewFlowRestrictionEdit->setText(QStringLiteral("half"));
        choose(f, 1);
        rowAfterSwitch = f.DividingPipesListBox->currentRow();
        f.OKBitBtn->click();
        openAfterOk = f.isVisible();
        f.NewFlowRestrictionEdit->setText(QStringLiteral("0.5"));
        f.OKBitBtn->click();
    };
    EXPECT_EQ(dialog.showModal(), QDialog::Accepted);
    EXPECT_TRUE(openAfterOk);
    EXPECT_EQ(rowAfterSwitch, 0) << "the switch did not happen";
    ASSERT_EQ(sink.entries().size(), 2u);
    EXPECT_NE(sink.entries()[0].text.find("\"half\""), std::string::npos);
    EXPECT_DOUBLE_EQ(model::PipeLayout[0].FlowQdivider, 0.5);
}

// buildGroup({1}) gives pipe 0 at node 0 and pipe 1 alone at node 1. A share of 0.5 makes that
// single-pipe group sum to 0.5, which warns.
TEST_F(FlowDividerDialog, APipeAloneWithAShareOtherThanOneWarns) {
    buildGroup({1});
    map::ViewedPipe = 1; // the pipe of node 1, alone
    ui::TCV_ModifyPipeForm dialog(nullptr, sink);
    dialog.whenShown = [](ui::TCV_ModifyPipeForm& f) {
        EXPECT_EQ(f.DividingPipesListBox->count(), 1);
        f.NewFlowRestrictionEdit->setText(QStringLiteral("0.5"));
        f.OKBitBtn->click();
    };
    dialog.showModal();
    ASSERT_EQ(sink.entries().size(), 1u);
    EXPECT_EQ(sink.entries()[0].text, editing::kDialogSumWarning);
}

// ---- The automatic-divisions dialog --------------------------------------------------------

TEST_F(FlowDividerDialog, AutomaticDivisionsFromThePreferencesChosen) {
    // Node 0: a weir and two gravity pipes (a 12-character type).
    buildGroup({1, 1, 1});
    // One weir and two gravity pipes leave node 0, and all three are marked as dividers.
    model::PipeLayout[0].PipeTypeLong.assign("weir");
    model::PipeLayout[1].PipeTypeLong.assign("gravity pipe");
    model::PipeLayout[2].PipeTypeLong.assign("gravity pipe");
    for (std::size_t p = 0; p < 3; ++p) model::PipeLayout[p].IsDivider = base::DelphiBool(true);
    model::NetworkLoaded = true;
    ui::TCV_SetRestrictionsForm dialog(sink);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("CV_SetRestrictionsForm"));
    dialog.whenShown = [](ui::TCV_SetRestrictionsForm& f) {
        ASSERT_EQ(f.ListBox1->count(), 3);
        EXPECT_EQ(f.ListBox1->item(1)->text(), QStringLiteral("gravity pipe"));
        EXPECT_EQ(f.ListBox1->currentRow(), 0);
        EXPECT_TRUE(f.RadioGroup1Item0->isChecked());
        // Sets the weir row to the second preference. Moving to the gravity-pipe row then shows
        // that row's own preference, the first one.
        f.RadioGroup1Item1->click(); // "weir" normally closed
        f.ListBox1->setCurrentRow(1);
        f.ListBox1Click();
        EXPECT_TRUE(f.RadioGroup1Item0->isChecked());
        f.AutoFindDivisionsBitBtn->click();
        f.BitBtn1->click();
    };
    dialog.showModal();
    // The weir gets share 0, and the two gravity pipes split the flow equally at 0.5 each.
    EXPECT_DOUBLE_EQ(model::PipeLayout[0].FlowQdivider, 0);
    EXPECT_DOUBLE_EQ(model::PipeLayout[1].FlowQdivider, 0.5);
    EXPECT_DOUBLE_EQ(model::PipeLayout[2].FlowQdivider, 0.5);
    EXPECT_TRUE(sink.entries().empty());

    // Opened again: every type at preference 0.
    std::vector<bool> equalSplit;
    // On reopening, every row shows the first preference and every stored PrefDivider is 0, so the
    // choices from the first opening are not kept.
    dialog.whenShown = [&](ui::TCV_SetRestrictionsForm& f) {
        for (int row = 0; row < f.ListBox1->count(); ++row) {
            f.ListBox1->setCurrentRow(row);
            f.ListBox1Click();
            equalSplit.push_back(f.RadioGroup1Item0->isChecked());
        }
        f.BitBtn1->click();
    };
    dialog.showModal();
    EXPECT_EQ(equalSplit, (std::vector<bool>{true, true, true}));
    for (const auto& t : dialog.AutoDivideTypes()) EXPECT_EQ(t.PrefDivider, 0);
}

} // namespace
