// The output selection dialog offscreen after "Run once": its pipe rows, the
// check-all toggle, a loaded pipe list, OK writing the chosen rows, a file
// that cannot be replaced, and the command after another project is opened.
#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/FileIO.h"
#include "reports/ResultsTable.h"
#include "reports/forms/WriteOutputTxtFileForm.h"
#include "ui/main/MainFormFixture.h"

using namespace corvane;

namespace {

// Each test gets the dialog as a child of the main form, reached through the form's output
// command. TearDown destroys the dialog first and clears the global OutputFlags, so no test sees
// flags left by another.
class WriteOutputDialog : public corvane::testing::MainFormWithBuilder {
protected:
    void SetUp() override {
        MainFormWithBuilder::SetUp();
        dialog = std::make_unique<ui::TCV_WriteOutputTxtFileForm>(form.get());
        form->setOutputDialog([this] { dialog->show(); });
        form->setFileChooser(&chooser);
    }
    void TearDown() override {
        dialog.reset();
        reports::OutputFlags.fill(false);
        MainFormWithBuilder::TearDown();
    }
    // Converts and runs the project, then clears the sink so messages from the run do not count in
    // later checks.
    void runProject() {
        convertedProject();
        form->RunBitBtn->click();
        sink.clear();
    }
    // Returns the texts of the ticked rows in list order. The load check compares it with {a, b}
    // in that order, matching rows 0 and 2.
    std::vector<std::string> tickedRows() const {
        std::vector<std::string> out;
        for (int r = 0; r < dialog->CheckListBox1->count(); ++r)
            if (dialog->CheckListBox1->item(r)->checkState() == Qt::Checked)
                out.push_back(dialog->CheckListBox1->item(r)->text().toStdString());
        return out;
    }
    // Splits the file on CRLF into rows and each row on tabs into cells; the last cell runs to the
    // line end. For example, "a\tb\r\nc" gives {{"a","b"},{"c"}}, and a blank line gives a row
    // with one empty cell. A final CRLF adds no extra row, because start then reaches the text's
    // size.
    static std::vector<std::vector<std::string>> cellsOf(const std::string& path) {
        std::vector<std::vector<std::string>> rows;
        const std::string text = base::readWholeFile(path);
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find("\r\n", start);
            if (end == std::string::npos) end = text.size();
            std::vector<std::string> cells;
            std::size_t c = start;
            for (;;) {
                const std::size_t tab = text.find('\t', c);
                if (tab == std::string::npos || tab > end) {
                    cells.push_back(text.substr(c, end - c));
                    break;
                }
                cells.push_back(text.substr(c, tab - c));
                c = tab + 1;
            }
            rows.push_back(cells);
            start = end + 2;
        }
        return rows;
    }

    std::unique_ptr<ui::TCV_WriteOutputTxtFileForm> dialog;
};

// Flips the case of each ASCII letter, so "P1a" becomes "p1A". The loaded names then differ from
// the list only in case.
std::string swapCase(std::string s) {
    for (char& c : s) c = std::isupper(static_cast<unsigned char>(c)) ? static_cast<char>(std::tolower(c))
                                                                      : static_cast<char>(std::toupper(c));
    return s;
}

// A freshly opened dialog has every pipe ticked, so "check all" toggles them all off. Loading a
// list ticks only the named pipes. Then OK, with outputs 5 and 4 chosen, writes those pipes and
// their end nodes with no message, restores the cursor and clears the output flags.
TEST_F(WriteOutputDialog, ChoosesLoadsAndWritesTheTickedPipesAndTheirNodes) {
    runProject();
    ASSERT_TRUE(form->Writeoutputtotextfile1->isEnabled());
    form->Writeoutputtotextfile1->trigger();
    ASSERT_TRUE(dialog->isVisible());
    const int rows = dialog->CheckListBox1->count();
    ASSERT_EQ(static_cast<std::uint32_t>(rows), model::ProjectSetupRecord.nPipes);
    ASSERT_GE(rows, 3);
    EXPECT_EQ(tickedRows().size(), static_cast<std::size_t>(rows));
    // The rows stand in the main pipe list's order: "Go to selected pipe" takes its row.
    form->PipeListBox->setCurrentRow(2);
    dialog->GoToSelectedBitBtn->click();
    EXPECT_EQ(dialog->CheckListBox1->currentRow(), 2);
    EXPECT_EQ(dialog->CheckListBox1->item(2)->text(), form->PipeListBox->item(2)->text());

    dialog->CheckAllBitBtn->click();
    EXPECT_TRUE(tickedRows().empty());

    const std::string a = dialog->CheckListBox1->item(0)->text().toStdString();
    const std::string b = dialog->CheckListBox1->item(2)->text().toStdString();
    // Name b appears twice, once with a trailing space. The load must ignore case, trailing blanks
    // and repeats and tick a and b once each.
    base::writeFileAtomic(dir.file("names.txt"), swapCase(a) + "\r\n" + swapCase(b) + " \r\n" + swapCase(b) + "\r\n");
    chooser.answers.push_back(dir.file("names.txt"));
    dialog->LoadPipesBitBtn->click();
    EXPECT_EQ(tickedRows(), (std::vector<std::string>{a, b}));

    dialog->unSelectAllPipeBitBtn->click();
    dialog->unSelectAllNodeBitBtn->click();
    dialog->checkBox(5)->setChecked(true);
    dialog->checkBox(4)->setChecked(true);
    chooser.answers.push_back(dir.file("out.prn"));
    dialog->OKBitBtn->click();
    for (const auto& e : sink.entries()) ADD_FAILURE() << e.text;
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(std::none_of(reports::OutputFlags.begin(), reports::OutputFlags.end(), [](bool f) { return f; }));

    // Row 0 is taken as a header. Pipe rows run until the first row whose first cell is empty. The
    // three rows from that blank one are skipped, and node rows run to the end of the file.
    const auto table = cellsOf(dir.file("out.prn"));
    std::set<std::string> written, nodes, expectedNodes;
    std::size_t k = 1;
    for (; k < table.size() && !table[k][0].empty(); ++k) written.insert(table[k][0]);
    EXPECT_EQ(written, (std::set<std::string>{a, b}));
    std::size_t nodeRows = 0;
    for (k += 3; k < table.size(); ++k, ++nodeRows) nodes.insert(table[k][0]);
    // The expected nodes are the up and down nodes of pipes a and b. The sets are compared after
    // foldCase. nodeRows counts the rows written, so a node written twice shows up even though the
    // set would hide it.
    for (std::size_t i = 0; i < model::ProjectSetupRecord.nPipes; ++i) {
        const std::string name = model::PipeLayout[i].PipeName.utf8();
        if (name != a && name != b) continue;
        expectedNodes.insert(model::PipeLayout[i].UpNodeName.utf8());
        expectedNodes.insert(model::PipeLayout[i].DwNodeName.utf8());
    }
    EXPECT_EQ(nodeRows, nodes.size()) << "a node written twice";
    std::set<std::string> folded, expectedFolded;
    for (const auto& n : nodes) folded.insert(model::SortedNameList::foldCase(n));
    for (const auto& n : expectedNodes) expectedFolded.insert(model::SortedNameList::foldCase(n));
    EXPECT_EQ(folded, expectedFolded);
}

// With the target file made read-only, OK must post one message naming the file and leave the old
// content. It must still restore the cursor and clear the flags.
TEST_F(WriteOutputDialog, AFileThatCannotBeReplacedKeepsItsContentAndTheUserIsTold) {
    runProject();
    base::writeFileAtomic(dir.file("kept.prn"), "old table");
    ASSERT_EQ(::chmod(dir.file("kept.prn").c_str(), 0444), 0);
    form->Writeoutputtotextfile1->trigger();
    dialog->checkBox(5)->setChecked(true);
    chooser.answers.push_back(dir.file("kept.prn"));
    dialog->OKBitBtn->click();
    ASSERT_EQ(sink.entries().size(), 1u);
    EXPECT_NE(sink.entries()[0].text.find("kept.prn"), std::string::npos) << sink.entries()[0].text;
    EXPECT_EQ(base::readWholeFile(dir.file("kept.prn")), "old table");
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(std::none_of(reports::OutputFlags.begin(), reports::OutputFlags.end(), [](bool f) { return f; }));
}

// Opening another project disables the command. OK on a dialog shown beforehand must still write
// nothing and post one message.
TEST_F(WriteOutputDialog, TheCommandIsDisabledOnceAnotherProjectIsOpened) {
    runProject();
    EXPECT_TRUE(form->Writeoutputtotextfile1->isEnabled());
    chooser.answers.push_back(dir.file("Other"));
    builder->ProjectCreateBitBtn->click();
    EXPECT_FALSE(form->Writeoutputtotextfile1->isEnabled());
    // Even with the dialog open from before, OK writes nothing.
    dialog->show();
    chooser.answers.push_back(dir.file("late.prn"));
    dialog->OKBitBtn->click();
    EXPECT_FALSE(base::fileExists(dir.file("late.prn")));
    EXPECT_EQ(sink.entries().size(), 1u);
}

TEST_F(WriteOutputDialog, AnAbortedRunLeavesNoResultsToWrite) {
    runProject();
    EXPECT_TRUE(form->Writeoutputtotextfile1->isEnabled());
    // The abort is queued with a zero timer, so it fires only once the event loop runs during the
    // second run's click. The RunAborted assertion shows it landed.
    QTimer::singleShot(0, form.get(), [this] { form->AbortBitBtn->click(); });
    form->RunBitBtn->click();
    ASSERT_TRUE(model::RunAborted);
    EXPECT_FALSE(form->Writeoutputtotextfile1->isEnabled());
}

} // namespace
