#pragma once
// Qt keeps the file dialogs' state (views, history, last folder) in the
// user's settings file, which every window test process would otherwise
// share with the others running beside it and with the user's own Qt
// programs. Each test process gets a settings folder of its own, removed at
// exit. Call before the QApplication is made.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <QByteArray>

namespace corvane::testing {

inline void usePrivateQtSettings() {
    static std::string folder;
    if (!folder.empty()) return;
    std::string pattern = (std::filesystem::temp_directory_path() / "corvane-qtsettings-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return; // the shared settings then, as before
    folder = pattern;
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(folder));
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    });
}

} // namespace corvane::testing
