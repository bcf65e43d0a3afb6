// The ventilation window offscreen on the converted fixture project: it opens
// only after a run, "Show nets" fills the net list and the net layer as
// "cvtool vent nets" computes them, an arrow double-click selects its net,
// break-node mode toggles a node, closing keeps the saved general parameters
// and writes the bash mode, and Brisko is started and its output loaded. The
// window's file dialogs list the files of their kind in the folder they
// open in, as every file dialog of the program does.
#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QListView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <cstring>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "base/FileIO.h"
#include "base/Numbers.h"
#include "map/PickState.h"
#include "model/Globals.h"
#include "support/RunCvtool.h"
#include "ui/main/MainFormFixture.h"
#include "ui/platform/ChartSeries.h"
#include "ventilation/AirFlowNets.h"
#include "ventilation/BriskoLauncher.h"
#include "ventilation/forms/BriskoForm.h"

using namespace corvane;

namespace {

class BriskoWindow : public corvane::testing::MainFormWithBuilder {
protected:
    void SetUp() override {
        MainFormWithBuilder::SetUp();
        window = std::make_unique<ui::TCV_BriskoForm>(form.get(), &sink);
        window->setHomeFolder(dir.file("home"));
        window->setFolderChooser([this](const std::string&, const std::string&) { return folderAnswer; });
        form->setBriskoWindow([this] { window->show(); });
        convertedProject();
    }
    void TearDown() override {
        if (window->isVisible()) window->close();
        window.reset();
        MainFormWithBuilder::TearDown();
    }
    std::unique_ptr<ui::TCV_BriskoForm> window;
    std::optional<std::string> folderAnswer;
};

TEST_F(BriskoWindow, OpensOnlyAfterARun) {
    form->BriskoBitBtn->click();
    EXPECT_FALSE(window->isVisible());
    ASSERT_FALSE(sink.entries().empty());
    EXPECT_EQ(sink.entries().back().text, "Run the project before exporting to Brisko");
    form->RunBitBtn->click();
    form->BriskoBitBtn->click();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Brisko integration"));
    EXPECT_EQ(window->BKrootDirectoryLabel->text().toStdString(), dir.file("home") + "/zol_model");
}

TEST_F(BriskoWindow, ShowNetsSelectByArrowAndToggleABreak) {
    const std::string project = model::ProjectSetupRecord.ParFileName.utf8();
    form->RunBitBtn->click();
    form->BriskoBitBtn->click();
    ASSERT_TRUE(window->isVisible());
    window->AirFlowNetsBitBtn->click();
    // The list and the layer as the command line computes them.
    const ventilation::AirFlowNets nets = ventilation::buildAirFlowNets(ventilation::airFlowNetInputFromModel());
    ASSERT_GT(nets.nets.size(), 0u);
    ASSERT_EQ(window->AirFlowNetsListBox->count(), static_cast<int>(nets.nets.size()));
    EXPECT_EQ(window->AirFlowNetsListBox->item(0)->text().toStdString(),
              ventilation::airFlowNetText(nets.nets[0], nets.netSize[0], base::decimalSeparator()));
    EXPECT_EQ(form->NetSeries->count(), static_cast<int>(ventilation::netArrows(nets.netOfPipe, {}).size()));
    EXPECT_TRUE(map::BriskoNetsShown);

    // Double-click an arrow of the last net: its net is selected.
    const int lastNet = static_cast<int>(nets.nets.size()) - 1;
    int arrow = -1;
    for (int i = 0; i < form->NetSeries->count() && arrow < 0; ++i)
        if (form->NetSeries->label(i).startsWith(QString::number(lastNet) + QLatin1Char(';'))) arrow = i;
    ASSERT_GE(arrow, 0);
    form->NetSeriesDblClick(arrow);
    EXPECT_TRUE(window->AirFlowNetsListBox->item(lastNet)->isSelected());
    EXPECT_GT(form->BriskoNodesSeries->count(), 0);
    EXPECT_TRUE(window->TotVentALabel->text().startsWith(QStringLiteral("Total vent area (upstream pipe nodes): ")));
    EXPECT_NE(window->BKinputFileLabel->text().toStdString().find("_BKinput_Net"), std::string::npos);

    // Break-node mode: the double-clicked node becomes a break node.
    window->AddBreakNodeBitBtn->click();
    EXPECT_TRUE(map::BreakNodeMode);
    EXPECT_TRUE(window->AddBreakNodeBitBtn->font().bold());
    const std::int32_t node = form->BriskoNodeTags.at(0);
    // The toggle keeps VentTypeOld (the type as it stood when the window last closed).
    const std::uint8_t oldType = model::NodeFixed[static_cast<std::size_t>(node)].VentTypeOld;
    form->BriskoNodesSeriesDblClick(0);
    const auto& n = model::NodeFixed[static_cast<std::size_t>(node)];
    EXPECT_TRUE(n.BreakNode);
    EXPECT_EQ(n.VentType, 10);
    EXPECT_EQ(n.VentTypeOld, oldType);
    EXPECT_FALSE(map::BreakNodeMode);
    ASSERT_EQ(window->BreakNodeListBox->count(), 1);
    EXPECT_EQ(window->BreakNodeListBox->item(0)->text().toStdString(), n.Name.utf8());

    // "Un-mark" forgets the nets; the break stays.
    window->ClearAirFlowNetsBitBtn->click();
    EXPECT_TRUE(map::BriskoNetOfPipe.empty());
    EXPECT_EQ(window->AirFlowNetsListBox->count(), 0);
    EXPECT_TRUE(n.BreakNode);
}

TEST_F(BriskoWindow, KeepsSavedGeneralParametersAndWritesTheBashModeAtClose) {
    model::ProjectSetupRecord.BKTimePeriod = 42.0;
    form->RunBitBtn->click();
    form->BriskoBitBtn->click();
    EXPECT_EQ(window->ParametersStringGrid->item(1, 1)->text(), QStringLiteral("42"));
    const std::string par = model::ProjectSetupRecord.ParFileName.utf8();
    const std::string before = base::readWholeFile(par);
    window->UseBashCheckBox->setChecked(!window->UseBashCheckBox->isChecked());
    EXPECT_EQ(base::readWholeFile(par), before);
    window->close();
    const std::string after = base::readWholeFile(par);
    EXPECT_EQ(after[118697], window->UseBashCheckBox->isChecked() ? 1 : 0);
    EXPECT_FALSE(map::BriskoNodeLayerLive);
}

TEST_F(BriskoWindow, RefusesAFolderWithABlank) {
    form->RunBitBtn->click();
    form->BriskoBitBtn->click();
    const QString shown = window->BKoutputDirectoryLabel->text();
    folderAnswer = dir.file("My Brisko");
    sink.clear();
    window->BKoutputDirectoryBitBtn->click();
    EXPECT_EQ(window->BKoutputDirectoryLabel->text(), shown);
    ASSERT_EQ(sink.entries().size(), 1u);
    EXPECT_NE(sink.entries()[0].text.find("output directory"), std::string::npos);
}

} // namespace

namespace {

TEST_F(BriskoWindow, VentsExportAndNodePicks) {
    form->RunBitBtn->click();
    form->BriskoBitBtn->click();
    ASSERT_TRUE(window->isVisible());
    // Showing the window gave every node a vent.
    for (std::size_t k = 0; k < model::ProjectSetupRecord.nNodes; ++k) EXPECT_GE(model::NodeFixed[k].Avent, 0.0) << k;
    EXPECT_EQ(window->VentilationDefaultStringGrid->item(7, 1)->text().toStdString(),
              base::formatF(model::ParSetRecord.VentCd, 15, 3, base::decimalSeparator()));

    // "Save node data" before a pick is refused and changes no node.
    const auto before = model::NodeFixed[0];
    map::PickedNode = -1;
    sink.clear();
    window->SaveNodeDataBitBtn->click();
    ASSERT_FALSE(sink.entries().empty());
    EXPECT_EQ(model::NodeFixed[0].VentType, before.VentType);

    // Export one net twice: the second time the file exists and No keeps it.
    window->AirFlowNetsBitBtn->click();
    window->AirFlowNetsListBox->item(0)->setSelected(true);
    window->ExportNetBitBtn->click();
    const std::string file = model::ProjectSetupRecord.BKInputDir.utf8() + "/" + model::ProjectSetupRecord.BKInputFileName.utf8();
    ASSERT_TRUE(base::fileExists(file));
    EXPECT_TRUE(window->Memo1->toPlainText().contains(QStringLiteral(" was exported at ")));
    base::writeFileAtomic(file, "old");
    sink.script(base::kMbNo);
    window->ExportNetBitBtn->click();
    EXPECT_EQ(base::readWholeFile(file), "old");
    sink.script(base::kMbYes);
    window->ExportNetBitBtn->click();
    EXPECT_EQ(base::readWholeFile(file).rfind("asset_id\t", 0), 0u);
    EXPECT_TRUE(window->isEnabled());
}

// "Run selected nets" with the stand-in for Brisko as "brisko.exe": the timer
// notices the outputs, "Get Brisko output" loads them and "Write an air flow
// file" writes the loaded flows.
TEST_F(BriskoWindow, RunPollLoadAndWriteTheAirFlowFile) {
    window->setLauncher(ventilation::makeProcessLauncher());
    std::string proposedName;
    window->setSaveChooser([&](const std::string&, const std::string&, const std::string& proposed,
                               const std::string&) -> std::optional<std::string> {
        proposedName = proposed;
        return dir.file("air");
    });
    form->RunBitBtn->click();
    form->BriskoBitBtn->click();
    ASSERT_TRUE(window->isVisible());
    // Local mode; no "brisko.exe" yet: one message, nothing started.
    if (window->UseBashCheckBox->isChecked()) window->UseBashCheckBox->click();
    window->AirFlowNetsBitBtn->click();
    ASSERT_GE(window->AirFlowNetsListBox->count(), 2);
    window->AirFlowNetsListBox->item(0)->setSelected(true);
    window->AirFlowNetsListBox->item(1)->setSelected(true);
    const std::size_t pendingBefore = ventilation::BriskoPending.BriskoPendingCount();
    sink.clear();
    window->BKrunBitBtn->click();
    std::size_t missing = 0;
    for (const auto& e : sink.entries()) missing += e.text == ventilation::kNoLocalProgramMessage ? 1 : 0;
    EXPECT_EQ(missing, 1u);
    EXPECT_EQ(ventilation::BriskoPending.BriskoPendingCount(), pendingBefore);

    const std::string exe = model::ProjectSetupRecord.BKLocalDir.utf8() + "/brisko.exe";
    std::filesystem::copy_file(CORVANE_BRISKO_STANDIN, exe, std::filesystem::copy_options::overwrite_existing);
    ::chmod(exe.c_str(), 0755);
    window->AirFlowNetsListBox->item(0)->setSelected(true);
    window->AirFlowNetsListBox->item(1)->setSelected(true);
    window->BKrunBitBtn->click();
    EXPECT_EQ(ventilation::BriskoPending.BriskoPendingCount(), pendingBefore + 2);
    EXPECT_TRUE(window->Memo1->toPlainText().contains(QStringLiteral(" was sent to Brisko at ")));
    EXPECT_TRUE(window->Timer1->isActive());
    // The window's own timer ticks in the event loop until both outputs have
    // arrived and it stops itself (a couple of ticks; the bound is for a
    // machine under any load).
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->Timer1->isActive(); }, 300000));
    EXPECT_EQ(window->Memo1->toPlainText().count(QStringLiteral(" was received from Brisko at ")), 2);
    ASSERT_EQ(window->BKoutListBox->count(), 2);

    for (int i = 0; i < window->BKoutListBox->count(); ++i) window->BKoutListBox->item(i)->setSelected(true);
    window->GetBKoutputBitBtn->click();
    EXPECT_EQ(window->Memo2->toPlainText().count(QStringLiteral(" loaded - Max error: ")), 2);
    std::size_t loaded = 0;
    for (std::size_t p = 0; p < model::ProjectSetupRecord.nPipes; ++p) loaded += model::PipeLoadedPar[p][0].BKQgLoaded ? 1 : 0;
    EXPECT_GE(loaded, 2u);
    EXPECT_EQ(model::ProjectSetupRecord.HydraulicsStamp, 0.0);

    window->WriteCVairFlowFileBitBtn->click();
    EXPECT_EQ(proposedName, "Town Air Flow.txt");
    ASSERT_TRUE(base::fileExists(dir.file("air.txt")));
    EXPECT_TRUE(window->Memo2->toPlainText().contains(QStringLiteral("air.txt was written at ")));
}

// One file dialog of the window: the button that opens it, the folder it
// opens in, and the kind of file it lists there.
struct BriskoDialog {
    const char* button;
    std::string (*folder)(const corvane::testing::TempDir& dir);
    const char* kind;  // a file of the dialog's kind, which it lists
    const char* other; // a file of another kind, which it does not
};

std::string briskoDialogProjectFolder(const corvane::testing::TempDir& dir) { return dir.path(); }
std::string briskoDialogInputFolder(const corvane::testing::TempDir&) {
    return model::ProjectSetupRecord.BKInputDir.utf8();
}
std::string briskoDialogOutputFolder(const corvane::testing::TempDir&) {
    return model::ProjectSetupRecord.BKOutputDir.utf8();
}

const BriskoDialog kBriskoDialogs[] = {
    {"WriteCVairFlowFileBitBtn", briskoDialogProjectFolder, "other.txt", "other.prn"},
    {"SaveNodeFileBitBtn", briskoDialogProjectFolder, "other.prn", "other.txt"},
    {"OpenNodeFileBitBtn", briskoDialogProjectFolder, "other.prn", "other.txt"},
    {"ChangeBKinputFNButton", briskoDialogInputFolder, "other.txt", "other.prn"},
    {"ChangeBKoutputFNButton", briskoDialogOutputFolder, "other.txt", "other.prn"},
};

class BriskoDialogs : public BriskoWindow, public ::testing::WithParamInterface<BriskoDialog> {};

// The names a file dialog lists in the folder it shows.
QStringList listedNames(QFileDialog* dialog) {
    QStringList names;
    auto* view = dialog->findChild<QListView*>(QStringLiteral("listView"));
    if (!view || !view->model()) return names;
    const QModelIndex root = view->rootIndex();
    for (int row = 0; row < view->model()->rowCount(root); ++row)
        names << view->model()->index(row, 0, root).data().toString();
    return names;
}

TEST_P(BriskoDialogs, ListTheFilesOfTheirKindInTheirFolder) {
    const BriskoDialog& d = GetParam();
    form->RunBitBtn->click();
    form->BriskoBitBtn->click();
    ASSERT_TRUE(window->isVisible());
    const std::string folder = d.folder(dir);
    std::filesystem::create_directories(folder);
    for (const char* name : {d.kind, d.other}) base::writeFileAtomic(folder + "/" + name, "a file of the folder\n");
    auto* button = window->findChild<QPushButton*>(QString::fromLatin1(d.button));
    ASSERT_NE(button, nullptr);
    sink.clear();
    bool shown = false, listed = false;
    QString shownFolder;
    QStringList names;
    // The dialog is looked at from within its own event loop, and closed.
    QTimer::singleShot(0, window.get(), [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        shown = true;
        shownFolder = dialog->directory().absolutePath();
        // The folder is read in the background: the file is awaited.
        listed = QTest::qWaitFor([&] { return listedNames(dialog).contains(QString::fromLatin1(d.kind)); }, 60000);
        names = listedNames(dialog);
        dialog->reject();
    });
    button->click();
    ASSERT_TRUE(shown) << "no file dialog opened";
    EXPECT_EQ(shownFolder.toStdString(), folder);
    EXPECT_TRUE(listed) << "listed: " << names.join(QStringLiteral(", ")).toStdString();
    EXPECT_FALSE(names.contains(QString::fromLatin1(d.other))) << names.join(QStringLiteral(", ")).toStdString();
    // Cancelled: nothing said, nothing written.
    for (const auto& e : sink.entries()) ADD_FAILURE() << e.text;
}

INSTANTIATE_TEST_SUITE_P(EveryFileDialog, BriskoDialogs, ::testing::ValuesIn(kBriskoDialogs),
                         [](const ::testing::TestParamInfo<BriskoDialog>& p) { return std::string(p.param.button); });

} // namespace
