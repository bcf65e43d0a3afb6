#pragma once
// How the project builder's computing code talks to its window: the file
// dialogs, the message boxes with their answers, the progress texts, the
// elapsed-time display, the font colours of its buttons, the busy cursor and
// "let pending window messages run". The builder window implements it on its
// controls; cvtool and the tests implement it with recorders that answer from
// a script, so nothing ever blocks on a dialog.
#include <optional>
#include <cstdint>
#include <string>

#include "base/DateTime.h"
#include "base/MessageSink.h"

namespace corvane::project {

// What the loaders of the record files show while they work: the main
// window's progress text, the cursor, and the builder's flow-variation box.
class LoaderUi {
public:
    virtual ~LoaderUi() = default;
    // The main window's ProgressLabel.
    virtual void setMainProgressText(const std::string& text) = 0;
    // Lets pending window messages run.
    virtual void processPendingEvents() = 0;
    // The hourglass (true) or the normal cursor (false).
    virtual void setBusyCursor(bool busy) = 0;
    // The flow loader reports the project's flow-variation flag for the
    // builder's "Run flow variations" box.
    virtual void flowVariationLoaded(bool flowVariation) = 0;

    // The threads the loaders may read and check large record files on: a
    // run command sets its run's threads while it loads the run's inputs;
    // 1, the calling thread alone, otherwise.
    std::uint32_t fileThreads = 1;
};

// A LoaderUi for work without a window (tools, batch runs): it shows nothing.
class HeadlessLoaderUi : public LoaderUi {
public:
    void setMainProgressText(const std::string&) override {}
    void processPendingEvents() override {}
    void setBusyCursor(bool) override {}
    void flowVariationLoaded(bool) override {}
};

// A file dialog as the builder presets it. The filter is in the
// "Description (*.ext)|*.ext" form of the builder's texts.
struct FileDialogRequest {
    std::string filter;
    std::string title;
    std::string folder;   // the folder it opens in (UTF-8; empty: the platform's choice)
    std::string fileName; // the proposed file name (UTF-8, may hold a folder)
    bool mustExist = false; // an open dialog that accepts existing files only
    // A save dialog asks before an existing file is chosen; false when the
    // command asks that itself (so that it is asked once).
    bool confirmOverwrite = true;
};

// The buttons whose font colour the builder's commands set.
enum class BuilderButton {
    ConvertLink,
    ConvertFlow,
    ConvertMatter,
    ConvertNodes,
    ConvertSedData,
    InfoLogNetwork,
    ProblemLogNetwork,
    InfoLogFlow,
    ProblemLogFlow,
    ConvertDosing,
    ConvertFlowRestriction,
    ConvertGasFlow,
    ConvertXYcallouts,
    ConvertNodeCallouts,
    ConvertGasEqNodes,
};

// How a conversion command ended.
enum class ConversionResult {
    NotStarted, // something it needs is missing (reported), the dialog was cancelled, or a conversion runs
    Failed,     // reported; the project is as it was
    Converted,
};

// The font colours the builder uses: the window-text colour, red (a log that
// holds problems), blue (a log that holds information) and purple (RGB 128,
// 0, 128: the conversion in progress).
enum class FontColour { WindowText, Red, Blue, Purple };

class BuilderUi : public base::MessageSink, public LoaderUi {
public:
    // A file dialog; the chosen file (UTF-8), or nothing when it was cancelled.
    virtual std::optional<std::string> chooseFileToOpen(const FileDialogRequest& request) = 0;
    virtual std::optional<std::string> chooseFileToSave(const FileDialogRequest& request) = 0;
    // The builder's ProcessLabel: the step of the conversion in progress.
    virtual void setProcessText(const std::string& text) = 0;
    // The builder's TimeLabel.
    virtual void setElapsedText(const std::string& text) = 0;
    // Timer1, which refreshes the elapsed time every second.
    virtual void setElapsedTimerRunning(bool running) = 0;
    virtual FontColour buttonFontColour(BuilderButton button) = 0;
    virtual void setButtonFontColour(BuilderButton button, FontColour colour) = 0;
    // The system's beep.
    virtual void beep() = 0;
};

// The start of the conversion in progress; the builder's elapsed-time display
// and the stochastic-run dialog read it.
extern base::DateTime ProgressStartTime;

// "Time passed: " + the whole seconds (truncated) from ProgressStartTime to
// `now` + " s".
std::string elapsedTimeText(base::DateTime now);

// The conversion progress display of a command: at its start the button's
// font turns purple, the cursor becomes the hourglass, ProgressStartTime is
// set and the timer runs; finish() restores the cursor, the font colour and
// the timer, sets the finishing text and shows the elapsed seconds. A display
// that is destroyed without finish() (a failed or abandoned conversion)
// restores the same things and leaves the step text as it stands.
class ProgressDisplay {
public:
    ProgressDisplay(BuilderUi& ui, BuilderButton button);
    ~ProgressDisplay();
    ProgressDisplay(const ProgressDisplay&) = delete;
    ProgressDisplay& operator=(const ProgressDisplay&) = delete;

    // A step text ("Processing: ..."), then pending window messages run.
    void step(const std::string& text);
    void finish(const std::string& finishingText);

private:
    void end();

    BuilderUi& m_ui;
    BuilderButton m_button;
    FontColour m_savedColour;
    bool m_ended = false;
};

// The display of a conversion that shows no step texts and no elapsed time:
// its button's font turns purple and the cursor becomes the hourglass, then
// pending window messages run; both are restored when it ends.
class BusyButton {
public:
    BusyButton(BuilderUi& ui, BuilderButton button);
    ~BusyButton();
    BusyButton(const BusyButton&) = delete;
    BusyButton& operator=(const BusyButton&) = delete;

private:
    BuilderUi& m_ui;
    BuilderButton m_button;
    FontColour m_savedColour;
};

// Whether a conversion is running (its progress display lets window messages
// run, so a window must not start a second one from inside it).
bool conversionRunning();

// Marks a conversion as running while it lives. started() is false when
// another conversion was running already; the command must then not start.
class ConversionRunning {
public:
    ConversionRunning();
    ~ConversionRunning();
    ConversionRunning(const ConversionRunning&) = delete;
    ConversionRunning& operator=(const ConversionRunning&) = delete;
    bool started() const { return m_started; }

private:
    bool m_started;
};

} // namespace corvane::project
