#pragma once
// The one file chooser of the window tests: it answers the open and save
// dialogs from a script, in order (an empty answer cancels), and records
// what each dialog asked for.
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "project/forms/BuildInputForm.h"

namespace corvane::testing {

struct ScriptedChooser : ui::FileChooser {
    std::deque<std::optional<std::string>> answers;
    std::vector<project::FileDialogRequest> requests;
    std::optional<std::string> next(const project::FileDialogRequest& r) {
        requests.push_back(r);
        if (answers.empty()) return std::nullopt;
        auto a = answers.front();
        answers.pop_front();
        return a;
    }
    std::optional<std::string> chooseFileToOpen(const project::FileDialogRequest& r) override { return next(r); }
    std::optional<std::string> chooseFileToSave(const project::FileDialogRequest& r) override { return next(r); }
};

} // namespace corvane::testing
