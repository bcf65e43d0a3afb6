// The upstream tools' windows offscreen: each shows the marked network and
// clears it on close, and its action command writes the file the scripted
// dialog names; an existing file is kept when the question is answered No.
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

#include "base/FileIO.h"
#include "editing/Extraction.h"
#include "editing/forms/UpstreamToolForms.h"
#include "model/Globals.h"
#include "ui/main/MainFormFixture.h"
#include "ui/platform/ChartSeries.h"

namespace corvane::ui {
namespace {

// Attaches the chooser to the main form and converts the project with the diurnal24 flow. The
// request log is then cleared so each test counts only its own dialogs.
class UpstreamToolForms : public corvane::testing::MainFormWithBuilder {
protected:
    void SetUp() override {
        MainFormWithBuilder::SetUp();
        form->setFileChooser(&chooser);
        convertedProject("flow/diurnal24.txt");
        chooser.requests.clear();
        // The pipe list is filled from PipeLayout only when empty, so no name appears twice.
        // selectPipe asserts exactly one match.
        if (form->PipeListBox->count() == 0)
            for (const auto& p : model::PipeLayout) form->PipeListBox->addItem(QString::fromLatin1(p.PipeName.utf8().c_str()));
        // A current row of -1 leaves no pipe selected, which the first click of the extraction
        // test relies on.
        form->PipeListBox->setCurrentRow(-1);
    }
    void selectPipe(const QString& name) {
        const auto items = form->PipeListBox->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1);
        form->PipeListBox->setCurrentItem(items.front());
    }
};

TEST_F(UpstreamToolForms, ExtractionShowsClearsAndWritesTheChosenFiles) {
    TCV_ExtractForm window(form.get());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Extract part of network, modify flow and matter"));
    // With no row selected the click leaves the edit empty.
    window.SelectPipeExtractBitBtn->click(); // no row selected: nothing happens
    EXPECT_TRUE(window.SeperateEdit->text().isEmpty());
    selectPipe(QStringLiteral("P5"));
    window.SelectPipeExtractBitBtn->click();
    EXPECT_EQ(window.SeperateEdit->text(), QStringLiteral("P5"));
    window.show();
    window.ShowNetToBeModifiedBitBtn->click();
    // Showing marks five pipes. Any message raised while showing fails the test, and closing the
    // window removes the marks.
    EXPECT_EQ(form->MarkPipesSeries->count(), 5);
    for (const auto& e : sink.entries()) ADD_FAILURE() << "no message while showing: " << e.text;
    window.close();
    EXPECT_EQ(form->MarkPipesSeries->count(), 0);

    // Upstream network and flow chosen; the outside files cancelled.
    const std::string upNet = dir.file("up_net.txt");
    // Two paths, then two empty answers that act as cancelled dialogs. All four requests still
    // happen in order, and the first proposes a default name in the project folder.
    chooser.answers = {upNet, dir.file("up_flow"), std::string(), std::string()};
    window.SeparateBitBtn->click();
    ASSERT_EQ(chooser.requests.size(), 4u);
    EXPECT_EQ(chooser.requests[0].title, "Extract an upstream network file");
    EXPECT_EQ(chooser.requests[0].fileName, dir.file("UpStreamPartOfNetwork.txt"));
    EXPECT_EQ(chooser.requests[3].title, "Extract an outside flow file");
    const std::string text = base::readWholeFile(upNet);
    // The tab after the name keeps a longer name that begins with P5 or P6 from matching.
    EXPECT_NE(text.find("P5\t"), std::string::npos);
    EXPECT_EQ(text.find("P6\t"), std::string::npos);
    // The flow answer had no extension, so .txt is added.
    EXPECT_TRUE(base::fileExists(dir.file("up_flow.txt")));
}

TEST_F(UpstreamToolForms, FlowWindowWritesAndNoKeepsTheFile) {
    TCV_ModFlowForm window(form.get());
    // The fraction defaults to 1.
    EXPECT_EQ(window.FractionEdit->text(), QStringLiteral("1"));
    window.ModifyFlowEdit->setText(QStringLiteral("P5"));
    window.FractionEdit->setText(QStringLiteral("x"));
    // A factor that is not a number is reported and no file dialog opens.
    window.ChangeFlowYesFileBitBtn->click();
    EXPECT_EQ(sink.entries().back().text, editing::invalidFactorMessage("x"));
    EXPECT_TRUE(chooser.requests.empty());

    window.FractionEdit->setText(QStringLiteral("2"));
    const std::string out = dir.file("modified.txt");
    chooser.answers = {out};
    window.ChangeFlowYesFileBitBtn->click();
    ASSERT_EQ(chooser.requests.size(), 1u);
    EXPECT_EQ(chooser.requests[0].title, "Create a modified flow file");
    // The proposed name is built from the flow file's name, "_New upstream of_" and the pipe.
    EXPECT_EQ(chooser.requests[0].fileName, dir.file("diurnal24_New upstream of_P5.txt"));
    const std::string written = base::readWholeFile(out);
    // rfind with position 0 only matches at the start, so this checks the file's first two lines.
    EXPECT_EQ(written.rfind("Node Identifier\tMean flow\r\nUnits:\tm3/h\r\n", 0), 0u) << written;

    base::writeFileAtomic(out, "kept");
    chooser.answers = {out};
    // Scripted answers are consumed in order: Ok for the count message, then No for the overwrite
    // question. The question must be the second-last entry and the not-written message the last,
    // and the file keeps its old text.
    sink.script(base::kMbOk); // the count
    sink.script(base::kMbNo); // the overwrite question
    window.ChangeFlowYesFileBitBtn->click();
    ASSERT_GE(sink.entries().size(), 2u);
    EXPECT_EQ(sink.entries()[sink.entries().size() - 2].text, editing::kFileExistsQuestion);
    EXPECT_EQ(sink.entries().back().text, editing::notWrittenMessage(out));
    EXPECT_EQ(base::readWholeFile(out), "kept");
}

TEST_F(UpstreamToolForms, QualityWindowFillsOnceAndWritesTickedRows) {
    // The global first-show flag is reset so this window fills its lists; the first show then
    // clears the flag.
    ModQualityFirstShow = true;
    TCV_ModQualityForm window(form.get());
    window.show();
    ASSERT_EQ(window.MatterWCheckListBox->count(), 16);
    ASSERT_EQ(window.MatterGCheckListBox->count(), 6);
    EXPECT_EQ(window.MatterWCheckListBox->item(11)->text(), QStringLiteral("Phospate [mol/L]"));
    EXPECT_FALSE(ModQualityFirstShow);
    window.MatterWStringGrid->item(11, 0)->setText(QStringLiteral("0.00015"));
    window.MatterWCheckListBox->item(11)->setCheckState(Qt::Checked);
    // After closing and reopening the window, typed grid values remain but every tick is removed.
    window.close();
    window.show();
    EXPECT_EQ(window.MatterWStringGrid->item(11, 0)->text(), QStringLiteral("0.00015")) << "typed values stay";
    EXPECT_EQ(window.MatterWCheckListBox->item(11)->checkState(), Qt::Unchecked) << "ticks are cleared";

    window.MatterWCheckListBox->item(11)->setCheckState(Qt::Checked);
    window.MatterGCheckListBox->item(2)->setCheckState(Qt::Checked);
    // A value that is not a number in a ticked gas row stops the write with a message.
    window.MatterGStringGrid->item(2, 0)->setText(QStringLiteral("abc"));
    window.ModifyMatterEdit->setText(QStringLiteral("P5"));
    window.ModifyMatterBitBtn->click();
    EXPECT_EQ(sink.entries().back().text, editing::invalidQualityValueMessage(18));

    window.MatterGStringGrid->item(2, 0)->setText(QStringLiteral("0.5"));
    const std::string out = dir.file("matter_new.txt");
    chooser.answers = {out};
    window.ModifyMatterBitBtn->click();
    ASSERT_FALSE(chooser.requests.empty());
    EXPECT_EQ(chooser.requests.back().title, "Create a new matter file");
    const std::string written = base::readWholeFile(out);
    // Water values are written with nine decimals and gas values with six. N9 gets no pH2Sg line.
    EXPECT_NE(written.find("N1\tHnPO4tot\tmol/L\t0.000150000"), std::string::npos) << written;
    EXPECT_NE(written.find("N1\tpH2Sg\tppm\t0.500000"), std::string::npos);
    EXPECT_EQ(written.find("N9\tpH2Sg"), std::string::npos);
}

} // namespace
} // namespace corvane::ui
