// The desktop program: style, title, the windows, the message loop. The
// program reads no command line; the working folder is the current folder.
#include <QApplication>

#include "project/forms/BuildInputForm.h"
#include "ui/main/AboutForm.h"
#include "ui/main/MainForm.h"
#include "ui/main/RichTextForm.h"
#include "ui/parameters/HelpOnDistributionsForm.h"
#include "ui/parameters/ParInputForm.h"
#include "ui/platform/CarbonStyle.h"

int main(int argc, char** argv) {
    using namespace corvane::ui;
    QApplication app(argc, argv);
    // Without the style the program keeps the default look; nothing is reported.
    applyCarbonStyle(app);
    QApplication::setApplicationName(QStringLiteral("Corvane"));

    // Every window once, the main window first: its creation handler runs while
    // no other window exists. The others live hidden until a command shows them.
    CV_MainForm = new TCV_MainForm();
    CV_RichTextForm = new TCV_RichTextForm(CV_MainForm);
    CV_AboutForm = new TCV_AboutForm(CV_MainForm);
    CV_BuildInputForm = new TCV_BuildInputForm(&CV_MainForm->builderLink(), CV_MainForm);
    CV_ParInputForm = new TCV_ParInputForm(CV_MainForm);
    CV_HelpOnDistributionsForm = new TCV_HelpOnDistributionsForm(CV_ParInputForm);
    // Closing the main window ends the program, whatever else is open.
    for (QWidget* w : std::initializer_list<QWidget*>{CV_RichTextForm, CV_AboutForm, CV_BuildInputForm, CV_ParInputForm,
                                                      CV_HelpOnDistributionsForm})
        w->setAttribute(Qt::WA_QuitOnClose, false);

    CV_MainForm->show();
    const int code = QApplication::exec();
    delete CV_MainForm; // the other windows go with it
    CV_MainForm = nullptr;
    CV_RichTextForm = nullptr;
    CV_AboutForm = nullptr;
    CV_BuildInputForm = nullptr;
    CV_ParInputForm = nullptr;
    CV_HelpOnDistributionsForm = nullptr;
    return code;
}
