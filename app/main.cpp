// The desktop program: style, title, the windows, the message loop. The
// program reads no command line but for its windowless worker mode (started
// by its own stochastic series); the working folder is the current folder.
#include <QApplication>
#include <string>
#include <string_view>
#include <vector>

#include "ProgramWindows.h"
#include "automation/SeriesWorker.h"
#include "project/ProjectLock.h"
#include "ui/main/MainForm.h"
#include "ui/platform/CarbonStyle.h"

int main(int argc, char** argv) {
    using namespace corvane::ui;
    // A worker of a series: whole runs without any window or GUI.
    if (argc > 1 && std::string_view(argv[1]) == corvane::automation::kSeriesWorkerWord)
        return corvane::automation::runSeriesWorker(std::vector<std::string>(argv + 2, argv + argc));
    QApplication app(argc, argv);
    // What a command refused on a project this window is writing is told.
    corvane::project::setLockHolderName("the Corvane window");
    // Without the style the program keeps the default look; nothing is reported.
    applyCarbonStyle(app);
    QApplication::setApplicationName(QStringLiteral("Corvane"));

    createProgramWindows();
    CV_MainForm->show();
    const int code = QApplication::exec();
    deleteProgramWindows();
    return code;
}
