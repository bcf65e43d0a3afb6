// The text window and the About window, shown modeless so that nothing waits
// for a user.
#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

#include <chrono>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "TestApp.h"
#include "base/FileIO.h"
#include "base/Numbers.h"
#include "base/RecordingMessageSink.h"
#include "model/Globals.h"
#include "support/TempDir.h"
#include "ui/main/AboutForm.h"
#include "ui/main/RichTextForm.h"

using namespace corvane;
using corvane::testing::TempDir;
namespace fs = std::filesystem;

namespace {

// Moves the file's modification time 30 days back, so any later write leaves a newer stamp even
// where file times are coarse; the tests then compare stamps to tell whether the form wrote the
// file at all.
void backdate(const std::string& path) {
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(24 * 30));
}

// The tests compare this text with file bytes; a file with CR LF ends shows here with LF only, as
// the first test and the windows-1252 case below expect.
QString boxText(const ui::TCV_RichTextForm& form) { return form.RichEdit1->toPlainText(); }

// Shows a file as the view commands do, but without waiting.
void view(ui::TCV_RichTextForm& form, const std::string& path) {
    // The form takes the file name from ShownTextFile when it is shown, so the name must be set
    // before show(); processEvents() then runs the show handling without a modal loop.
    model::ShownTextFile = path;
    form.show();
    QCoreApplication::processEvents();
}

void typeAtEnd(ui::TCV_RichTextForm& form, const char* text) {
    // The cursor goes to the end first so the typed text is appended after the loaded content; the
    // expected bytes in the tests below have it last.
    form.RichEdit1->moveCursor(QTextCursor::End);
    QTest::keyClicks(form.RichEdit1, QString::fromLatin1(text));
}

TEST(RichTextForm, SaveAndCloseWithoutEditLeavesTheFileAlone) {
    corvane::testing::qtApp();
    TempDir dir;
    const std::string path = dir.file("links.txt");
    // Written with CR LF ends but expected in the box with LF, which shows the box's text is not
    // the file's bytes.
    base::writeFileAtomic(path, "Name\tUpNode\r\nP1\tN1\r\n");
    backdate(path);
    // Taken after the backdate, so an equal stamp after "Save and close" proves the unedited text
    // was not written back.
    const auto stamp = fs::last_write_time(path);

    base::RecordingMessageSink sink;
    ui::TCV_RichTextForm form;
    form.setMessageSink(&sink);
    view(form, path);
    EXPECT_EQ(form.windowTitle().toStdString(), path);
    EXPECT_EQ(boxText(form), QStringLiteral("Name\tUpNode\nP1\tN1\n"));

    form.Saveandclose1->trigger();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(fs::last_write_time(path), stamp);
    EXPECT_TRUE(sink.entries().empty());
}

TEST(RichTextForm, CancelAfterAnEditLeavesTheFileAndShowingAgainReloads) {
    corvane::testing::qtApp();
    TempDir dir;
    const std::string path = dir.file("flow.txt");
    const std::string content = "Pipe\tQ\nP1\t0.5\n";
    base::writeFileAtomic(path, content);

    ui::TCV_RichTextForm form;
    view(form, path);
    // Typed without a line end, hence the endsWith check rather than a full comparison.
    typeAtEnd(form, "P2\t9");
    EXPECT_TRUE(boxText(form).endsWith(QStringLiteral("P2\t9")));
    form.Cancel1->trigger();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(base::readWholeFile(path), content);

    // Showing the form again reads the file anew, so the cancelled edit is gone and the box equals
    // the file's bytes.
    view(form, path);
    EXPECT_EQ(boxText(form).toStdString(), content);
}

// A save writes the edited text as UTF-8 and keeps the file's line ends.
TEST(RichTextForm, SaveWritesTheEditAsUtf8) {
    corvane::testing::qtApp();
    struct Case {
        const char* name;
        std::string original;   // bytes of the file
        const char* shown;      // text of the box (UTF-8)
        std::string saved;      // bytes after appending "ok"
    };
    // In the windows-1252 case the one-byte character is shown, and saved, in its two-byte UTF-8
    // form, with the CR LF ends back on save; with the byte-order mark, the mark is neither shown
    // nor written back.
    const Case cases[] = {
        {"utf8 with LF", "Caf\xC3\xA9\nend\n", "Caf\xC3\xA9\nend\n", "Caf\xC3\xA9\nend\nok"},
        {"windows-1252 with CR LF", "Caf\xE9\r\nend\r\n", "Caf\xC3\xA9\nend\n", "Caf\xC3\xA9\r\nend\r\nok"},
        {"byte-order mark", "\xEF\xBB\xBFx\n", "x\n", "x\nok"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.file("matter.txt");
        base::writeFileAtomic(path, c.original);
        ui::TCV_RichTextForm form;
        view(form, path);
        EXPECT_EQ(boxText(form).toStdString(), c.shown);
        typeAtEnd(form, "ok");
        form.Save1->trigger();
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(base::readWholeFile(path), c.saved);
        // Saved text counts as unmodified: a second save writes nothing.
        backdate(path);
        const auto stamp = fs::last_write_time(path);
        form.Save1->trigger();
        EXPECT_EQ(fs::last_write_time(path), stamp);
    }
}

TEST(RichTextForm, OpenAnotherFileThenSaveWritesThatFile) {
    corvane::testing::qtApp();
    TempDir dir;
    const std::string first = dir.file("links.txt");
    const std::string other = dir.file("dosing.txt");
    base::writeFileAtomic(first, "first\n");
    base::writeFileAtomic(other, "other\n");

    ui::TCV_RichTextForm form;
    view(form, first);
    // Opening a file changes ShownTextFile and the caption, so the following Save writes "other"
    // and leaves "first" untouched.
    form.openChosenFile(other);
    EXPECT_EQ(model::ShownTextFile, other);
    EXPECT_EQ(form.windowTitle().toStdString(), other);
    typeAtEnd(form, "more");
    form.Save1->trigger();
    EXPECT_EQ(base::readWholeFile(other), "other\nmore");
    EXPECT_EQ(base::readWholeFile(first), "first\n");
    // "Save as" does nothing.
    form.Saveas1->trigger();
    EXPECT_TRUE(form.isVisible());
}

// A file that cannot be read is reported; the box keeps its text and caption,
// while the name chosen by "Open" is kept.
TEST(RichTextForm, UnreadableFileKeepsTheText) {
    corvane::testing::qtApp();
    TempDir dir;
    const std::string path = dir.file("links.txt");
    base::writeFileAtomic(path, "kept\n");
    base::RecordingMessageSink sink;
    ui::TCV_RichTextForm form;
    form.setMessageSink(&sink);
    view(form, path);

    const std::string missing = dir.file("gone.txt");
    // The failed open reports the missing name, yet ShownTextFile already holds it while the
    // caption and text stay those of the first file.
    form.openChosenFile(missing);
    ASSERT_EQ(sink.entries().size(), 1u);
    EXPECT_NE(sink.entries()[0].text.find("gone.txt"), std::string::npos);
    EXPECT_EQ(model::ShownTextFile, missing);
    EXPECT_EQ(boxText(form), QStringLiteral("kept\n"));
    EXPECT_EQ(form.windowTitle().toStdString(), path);
}

// "Save and close" that cannot write keeps the window open with the edits.
TEST(RichTextForm, FailedSaveKeepsTheWindowOpen) {
    corvane::testing::qtApp();
    TempDir dir;
    const std::string path = dir.file("links.txt");
    base::writeFileAtomic(path, "x\n");
    base::RecordingMessageSink sink;
    ui::TCV_RichTextForm form;
    form.setMessageSink(&sink);
    view(form, path);
    typeAtEnd(form, "y");
    // A path inside a folder that does not exist makes the write fail without touching the box's
    // text.
    model::ShownTextFile = dir.file("no-such-folder/links.txt");

    form.Saveandclose1->trigger();
    ASSERT_EQ(sink.entries().size(), 1u);
    EXPECT_EQ(sink.entries()[0].kind, base::MsgKind::Error);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(boxText(form), QStringLiteral("x\ny"));
    // The document stays modified, so the typed "y" still counts as unsaved after the failed save.
    EXPECT_TRUE(form.RichEdit1->document()->isModified());
    form.close();
}

TEST(AboutForm, ShowsTheVersionWithTheSystemSeparator) {
    corvane::testing::qtApp();
    // Kept so the global separator can be restored after the loop and later tests see the one they
    // started with.
    const char saved = base::decimalSeparator();
    struct Case {
        char sep;
        const char* text;
    };
    // The version number follows the decimal separator: '.' gives 2.707 and ',' gives 2,707, the
    // rest of the text staying the same.
    for (const Case& c : {Case{'.', "Curent version: Corvane 2.707"}, Case{',', "Curent version: Corvane 2,707"}}) {
        base::setDecimalSeparator(c.sep);
        ui::TCV_AboutForm form;
        form.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(form.windowTitle(), QStringLiteral("About this program"));
        // The label is looked up by its object name, so renaming it in the form would make this
        // lookup return null.
        EXPECT_EQ(form.findChild<QLabel*>(QStringLiteral("Label10"))->text(), QString::fromLatin1(c.text));
        form.close();
    }
    base::setDecimalSeparator(saved);
}

} // namespace
