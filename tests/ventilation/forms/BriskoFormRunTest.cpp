// The ventilation window's run and load commands offscreen on the converted
// fixture project, with the stand-in for Brisko as "brisko.exe": "Run selected
// nets" starts it, the timer notices the outputs, "Get Brisko output" loads
// them and "Write an air flow file" writes the loaded flows.
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <chrono>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "base/FileIO.h"
#include "model/Globals.h"
#include "ui/main/MainFormFixture.h"
#include "ventilation/BriskoLauncher.h"
#include "ventilation/forms/BriskoForm.h"

using namespace corvane;

namespace {

// Opens the main form with a project and attaches the ventilation window, which writes its
// messages to sink and uses a real process launcher. The save chooser records the name it is
// offered and always answers dir/air.
class BriskoWindowRun : public corvane::testing::MainFormWithBuilder {
protected:
    void SetUp() override {
        MainFormWithBuilder::SetUp();
        window = std::make_unique<ui::TCV_BriskoForm>(form.get(), &sink);
        window->setHomeFolder(dir.file("home"));
        window->setLauncher(ventilation::makeProcessLauncher());
        window->setSaveChooser([this](const std::string&, const std::string&, const std::string& proposed,
                                      const std::string&) -> std::optional<std::string> {
            proposedName = proposed;
            return dir.file("air");
        });
        // The main form's Brisko button is wired to show this window, which the test then clicks.
        form->setBriskoWindow([this] { window->show(); });
        convertedProject();
    }
    void TearDown() override {
        // The window is closed and destroyed before the main form it was created with is torn
        // down.
        if (window->isVisible()) window->close();
        window.reset();
        MainFormWithBuilder::TearDown();
    }
    std::unique_ptr<ui::TCV_BriskoForm> window;
    std::string proposedName;
};

TEST_F(BriskoWindowRun, RunPollLoadAndWriteTheAirFlowFile) {
    form->RunBitBtn->click();
    form->BriskoBitBtn->click();
    ASSERT_TRUE(window->isVisible());
    // Local mode; no "brisko.exe" yet: one message, nothing started.
    if (window->UseBashCheckBox->isChecked()) window->UseBashCheckBox->click();
    window->AirFlowNetsBitBtn->click();
    ASSERT_GE(window->AirFlowNetsListBox->count(), 2);
    window->AirFlowNetsListBox->item(0)->setSelected(true);
    window->AirFlowNetsListBox->item(1)->setSelected(true);
    // The pending count is taken first, so the checks hold whatever runs were already pending.
    const std::size_t pendingBefore = ventilation::BriskoPending.BriskoPendingCount();
    sink.clear();
    window->BKrunBitBtn->click();
    std::size_t missing = 0;
    for (const auto& e : sink.entries()) missing += e.text == ventilation::kNoLocalProgramMessage ? 1 : 0;
    EXPECT_EQ(missing, 1u);
    EXPECT_EQ(ventilation::BriskoPending.BriskoPendingCount(), pendingBefore);

    // Copying the CORVANE_BRISKO_STANDIN program in as brisko.exe and making it executable lets
    // the two selected nets start real processes, each adding one pending run.
    const std::string exe = model::ProjectSetupRecord.BKLocalDir.utf8() + "/brisko.exe";
    std::filesystem::copy_file(CORVANE_BRISKO_STANDIN, exe, std::filesystem::copy_options::overwrite_existing);
    ::chmod(exe.c_str(), 0755);
    window->AirFlowNetsListBox->item(0)->setSelected(true);
    window->AirFlowNetsListBox->item(1)->setSelected(true);
    window->BKrunBitBtn->click();
    EXPECT_EQ(ventilation::BriskoPending.BriskoPendingCount(), pendingBefore + 2);
    EXPECT_TRUE(window->Memo1->toPlainText().contains(QStringLiteral(" was sent to Brisko at ")));
    EXPECT_TRUE(window->Timer1->isActive());
    // Timer1Timer is called by hand every 0.5 s, up to 20 times, and the loop ends as soon as the
    // timer has stopped.
    for (int tick = 0; tick < 20 && window->Timer1->isActive(); ++tick) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        window->Timer1Timer();
    }
    EXPECT_FALSE(window->Timer1->isActive());
    EXPECT_EQ(window->Memo1->toPlainText().count(QStringLiteral(" was received from Brisko at ")), 2);
    ASSERT_EQ(window->BKoutListBox->count(), 2);

    for (int i = 0; i < window->BKoutListBox->count(); ++i) window->BKoutListBox->item(i)->setSelected(true);
    window->GetBKoutputBitBtn->click();
    EXPECT_EQ(window->Memo2->toPlainText().count(QStringLiteral(" loaded - Max error: ")), 2);
    std::size_t loaded = 0;
    // Counts the pipes whose air flow is flagged as loaded from the outputs.
    for (std::size_t p = 0; p < model::ProjectSetupRecord.nPipes; ++p) loaded += model::PipeLoadedPar[p][0].BKQgLoaded ? 1 : 0;
    EXPECT_GE(loaded, 2u);
    EXPECT_EQ(model::ProjectSetupRecord.HydraulicsStamp, 0.0);

    window->WriteCVairFlowFileBitBtn->click();
    // The offered name comes from the project, and the chooser's answer "air" yields air.txt, so
    // the extension is added to the answer.
    EXPECT_EQ(proposedName, "Town Air Flow.txt");
    ASSERT_TRUE(base::fileExists(dir.file("air.txt")));
    EXPECT_TRUE(window->Memo2->toPlainText().contains(QStringLiteral("air.txt was written at ")));
}

} // namespace
