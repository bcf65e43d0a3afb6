// The main window and the project builder: "Load or build a project file"
// shows the builder, and what the builder changes reaches the main window.
#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <deque>

#include <gtest/gtest.h>

#include "TestApp.h"
#include "base/FileIO.h"
#include "base/RecordingMessageSink.h"
#include "model/Globals.h"
#include "project/forms/BuildInputForm.h"
#include "support/ScriptedChooser.h"
#include "support/TempDir.h"
#include "ui/main/MainForm.h"
#include "ui/main/RichTextForm.h"

using namespace corvane;

namespace {

using corvane::testing::ScriptedChooser;

TEST(BuilderLink, TheInputMenuShowsTheBuilderAndTheBuilderUpdatesTheMainWindow) {
    corvane::testing::qtApp();
    corvane::testing::TempDir dir;
    base::RecordingMessageSink sink;
    ui::TCV_MainForm form(dir.path(), &sink);
    ui::TCV_RichTextForm text(&form);
    ui::TCV_BuildInputForm builder(&form.builderLink(), &form);
    // These globals point at locals of this test, so they are set back to null at its end, before
    // the windows are destroyed.
    ui::CV_RichTextForm = &text;
    ui::CV_BuildInputForm = &builder;
    ScriptedChooser chooser;
    builder.setMessageSink(&sink);
    builder.setFileChooser(&chooser);
    // A stale pipe row: creating the project must clear the list, which the count of 0 below
    // checks.
    form.PipeListBox->addItem(QStringLiteral("P1"));

    auto* item = form.findChild<QAction*>(QStringLiteral("Buildinputfile1"));
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    EXPECT_TRUE(builder.isVisible());

    // The first scripted answer names the new project, which the main window then shows as
    // "Project: City".
    chooser.answers.push_back(dir.file("City"));
    builder.ProjectCreateBitBtn->click();
    EXPECT_TRUE(sink.entries().empty());
    EXPECT_EQ(form.ProjectNameLabel->text(), QStringLiteral("Project: City"));
    EXPECT_EQ(form.PipeListBox->count(), 0);

    // The fixture's link file is copied into the test's folder, and the next scripted answer picks
    // that copy for the conversion.
    base::writeFileAtomic(dir.file("links.txt"),
                          base::readWholeFile(std::string(CORVANE_FIXTURES) + "/links/links.txt"));
    chooser.answers.push_back(dir.file("links.txt"));
    builder.ConvertLinkBitBtn->click();
    EXPECT_TRUE(form.ViewNetworkFile->isEnabled());
    // After the conversion the progress label is left empty.
    EXPECT_EQ(form.ProgressLabel->text(), QString());

    // The log opens in the text window without waiting for it.
    builder.InfoLogNetworkBitBtn->click();
    EXPECT_TRUE(text.isVisible());
    // The log shown is named after the project and the link file: City plus links, with the
    // extension pn1.
    EXPECT_EQ(model::ShownTextFile, dir.file("City_links.pn1"));
    text.close();

    builder.CloseBitBtn->click();
    EXPECT_FALSE(builder.isVisible());
    // Closing the builder passes the hydraulic file name on to the main window.
    EXPECT_EQ(form.HydNameLabel->text(), QStringLiteral("Hydraulic file: City_hydraulics"));
    ui::CV_RichTextForm = nullptr;
    ui::CV_BuildInputForm = nullptr;
}

} // namespace
