// After "Run once" the main window lists the run's warnings in one window the
// user can select and copy from, the same lines, in the same order, as
// "cvtool run" prints for the same project; after a run without warnings no
// such window is shown, and no list of an earlier run stands while the next
// run computes or after another project is opened. The project: a three-way and a two-way division with
// a restriction file whose shares make or lose water at both dividing nodes
// (or, for the run without warnings, shares that add up to one).
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "MainFormFixture.h"
#include "base/FileIO.h"
#include "project/forms/BuildInputForm.h"
#include "support/RunCvtool.h"
#include "ui/main/MainForm.h"
#include "ui/main/RunWarningsWindow.h"

using namespace corvane;

namespace {

class RunWarnings : public corvane::testing::MainFormWithBuilder {
protected:
    // The division fixture with three steps of flow and the restriction file
    // `shares`, converted by cvtool into the project `name`.
    std::string cvtoolProject(const std::string& name, const std::string& shares) {
        const std::string folder = dir.file(name);
        std::filesystem::create_directory(folder);
        for (const auto& [from, to] : {std::pair{"restrictions/split.txt", "links.txt"},
                                       std::pair{"restrictions/flow3.txt", "flow3.txt"}})
            base::writeFileAtomic(folder + "/" + to, base::readWholeFile(std::string(CORVANE_FIXTURES) + "/" + from));
        base::writeFileAtomic(folder + "/shares.txt", "Pipe\tOperation\tUnit\tValue\t0\t1\t2\r\n" + shares);
        const std::string project = folder + "/" + name + ".cvp";
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"new", project},
              {"convert", "network", project, folder + "/links.txt"},
              {"convert", "flow", project, folder + "/flow3.txt", "--variation"},
              {"convert", "restrictions", project, folder + "/shares.txt"}}) {
            const corvane::testing::ToolRun r = corvane::testing::runCvtool(args);
            EXPECT_EQ(r.code, 0) << args[0] << " " << args[1] << ": " << r.err;
        }
        return project;
    }

    // The warning lines "cvtool run" prints for `project`, without their "warning: ".
    static std::vector<std::string> cvtoolWarnings(const std::string& project) {
        const corvane::testing::ToolRun r = corvane::testing::runCvtool({"run", project});
        EXPECT_EQ(r.code, 0) << r.err;
        std::vector<std::string> warnings;
        std::istringstream lines(r.err);
        const std::string mark = "warning: ";
        for (std::string line; std::getline(lines, line);)
            if (line.rfind(mark, 0) == 0) warnings.push_back(line.substr(mark.size()));
        return warnings;
    }

    void openInWindow(const std::string& project) {
        chooser.answers.push_back(project);
        builder->ProjectLoadBitBtn->click();
        for (const auto& e : sink.entries()) ADD_FAILURE() << e.text;
        sink.clear();
    }

    ui::RunWarningsWindow* shown() const { return form->runWarningsWindow(); }
};

// Twice the node's water into P2 besides the thirds of P3 and P4 at N2, a
// quarter into P5 beside the half of P6 at N3.
const char* const kLosingShares = "P2\tDivide\t-\t2\t2\t2\t2\r\nP5\tDivide\t-\t0.25\t0.25\t0.25\t0.25\r\n";
// Shares that add up to 1 at N2 in every step.
const char* const kBalancedShares =
    "P2\tDivide\t-\t0.5\t0.5\t0.5\t0.5\r\nP3\tDivide\t-\t0.3\t0.3\t0.3\t0.3\r\nP4\tDivide\t-\t0.2\t0.2\t0.2\t0.2\r\n";

TEST_F(RunWarnings, RunOnceListsTheWarningsCvtoolPrintsInOneWindow) {
    const std::string project = cvtoolProject("Losing", kLosingShares);
    const std::vector<std::string> expected = cvtoolWarnings(project);
    ASSERT_GE(expected.size(), 2u) << "the fixture's run warns of both dividing nodes";
    openInWindow(project);

    form->RunBitBtn->click();
    // None of them in a message box of its own.
    for (const auto& e : sink.entries()) ADD_FAILURE() << "message box: " << e.text;
    ASSERT_TRUE(shown()->isVisible()) << "the warnings were not shown";
    EXPECT_FALSE(shown()->isModal());
    EXPECT_EQ(shown()->WarningsText->toPlainText().toStdString(), ui::RunWarningsWindow::listText(expected));
    EXPECT_EQ(shown()->CountLabel->text(), QStringLiteral("The run gave %1 warnings:").arg(expected.size()));
    // Selectable and copied whole.
    EXPECT_TRUE(shown()->WarningsText->isReadOnly());
    EXPECT_TRUE(shown()->WarningsText->textInteractionFlags() & Qt::TextSelectableByMouse);
    shown()->CopyBitBtn->click();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), ui::RunWarningsWindow::listText(expected));

    // The next run lists its own warnings once, not those of the run before again.
    shown()->CloseBitBtn->click();
    EXPECT_FALSE(shown()->isVisible());
    form->RunBitBtn->click();
    ASSERT_TRUE(shown()->isVisible());
    EXPECT_EQ(shown()->WarningsText->toPlainText().toStdString(), ui::RunWarningsWindow::listText(expected));
}

TEST_F(RunWarnings, ARunWithoutWarningsShowsNoList) {
    const std::string balanced = cvtoolProject("Balanced", kBalancedShares);
    EXPECT_TRUE(cvtoolWarnings(balanced).empty());
    const std::string losing = cvtoolProject("Losing", kLosingShares);
    ASSERT_FALSE(cvtoolWarnings(losing).empty());

    openInWindow(balanced);
    form->RunBitBtn->click();
    for (const auto& e : sink.entries()) ADD_FAILURE() << e.text;
    EXPECT_FALSE(shown()->isVisible());

    // A list left open from a run with warnings goes with the next run that has none.
    openInWindow(losing);
    form->RunBitBtn->click();
    ASSERT_TRUE(shown()->isVisible());
    openInWindow(balanced);
    form->RunBitBtn->click();
    EXPECT_FALSE(shown()->isVisible());
    EXPECT_TRUE(shown()->WarningsText->toPlainText().isEmpty());
}

// The list is that of the last run of the project shown: it goes when the
// next run starts (before that run's own list, if any, comes at its end) and
// when another project is opened.
TEST_F(RunWarnings, AnEarlierRunsListGoesWhenARunStartsAndWhenAProjectIsOpened) {
    const std::string losing = cvtoolProject("Losing", kLosingShares);
    const std::string balanced = cvtoolProject("Balanced", kBalancedShares);
    openInWindow(losing);
    form->RunBitBtn->click();
    ASSERT_TRUE(shown()->isVisible());

    // Looked at while the next run computes (it lets the window's events through).
    bool lookedDuringTheRun = false;
    bool listStood = false;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (!form->running()) return;
        lookedDuringTheRun = true;
        listStood = shown()->isVisible() || !shown()->WarningsText->toPlainText().isEmpty();
        look.stop();
    });
    look.start(0);
    form->RunBitBtn->click();
    look.stop();
    ASSERT_TRUE(lookedDuringTheRun) << "the run let no events through";
    EXPECT_FALSE(listStood) << "the list of the run before stood while the next run computed";
    EXPECT_TRUE(shown()->isVisible()) << "the run's own list";

    // Another project opened: the list of a run of the one before goes.
    openInWindow(balanced);
    EXPECT_FALSE(shown()->isVisible());
    EXPECT_TRUE(shown()->WarningsText->toPlainText().isEmpty());
    EXPECT_TRUE(shown()->CountLabel->text().isEmpty());
}

} // namespace
