#pragma once
// Shared helpers of the project builder tests: a BuilderUi that records what
// the builder shows and answers its dialogs from a script, a fresh program
// state bound to a temporary working folder, and file helpers.
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/FileIO.h"
#include "base/Numbers.h"
#include "base/RecordingMessageSink.h"
#include "model/Globals.h"
#include "project/BuilderUi.h"
#include "project/StartupRestore.h"

namespace corvane::buildertest {

class RecordingBuilderUi : public project::BuilderUi {
public:
    base::RecordingMessageSink sink;
    // Answers of the file dialogs, in order; an empty answer cancels.
    std::deque<std::optional<std::string>> fileAnswers;
    std::vector<project::FileDialogRequest> fileRequests;
    std::vector<std::string> processTexts;
    std::vector<std::string> mainProgressTexts;
    std::string elapsedText;
    bool timerRunning = false;
    bool busy = false;
    int beeps = 0;
    std::map<project::BuilderButton, project::FontColour> colours;
    std::optional<bool> flowVariation;
    // Runs inside "let pending window messages run".
    std::function<void()> onPendingEvents;

    base::MsgButton message(base::MsgKind kind, const std::string& text, unsigned buttons,
                            base::MsgButton defaultButton) override {
        return sink.message(kind, text, buttons, defaultButton);
    }
    std::optional<std::string> chooseFileToOpen(const project::FileDialogRequest& r) override { return answer(r); }
    std::optional<std::string> chooseFileToSave(const project::FileDialogRequest& r) override { return answer(r); }
    void setProcessText(const std::string& text) override { processTexts.push_back(text); }
    void setElapsedText(const std::string& text) override { elapsedText = text; }
    void setElapsedTimerRunning(bool running) override { timerRunning = running; }
    project::FontColour buttonFontColour(project::BuilderButton b) override {
        const auto it = colours.find(b);
        return it == colours.end() ? project::FontColour::WindowText : it->second;
    }
    void setButtonFontColour(project::BuilderButton b, project::FontColour c) override { colours[b] = c; }
    void beep() override { ++beeps; }
    void setMainProgressText(const std::string& text) override { mainProgressTexts.push_back(text); }
    void processPendingEvents() override {
        if (onPendingEvents) onPendingEvents();
    }
    void setBusyCursor(bool b) override { busy = b; }
    void flowVariationLoaded(bool fv) override { flowVariation = fv; }

    std::vector<std::string> messageTexts() const {
        std::vector<std::string> out;
        for (const auto& e : sink.entries()) out.push_back(e.text);
        return out;
    }

private:
    std::optional<std::string> answer(const project::FileDialogRequest& r) {
        fileRequests.push_back(r);
        if (fileAnswers.empty()) return std::nullopt;
        auto a = fileAnswers.front();
        fileAnswers.pop_front();
        return a;
    }
};

// The program as it starts in `folder` without a project: "General.dat" bound
// there, the factory parameter set, no network and no flags.
inline void startIn(const std::string& folder) {
    base::RecordingMessageSink quiet;
    project::StartupRestore(folder, quiet);
    model::ClearNetworkArrays();
    model::NodeFixed.clear();
    model::NodeVaried.clear();
    model::NetworkLoaded = false;
    model::FlowLoaded = false;
    model::RunAborted = false;
    model::RunCount = 1;
    base::setDecimalSeparator('.');
}

inline std::string fixture(const std::string& relative) { return std::string(CORVANE_FIXTURES) + "/" + relative; }

inline void copyFile(const std::string& from, const std::string& to) {
    base::writeFileAtomic(to, base::readWholeFile(from));
}

// Every regular file of a folder with its bytes.
inline std::map<std::string, std::string> folderBytes(const std::string& folder) {
    std::map<std::string, std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.is_regular_file()) out[e.path().filename().string()] = base::readWholeFile(e.path().string());
    return out;
}

inline std::vector<std::string> fileLines(const std::string& path) {
    std::vector<std::string> lines;
    const std::string text = base::readWholeFile(path);
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

template <class T>
std::string bytesOf(const T& value) {
    return std::string(reinterpret_cast<const char*>(&value), sizeof(T));
}

} // namespace corvane::buildertest
