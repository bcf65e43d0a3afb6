// Every window of the program opened as the program opens it, on a screen of
// 1366 × 768 pixels, after a run of the converted fixture project: each must
// fit the screen's available area, no two visible sibling widgets may overlap,
// and every widget must be shown whole (inside a scroll area: inside the
// area's content, which the area can scroll to). The list of windows is
// checked against the window classes of the sources and the windows the
// desktop program creates, so that a new window cannot be left out.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLayout>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFontMetrics>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionViewItem>
#include <QStyleFactory>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <filesystem>
#include <optional>
#include <functional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "automation/forms/AutoCalForm.h"
#include "automation/forms/BatchSimulationForm.h"
#include "automation/forms/CorrosionScenariousForm.h"
#include "automation/forms/DoseCalibrateForm.h"
#include "automation/forms/DoseForm.h"
#include "automation/forms/FindLengthsForm.h"
#include "automation/forms/FlowVarOutputForm.h"
#include "automation/forms/RunStochasticForm.h"
#include "automation/forms/StoOutputForm.h"
#include "base/FileIO.h"
#include "model/Globals.h"
#include "editing/forms/ConnectNodesForm.h"
#include "editing/forms/DeletePipesForm.h"
#include "editing/forms/EditAPipeForm.h"
#include "editing/forms/EditNetLayoutForm.h"
#include "editing/forms/ExportModNetForm.h"
#include "editing/forms/JoinTwoPipesForm.h"
#include "editing/forms/ModifyPipeForm.h"
#include "editing/forms/SelectFlowPathForm.h"
#include "editing/forms/SetRestrictionsForm.h"
#include "editing/forms/ShowFlowBalanceForm.h"
#include "editing/forms/SmoothPipesForm.h"
#include "editing/forms/TruncateForm.h"
#include "editing/forms/UpstreamToolForms.h"
#include "gis/forms/QGISForm.h"
#include "project/ProjectFiles.h"
#include "project/forms/BuildInputForm.h"
#include "reports/forms/ShowCharacteristicsForm.h"
#include "reports/forms/ShowNodeInfoForm.h"
#include "reports/forms/WriteFlowPathToFileForm.h"
#include "reports/forms/WriteOutputTxtFileForm.h"
#include "support/TempDir.h"
#include "ui/main/AboutForm.h"
#include "ui/main/MainFormFixture.h"
#include "ui/main/RichTextForm.h"
#include "ui/main/RunWarningsWindow.h"
#include "ui/parameters/HelpOnDistributionsForm.h"
#include "ui/parameters/ParInputForm.h"
#include "ui/parameters/SetupForm.h"
#include "ui/platform/CarbonStyle.h"
#include "ui/platform/QtMessageSink.h"
#include "ui/platform/WindowPlacement.h"
#include "ventilation/forms/BKconfigureForm.h"
#include "ventilation/forms/BriskoForm.h"

using namespace corvane;
using namespace corvane::ui;

namespace {

constexpr QSize kSmallScreen(1366, 768);

// Set in the process that the window-manager test starts on its X display of
// 1366 × 768 (WindowManagerFramesTest.cpp): the windows are then shown on that
// display, framed by a real window manager.
bool underWindowManager() { return std::getenv("CORVANE_WINDOW_MANAGER_TEST") != nullptr; }

// The offscreen platform with one screen of 1366 × 768, set before the test
// program's one application object is made (under a window manager: the X
// display the environment names).
void useSmallScreen() {
    static bool done = false;
    if (done) return;
    done = true;
    if (underWindowManager()) {
        corvane::testing::qtApp();
        return;
    }
    const std::string config =
        (std::filesystem::temp_directory_path() / ("corvane_small_screen_" + std::to_string(::getpid()) + ".json"))
            .string();
    base::writeFileAtomic(config, "{ \"screens\": [ { \"name\": \"small\", \"x\": 0, \"y\": 0, \"width\": " +
                                      std::to_string(kSmallScreen.width()) +
                                      ", \"height\": " + std::to_string(kSmallScreen.height()) +
                                      ", \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1 } ] }");
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + QByteArray::fromStdString(config));
    corvane::testing::qtApp();
    std::filesystem::remove(config);
}

QString nameOf(const QWidget* w) {
    QString name = w->objectName();
    if (name.isEmpty()) name = QString::fromLatin1(w->metaObject()->className());
    return name;
}

QString pathOf(const QWidget* w, const QWidget* window) {
    QString path = nameOf(w);
    for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
        if (!p->objectName().isEmpty()) path = p->objectName() + QLatin1Char('/') + path;
    return path;
}

QString text(const QRect& r) {
    return QStringLiteral("(%1,%2 %3×%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// `r` moved (not resized) only as far as it takes to lie within `area`, its
// top-left corner first.
QRect movedIntoArea(QRect r, const QRect& area) {
    if (r.right() > area.right()) r.moveRight(area.right());
    if (r.left() < area.left()) r.moveLeft(area.left());
    if (r.bottom() > area.bottom()) r.moveBottom(area.bottom());
    if (r.top() < area.top()) r.moveTop(area.top());
    return r;
}

// Widgets whose children are Qt's own parts (scroll bars, viewports, editors
// of a spin box): their insides are not the program's layout.
bool isComposite(const QWidget* w) {
    if (qobject_cast<const QScrollArea*>(w)) return false; // its content is
    return qobject_cast<const QAbstractScrollArea*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QComboBox*>(w) || qobject_cast<const QTabBar*>(w) ||
           qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QScrollBar*>(w);
}

// The visible widgets laid out directly inside `w`.
std::vector<QWidget*> shownChildren(const QWidget* w) {
    std::vector<QWidget*> out;
    if (const auto* area = qobject_cast<const QScrollArea*>(w)) {
        if (area->widget() && area->widget()->isVisible()) out.push_back(area->widget());
        return out;
    }
    for (QObject* o : w->children()) {
        auto* c = qobject_cast<QWidget*>(o);
        if (c && !c->isWindow() && c->isVisible() && !c->geometry().isEmpty()) out.push_back(c);
    }
    return out;
}

// The faults of one shown window on the available area.
void collectFaults(QWidget* w, QWidget* window, std::vector<std::string>& faults) {
    if (isComposite(w)) return;
    const std::vector<QWidget*> children = shownChildren(w);
    const bool content = qobject_cast<const QScrollArea*>(w) != nullptr;
    for (std::size_t i = 0; i < children.size(); ++i) {
        QWidget* c = children[i];
        // Shown whole: inside its parent (a scroll area's content may be larger than the area).
        if (!content && !w->rect().contains(c->geometry()))
            faults.push_back((pathOf(c, window) + QStringLiteral(" cut off: ") + text(c->geometry()) +
                              QStringLiteral(" outside ") + text(w->rect()))
                                 .toStdString());
        for (std::size_t j = i + 1; j < children.size(); ++j)
            if (c->geometry().intersects(children[j]->geometry()))
                faults.push_back((pathOf(c, window) + QStringLiteral(" ") + text(c->geometry()) +
                                  QStringLiteral(" overlaps ") + pathOf(children[j], window) + QStringLiteral(" ") +
                                  text(children[j]->geometry()))
                                     .toStdString());
        if (content) {
            // The area shows all of its content: along each direction in which the
            // content is larger, the scroll bar may be shown.
            const auto* area = qobject_cast<const QScrollArea*>(w);
            const QSize viewport = area->viewport()->size();
            if ((c->width() > viewport.width() && area->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff) ||
                (c->height() > viewport.height() && area->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff))
                faults.push_back((pathOf(c, window) + QStringLiteral(" larger than its scroll area")).toStdString());
        }
        collectFaults(c, window, faults);
    }
}

std::vector<std::string> faultsOf(QWidget* window) {
    std::vector<std::string> faults;
    QScreen* screen = window->screen();
    const QRect available = screen->availableGeometry();
    if (!available.contains(window->frameGeometry()))
        faults.push_back(("window " + text(window->frameGeometry()) + QStringLiteral(" not inside the screen's ") +
                          text(available))
                             .toStdString());
    collectFaults(window, window, faults);
    // The pages of tab widgets are shown one by one.
    for (QTabWidget* tabs : window->findChildren<QTabWidget*>()) {
        if (!tabs->isVisible()) continue;
        const int current = tabs->currentIndex();
        for (int page = 0; page < tabs->count(); ++page) {
            if (page == current || !tabs->isTabEnabled(page)) continue;
            tabs->setCurrentIndex(page);
            QApplication::processEvents();
            collectFaults(tabs->widget(page), window, faults);
        }
        tabs->setCurrentIndex(current);
    }
    return faults;
}

// How the program opens a window: modeless (returns at once) or modal (runs
// the window's own event loop until it is closed).
enum class Opening { Modeless, Modal };

struct Window {
    std::string className;
    std::function<QWidget*()> window;
    Opening opening;
    std::function<void()> open;
    // The window it opens centred on, as the program opens it: none set, the
    // main window; one that gives nullptr, the screen's available area.
    std::function<QWidget*()> owner = {};
};

class ProgramWindows : public corvane::testing::MainFormWithBuilder {
protected:
    void SetUp() override {
        useSmallScreen();
        MainFormWithBuilder::SetUp();
        // A window manager's panel takes its part of the screen.
        if (underWindowManager())
            ASSERT_EQ(QGuiApplication::primaryScreen()->geometry().size(), kSmallScreen);
        else
            ASSERT_EQ(QGuiApplication::primaryScreen()->availableGeometry().size(), kSmallScreen);
        CV_MainForm = form.get();
        convertedProject();
        form->RunBitBtn->click();
        sink.clear();
    }
    void TearDown() override {
        for (auto it = m_owned.rbegin(); it != m_owned.rend(); ++it) delete it->data();
        m_owned.clear();
        CV_RichTextForm = nullptr;
        CV_AboutForm = nullptr;
        CV_SetupForm = nullptr;
        CV_ParInputForm = nullptr;
        CV_HelpOnDistributionsForm = nullptr;
        CV_SelectFlowPathForm = nullptr;
        CV_WriteOutputTxtFileForm = nullptr;
        CV_ShowNodeInfoForm = nullptr;
        CV_WriteFlowPathToFileForm = nullptr;
        CV_ShowCharacteristicsForm = nullptr;
        CV_ExportModNetForm = nullptr;
        CV_QGISform = nullptr;
        CV_BriskoForm = nullptr;
        CV_DeletePipesForm = nullptr;
        CV_EditNetLayoutForm = nullptr;
        CV_ShowFlowBalanceForm = nullptr;
        CV_ModifyPipeForm = nullptr;
        CV_SetRestrictionsForm = nullptr;
        CV_TruncateForm = nullptr;
        CV_JoinTwoPipesForm = nullptr;
        CV_EditAPipeForm = nullptr;
        CV_ConnectNodesForm = nullptr;
        CV_SmoothPipesForm = nullptr;
        CV_DoseForm = nullptr;
        CV_DoseCalibrateForm = nullptr;
        CV_FindLengthsForm = nullptr;
        CV_BatchSimulationForm = nullptr;
        CV_CorrosionScenariousForm = nullptr;
        CV_AutoCalForm = nullptr;
        CV_MainForm = nullptr;
        MainFormWithBuilder::TearDown();
    }

    template <typename T>
    T* own(T* w) {
        m_owned.emplace_back(w);
        return w;
    }
    static std::function<void()> shower(QWidget* w) {
        return [w] {
            w->show();
            w->raise();
            w->activateWindow();
        };
    }

    // Every window, made as the desktop program makes it and opened as its
    // commands open it.
    std::vector<Window> programWindows() {
        TCV_MainForm* m = form.get();
        base::MessageSink& s = sink;
        std::vector<Window> w;
        const auto screen = []() -> QWidget* { return nullptr; };
        w.push_back({"TCV_MainForm", [m] { return m; }, Opening::Modeless, [m] { m->show(); }, screen});
        // The warnings of a run, shown by "Run once" (here with the two warnings of a run).
        w.push_back({"RunWarningsWindow", [m] { return m->runWarningsWindow(); }, Opening::Modeless, [m] {
                         m->runWarningsWindow()->showWarnings(
                             {"The pipe P1 conveys no water and has been excluded from the calculations",
                              "No pipe of the network carries water in any time step of this run"});
                     }});
        w.push_back({"TCV_BuildInputForm", [this] { return builder.get(); }, Opening::Modeless, shower(builder.get())});
        CV_RichTextForm = own(new TCV_RichTextForm(m));
        w.push_back({"TCV_RichTextForm", [] { return CV_RichTextForm; }, Opening::Modeless, shower(CV_RichTextForm)});
        CV_AboutForm = own(new TCV_AboutForm(m));
        w.push_back({"TCV_AboutForm", [] { return CV_AboutForm; }, Opening::Modal, [] { CV_AboutForm->exec(); }});
        CV_SetupForm = own(new TCV_SetupForm(m, m));
        w.push_back({"TCV_SetupForm", [] { return CV_SetupForm; }, Opening::Modal, [] { CV_SetupForm->exec(); }});
        CV_ParInputForm = own(new TCV_ParInputForm(m));
        w.push_back(
            {"TCV_ParInputForm", [] { return CV_ParInputForm; }, Opening::Modal, [] { CV_ParInputForm->exec(); }, screen});
        CV_HelpOnDistributionsForm = own(new TCV_HelpOnDistributionsForm(CV_ParInputForm));
        w.push_back({"TCV_HelpOnDistributionsForm", [] { return CV_HelpOnDistributionsForm; }, Opening::Modal,
                     [] { CV_HelpOnDistributionsForm->exec(); }, [] { return CV_ParInputForm; }});
        CV_SelectFlowPathForm = own(new TCV_SelectFlowPathForm(m->searchDisplay(), m));
        w.push_back({"TCV_SelectFlowPathForm", [] { return CV_SelectFlowPathForm; }, Opening::Modal,
                     [] { CV_SelectFlowPathForm->exec(); }});
        CV_WriteOutputTxtFileForm = own(new TCV_WriteOutputTxtFileForm(m, m));
        w.push_back({"TCV_WriteOutputTxtFileForm", [] { return CV_WriteOutputTxtFileForm; }, Opening::Modeless,
                     shower(CV_WriteOutputTxtFileForm)});
        CV_ShowNodeInfoForm = own(new TCV_ShowNodeInfoForm(m));
        w.push_back({"TCV_ShowNodeInfoForm", [] { return CV_ShowNodeInfoForm; }, Opening::Modeless, [m] {
                         CV_ShowNodeInfoForm->PopulateData(m);
                         CV_ShowNodeInfoForm->show();
                     }});
        CV_WriteFlowPathToFileForm = own(new TCV_WriteFlowPathToFileForm(m, m));
        w.push_back({"TCV_WriteFlowPathToFileForm", [] { return CV_WriteFlowPathToFileForm; }, Opening::Modal,
                     [] { CV_WriteFlowPathToFileForm->exec(); }});
        CV_ShowCharacteristicsForm = own(new TCV_ShowCharacteristicsForm(m, m));
        w.push_back({"TCV_ShowCharacteristicsForm", [] { return CV_ShowCharacteristicsForm; }, Opening::Modeless,
                     shower(CV_ShowCharacteristicsForm)});
        CV_ExportModNetForm = own(new TCV_ExportModNetForm(s, m->fileChooser(), m));
        w.push_back({"TCV_ExportModNetForm", [] { return CV_ExportModNetForm; }, Opening::Modal,
                     [] { CV_ExportModNetForm->showModal(); }});
        CV_QGISform = own(new TCV_QGISform(m, m));
        w.push_back({"TCV_QGISform", [] { return CV_QGISform; }, Opening::Modeless, shower(CV_QGISform)});
        CV_BriskoForm = own(new TCV_BriskoForm(m, &s, m));
        w.push_back({"TCV_BriskoForm", [] { return CV_BriskoForm; }, Opening::Modeless, shower(CV_BriskoForm)});
        w.push_back({"TCV_BKconfigureForm", [] { return CV_BriskoForm->configureForm(); }, Opening::Modeless,
                     [] { CV_BriskoForm->BKconfigureBitBtn->click(); }, [] { return CV_BriskoForm; }});
        CV_DeletePipesForm = own(new TCV_DeletePipesForm(m));
        w.push_back({"TCV_DeletePipesForm", [] { return CV_DeletePipesForm; }, Opening::Modeless,
                     shower(CV_DeletePipesForm)});
        CV_EditNetLayoutForm = own(new TCV_EditNetLayoutForm(m, CV_DeletePipesForm));
        w.push_back({"TCV_EditNetLayoutForm", [] { return CV_EditNetLayoutForm; }, Opening::Modeless,
                     shower(CV_EditNetLayoutForm)});
        CV_ShowFlowBalanceForm = own(new TCV_ShowFlowBalanceForm(m));
        w.push_back({"TCV_ShowFlowBalanceForm", [] { return CV_ShowFlowBalanceForm; }, Opening::Modeless,
                     [] { CV_ShowFlowBalanceForm->showModeless(); }});
        CV_ModifyPipeForm = own(new TCV_ModifyPipeForm(m, s));
        w.push_back({"TCV_ModifyPipeForm", [] { return CV_ModifyPipeForm; }, Opening::Modal,
                     [] { CV_ModifyPipeForm->showModal(); }});
        CV_SetRestrictionsForm = own(new TCV_SetRestrictionsForm(s, m));
        w.push_back({"TCV_SetRestrictionsForm", [] { return CV_SetRestrictionsForm; }, Opening::Modal,
                     [] { CV_SetRestrictionsForm->showModal(); }});
        CV_TruncateForm = own(new TCV_TruncateForm(*m, s, m->fileChooser(), m));
        w.push_back(
            {"TCV_TruncateForm", [] { return CV_TruncateForm; }, Opening::Modeless, [] { CV_TruncateForm->showModeless(); }});
        auto* extract = own(new TCV_ExtractForm(m));
        w.push_back({"TCV_ExtractForm", [extract] { return extract; }, Opening::Modeless, shower(extract)});
        auto* modFlow = own(new TCV_ModFlowForm(m));
        w.push_back({"TCV_ModFlowForm", [modFlow] { return modFlow; }, Opening::Modeless, shower(modFlow)});
        auto* modQuality = own(new TCV_ModQualityForm(m));
        w.push_back({"TCV_ModQualityForm", [modQuality] { return modQuality; }, Opening::Modeless, shower(modQuality)});
        CV_JoinTwoPipesForm = own(new TCV_JoinTwoPipesForm(m));
        w.push_back({"TCV_JoinTwoPipesForm", [] { return CV_JoinTwoPipesForm; }, Opening::Modeless,
                     [] { CV_JoinTwoPipesForm->showJoin(); }});
        CV_EditAPipeForm = own(new TCV_EditAPipeForm(m));
        w.push_back({"TCV_EditAPipeForm", [] { return CV_EditAPipeForm; }, Opening::Modeless, shower(CV_EditAPipeForm)});
        CV_ConnectNodesForm = own(new TCV_ConnectNodesForm(m));
        w.push_back(
            {"TCV_ConnectNodesForm", [] { return CV_ConnectNodesForm; }, Opening::Modeless, shower(CV_ConnectNodesForm)});
        CV_SmoothPipesForm = own(new TCV_SmoothPipesForm(m));
        w.push_back(
            {"TCV_SmoothPipesForm", [] { return CV_SmoothPipesForm; }, Opening::Modeless, shower(CV_SmoothPipesForm)});
        CV_DoseForm = own(new TCV_DoseForm(s, [] {}, [] {}, m));
        w.push_back({"TCV_DoseForm", [] { return CV_DoseForm; }, Opening::Modal, [] { CV_DoseForm->showModal(); }});
        CV_DoseCalibrateForm = own(new TCV_DoseCalibrateForm(*m, [] {}, m));
        w.push_back({"TCV_DoseCalibrateForm", [] { return CV_DoseCalibrateForm; }, Opening::Modeless,
                     shower(CV_DoseCalibrateForm)});
        auto* stoOutput = own(new TCV_StoOutputForm(*m, m));
        w.push_back({"TCV_StoOutputForm", [stoOutput] { return stoOutput; }, Opening::Modeless, shower(stoOutput)});
        auto* flowVarOutput = own(new TCV_FlowVarOutputForm(*m, m));
        w.push_back({"TCV_FlowVarOutputForm", [flowVarOutput] { return flowVarOutput; }, Opening::Modeless,
                     shower(flowVarOutput)});
        auto* runStochastic = own(new TCV_RunStochasticForm(*m, [] {}, m));
        w.push_back({"TCV_RunStochasticForm", [runStochastic] { return runStochastic; }, Opening::Modeless,
                     shower(runStochastic)});
        CV_FindLengthsForm = own(new TCV_FindLengthsForm(m, m));
        w.push_back({"TCV_FindLengthsForm", [] { return CV_FindLengthsForm; }, Opening::Modal,
                     [] { CV_FindLengthsForm->exec(); }});
        CV_BatchSimulationForm = own(new TCV_BatchSimulationForm(m, CV_FindLengthsForm, m));
        w.push_back({"TCV_BatchSimulationForm", [] { return CV_BatchSimulationForm; }, Opening::Modeless,
                     shower(CV_BatchSimulationForm)});
        CV_CorrosionScenariousForm = own(new TCV_CorrosionScenariousForm(m, m));
        w.push_back({"TCV_CorrosionScenariousForm", [] { return CV_CorrosionScenariousForm; }, Opening::Modal,
                     [] { CV_CorrosionScenariousForm->exec(); }});
        CV_AutoCalForm = own(new TCV_AutoCalForm(m, &s, nullptr, m));
        w.push_back({"TCV_AutoCalForm", [] { return CV_AutoCalForm; }, Opening::Modeless, shower(CV_AutoCalForm)});
        return w;
    }

    std::vector<QPointer<QWidget>> m_owned;
};

// Opens the window, checks it while it is shown and closes it again; a modal
// window is checked and closed from within its own event loop.
std::vector<std::string> openAndCheck(const Window& w) {
    std::vector<std::string> faults;
    bool checked = false;
    const auto check = [&] {
        QWidget* window = w.window();
        // The layouts settle in a few rounds of posted events.
        for (int round = 0; round < 3; ++round) QApplication::processEvents();
        faults = faultsOf(window);
        checked = true;
        window->close();
    };
    if (w.opening == Opening::Modal) {
        // A timer of this scope: it cannot fire after the check's state is gone.
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, check);
        timer.start(0);
        w.open();
    } else {
        w.open();
        check();
    }
    if (!checked) faults.push_back("the window did not open");
    return faults;
}

// The frame each top-level window has when the window system is first told
// to show it (the show of its native window, after the widget's own show
// handling): what a user sees before anything can move it.
class FirstFrames : public QObject {
public:
    FirstFrames() { QApplication::instance()->installEventFilter(this); }
    ~FirstFrames() override { QApplication::instance()->removeEventFilter(this); }
    std::map<const QWidget*, QRect> frames;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show || !watched->isWindowType()) return false;
        auto* native = static_cast<QWindow*>(watched);
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->windowHandle() == native && !frames.count(w)) frames[w] = native->frameGeometry();
        return false;
    }
};

// The window classes declared in the sources: every class named TCV_… that
// derives from a Qt window or widget class.
std::set<std::string> windowClassesInSources() {
    std::set<std::string> classes;
    const QRegularExpression declaration(QStringLiteral(R"(class\s+(TCV_\w+)\s*:\s*public\s+(Q\w+|TCV_\w+))"));
    for (const auto& entry : std::filesystem::recursive_directory_iterator(std::string(CORVANE_SOURCE_DIR) + "/src")) {
        if (entry.path().extension() != ".h") continue;
        const QString source = QString::fromStdString(base::readWholeFile(entry.path().string()));
        for (auto it = declaration.globalMatch(source); it.hasNext();)
            classes.insert(it.next().captured(1).toStdString());
    }
    return classes;
}

// The windows the desktop program makes: every `new TCV_…(` in its sources.
std::set<std::string> windowsMadeByTheProgram() {
    std::set<std::string> classes;
    const QRegularExpression creation(QStringLiteral(R"(new\s+(TCV_\w+)\s*\()"));
    for (const auto& entry : std::filesystem::directory_iterator(std::string(CORVANE_SOURCE_DIR) + "/app")) {
        if (entry.path().extension() != ".cpp") continue;
        const QString source = QString::fromStdString(base::readWholeFile(entry.path().string()));
        for (auto it = creation.globalMatch(source); it.hasNext();) classes.insert(it.next().captured(1).toStdString());
    }
    return classes;
}

TEST_F(ProgramWindows, ListCoversEveryWindowOfTheProgram) {
    const std::vector<Window> windows = programWindows();
    std::set<std::string> listed;
    for (const Window& w : windows) listed.insert(w.className);
    // The shared base of the three upstream tools is never a window of its own.
    std::set<std::string> declared = windowClassesInSources();
    declared.erase("TCV_UpstreamToolForm");
    ASSERT_GT(declared.size(), 30u);
    for (const std::string& c : declared) EXPECT_TRUE(listed.count(c)) << c << " is not opened by this test";
    const std::set<std::string> made = windowsMadeByTheProgram();
    ASSERT_GT(made.size(), 30u);
    for (const std::string& c : made) EXPECT_TRUE(listed.count(c)) << c << " is made by the program but not opened here";
}

TEST_F(ProgramWindows, EveryWindowFitsTheScreenAndShowsEveryControl) {
    for (const Window& w : programWindows()) {
        SCOPED_TRACE(w.className);
        const std::vector<std::string> faults = openAndCheck(w);
        std::string all;
        for (const std::string& f : faults) all += "\n  " + f;
        EXPECT_TRUE(faults.empty()) << w.className << ":" << all;
    }
}

// Every window's frame, title bar included, lies on the screen's available
// area the first time the window shows, as the window system shows it first.
TEST_F(ProgramWindows, EveryWindowsFrameIsOnTheScreenAtItsFirstShowing) {
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    for (const Window& w : programWindows()) {
        SCOPED_TRACE(w.className);
        QWidget* window = w.window();
        if (window && window->isVisible()) window->close(); // its first showing is the one of this check
        FirstFrames first;
        openAndCheck(w);
        window = w.window();
        ASSERT_NE(window, nullptr);
        const auto frame = first.frames.find(window);
        ASSERT_NE(frame, first.frames.end()) << w.className << " was never shown";
        EXPECT_TRUE(available.contains(frame->second))
            << w.className << ": frame " << text(frame->second).toStdString() << " at its first showing, not inside "
            << text(available).toStdString();
    }
}

// The main window at 1366 × 768 stays within the screen with every project:
// a project of 24 time steps shows its two time controls with the captions
// of the hour they show, and no caption that changes with the data (the
// hour, a pipe name, a phase of the run) widens the window, nor does the
// window stay wider when a steady project is opened after it.
class MainWindowOnASmallScreen : public corvane::testing::MainFormWithBuilder {
protected:
    void SetUp() override {
        useSmallScreen();
        MainFormWithBuilder::SetUp();
    }
    void expectOnTheScreen(const char* when) {
        for (int round = 0; round < 3; ++round) QApplication::processEvents();
        const QRect available = form->screen()->availableGeometry();
        EXPECT_TRUE(available.contains(form->frameGeometry()))
            << when << ": the main window's frame " << text(form->frameGeometry()).toStdString() << " on "
            << text(available).toStdString();
        EXPECT_LE(form->minimumSizeHint().width(), available.width()) << when;
    }
    // Every page of every page control of the main window shown in turn (the
    // map-option pages, the chart pages, the result-choice pages): none widens
    // the window from `width`, and each keeps it on the screen.
    void expectEveryPageKeepsTheWidth(int width) {
        for (QTabWidget* tabs : form->findChildren<QTabWidget*>()) {
            const int current = tabs->currentIndex();
            for (int page = 0; page < tabs->count(); ++page) {
                tabs->setCurrentIndex(page);
                const std::string when = (tabs->objectName() + QStringLiteral(" \"") + tabs->tabText(page) +
                                          QStringLiteral("\" shown"))
                                             .toStdString();
                expectOnTheScreen(when.c_str());
                EXPECT_EQ(form->width(), width) << when;
            }
            tabs->setCurrentIndex(current);
        }
    }
    // A project of 24 time steps converted, opened as a user opens it (both
    // time controls shown) and run.
    void runTheDayProject() {
        convertPipeViewProject("flow24.txt", true, "Day");
        ASSERT_EQ(model::ProjectSetupRecord.nSteps, 24u);
        ASSERT_TRUE(sink.entries().empty()) << sink.entries().front().text;
        chooser.answers.push_back(dir.file("Day.cvp"));
        builder->ProjectLoadBitBtn->click();
        ASSERT_TRUE(sink.entries().empty()) << sink.entries().front().text;
        ASSERT_FALSE(form->TimeToShowSpinEdit->isHidden());
        ASSERT_FALSE(form->TimeShowSpinEdit->isHidden());
        form->RunBitBtn->click();
        ASSERT_TRUE(sink.entries().empty()) << sink.entries().front().text;
    }
};

TEST_F(MainWindowOnASmallScreen, ItsWidthStaysWithinTheScreenWithEveryProject) {
    form->show();
    convertPipeViewProject("flow24.txt", true, "Day");
    ASSERT_EQ(model::ProjectSetupRecord.nSteps, 24u);
    ASSERT_FALSE(form->TimeToShowSpinEdit->isHidden());
    expectOnTheScreen("24 steps converted");
    ASSERT_TRUE(sink.entries().empty()) << sink.entries().front().text;
    // Opened as a user opens it: both time controls.
    chooser.answers.push_back(dir.file("Day.cvp"));
    builder->ProjectLoadBitBtn->click();
    ASSERT_TRUE(sink.entries().empty()) << sink.entries().front().text;
    ASSERT_FALSE(form->TimeShowSpinEdit->isHidden());
    expectOnTheScreen("24 steps opened");
    form->RunBitBtn->click();
    ASSERT_TRUE(sink.entries().empty()) << sink.entries().front().text;
    const int width = form->width();
    expectEveryPageKeepsTheWidth(width);
    for (const int time : {0, form->TimeToShowSpinEdit->maximum()}) {
        form->TimeToShowSpinEdit->setValue(time);
        form->TimeShowSpinEdit->setValue(time);
        // The caption says which hour the map shows, in a few characters.
        EXPECT_LE(form->TimeToShowStepLabel->text().size(), 11) << form->TimeToShowStepLabel->text().toStdString();
        expectOnTheScreen("a time of the 24 steps shown");
        EXPECT_EQ(form->width(), width);
    }
    // Captions of any length: the names of pipes and nodes, a phase of a run.
    const QString longText(80, QLatin1Char('W'));
    for (QLabel* caption : {form->TimeToShowStepLabel, form->TimeShowStepLabel, form->FromPipeLabel,
                            form->ToPIpeLabel, form->PipeValue3Label, form->ProgressLabel, form->TimePassedLabel,
                            form->PipeNameLabel, form->UpStrNodeLabel, form->DwStrNodeLabel})
        caption->setText(longText);
    expectOnTheScreen("captions of 80 characters");
    EXPECT_EQ(form->width(), width);
    expectEveryPageKeepsTheWidth(width);

    convertPipeViewProject("flow.txt", false, "Steady");
    ASSERT_TRUE(form->TimeToShowSpinEdit->isHidden());
    expectOnTheScreen("a steady project opened after it");
    EXPECT_LE(form->width(), width);
}

// Opening a project whose folder was copied whole tells, in one message box,
// which files beside the project file are used in place of the names of the
// folder it came from: two dozen long names. The box lies within the screen
// of 1366 × 768 with its OK button on it, and shows the message's words and
// every one of its names.
class CopiedFolderMessage : public corvane::testing::MainFormWithBuilder {
protected:
    void SetUp() override {
        useSmallScreen();
        MainFormWithBuilder::SetUp();
    }

    // The project `project` in `folder` of the fixture network and average
    // flows, under the input file names `network` and `flow` beside it,
    // converted and run.
    void convertedAndRun(const std::string& folder, const std::string& project, const std::string& network,
                         const std::string& flow) {
        chooser.answers.push_back(folder + "/" + project);
        builder->ProjectCreateBitBtn->click();
        for (const auto& [name, fixture] : {std::pair{network, "links/links.txt"}, std::pair{flow, "flow/average.txt"}})
            base::writeFileAtomic(folder + "/" + name,
                                  base::readWholeFile(std::string(CORVANE_FIXTURES) + "/" + fixture));
        chooser.answers.push_back(folder + "/" + network);
        builder->ConvertLinkBitBtn->click();
        chooser.answers.push_back(folder + "/" + flow);
        builder->ConvertFlowBitBtn->click();
        sink.clear();
        form->RunBitBtn->click();
        original = model::ProjectSetupRecord;
        ASSERT_FALSE(original.NetworkRecordFile.empty());
    }

    // The files of `folder` copied into its new subfolder `copyName`.
    static std::string copyFolder(const std::string& folder, const std::string& copyName) {
        const std::string copy = folder + "/" + copyName;
        std::filesystem::create_directory(copy);
        for (const auto& e : std::filesystem::directory_iterator(folder))
            if (e.is_regular_file()) std::filesystem::copy_file(e.path(), copy / e.path().filename());
        return copy;
    }

    // The project file `projectFile` of a copied folder opened; the box is
    // looked at from within its own event loop and answered. It must lie on
    // the screen with its OK button, and say the message's words and every
    // name it replaced of the folder the project came from. Its "old -> new"
    // lines are kept in `lines`.
    void open(const std::string& projectFile) {
        const std::string copy = std::filesystem::path(projectFile).parent_path().string();
        const std::string from = std::filesystem::path(original.ParFileName.utf8()).parent_path().string();
        QtMessageSink boxes(builder.get());
        builder->setMessageSink(&boxes);
        bool shown = false;
        QRect available, frame, ok;
        QString said;
        QTimer::singleShot(0, builder.get(), [&] {
            QWidget* box = QApplication::activeModalWidget();
            if (!box) return;
            shown = true;
            for (int round = 0; round < 3; ++round) QApplication::processEvents();
            available = box->screen()->availableGeometry();
            frame = box->frameGeometry();
            for (const QLabel* label : box->findChildren<QLabel*>()) said += label->text() + QLatin1Char('\n');
            for (const QPlainTextEdit* list : box->findChildren<QPlainTextEdit*>())
                said += list->toPlainText() + QLatin1Char('\n');
            auto* buttons = box->findChild<QDialogButtonBox*>();
            QPushButton* button = buttons ? buttons->button(QDialogButtonBox::Ok) : nullptr;
            if (button) ok = QRect(button->mapToGlobal(QPoint(0, 0)), button->size());
            if (button && button->isVisible()) {
                button->click();
            } else {
                box->close();
            }
        });
        chooser.answers.push_back(projectFile);
        builder->ProjectLoadBitBtn->click();
        builder->setMessageSink(&sink);
        ASSERT_TRUE(shown) << "no message box was shown";
        EXPECT_TRUE(available.contains(frame)) << "the box " << text(frame).toStdString() << " on "
                                               << text(available).toStdString();
        EXPECT_FALSE(ok.isNull()) << "the box has no OK button";
        EXPECT_TRUE(available.contains(ok)) << "its OK button " << text(ok).toStdString() << " on "
                                            << text(available).toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("names files in another folder. The files of the same names beside "
                                                 "the project file are used in their place:")))
            << said.toStdString();
        // Every name of the folder replaced, as "old -> new" (the files of the copy by their own names).
        const auto& r = model::ProjectSetupRecord;
        for (const auto& [was, now] : {std::pair{&original.NetworkFileName, &r.NetworkFileName},
                                       std::pair{&original.FlowFileName, &r.FlowFileName},
                                       std::pair{&original.ParFileName, &r.ParFileName},
                                       std::pair{&original.NetworkRecordFile, &r.NetworkRecordFile},
                                       std::pair{&original.FlowRecordFile, &r.FlowRecordFile},
                                       std::pair{&original.WaterHydFile, &r.WaterHydFile}}) {
            if (std::filesystem::path(was->utf8()).parent_path().string() != from) continue;
            EXPECT_EQ(std::filesystem::path(now->utf8()).parent_path().string(), copy);
            EXPECT_TRUE(said.contains(QString::fromStdString(was->utf8() + " -> " + now->utf8()))) << now->utf8();
        }
        lines.clear();
        for (const QString& line : said.split(QLatin1Char('\n')))
            if (line.contains(QStringLiteral(" -> "))) lines.push_back(line);
    }

    model::ProjectSetupRecordT original{};
    std::vector<QString> lines; // the "old -> new" lines the box said
};

TEST_F(CopiedFolderMessage, FitsTheScreenWithItsButtonOnIt) {
    convertedAndRun(dir.path(), "Town", "links.txt", "average.txt");
    open(copyFolder(dir.path(), "a copy of the whole project folder as it was received") + "/Town.cvp");
    EXPECT_GE(lines.size(), 20u);
}

// Lines of 430 to 500 pixels: narrower than the box, which is 500 pixels
// wide, but wider than the text it wraps within it (the box less its icon
// and margins), so that each takes two lines of the box and all of them
// reach below the screen, where each would fit on one line of the box's
// whole width. The project T lies in a folder of a short name, its input
// files beside it named so that its converted files are named about as long
// as its other files: the names of the folder's copy take lines of about one
// width, which the name of the copy sets. (The names of the calibration file
// and the callouts' record files are longer, and the parameter file's shorter.)
TEST_F(CopiedFolderMessage, WithLinesThatTheBoxWrapsFitsTheScreenWithItsButtonOnIt) {
    const corvane::testing::TempDir folder("cvXXXXXX");
    convertedAndRun(folder.path(), "T", "sewer_lines.txt", "daily_flows.txt");
    // And callouts, whose text files add lines of that width (their record files' are wider).
    for (const auto& [button, name, text] :
         {std::tuple{builder->ConvertXYcalloutsBitBtn, "xy_callouts.txt",
                     "X\tY\tLabel\tRed\tGreen\tBlue\r\n100\t200\tOutlet\t255\t0\t0\r\n"},
          std::tuple{builder->ConvertNodeCalloutsBitBtn, "node_labels.txt",
                     "Node\tText\tRed\tGreen\tBlue\r\nN2\tJunction\t0\t128\t255\r\n"}}) {
        base::writeFileAtomic(folder.path() + "/" + name, text);
        chooser.answers.push_back(folder.path() + "/" + name);
        button->click();
    }
    ASSERT_TRUE(sink.entries().empty()) << sink.entries().front().text;
    original = model::ProjectSetupRecord;
    ASSERT_FALSE(original.NodeCalloutRecordFile.empty());
    const QFontMetrics fm(QMessageBox().font());
    // The lines the message has for a copy into "c"; the widest of them but
    // those of the longer names for a copy named otherwise.
    const std::string probe = copyFolder(folder.path(), "c");
    auto record = original;
    const std::vector<std::string> probed = project::adoptFilesBesideProject(record, probe + "/T.cvp");
    ASSERT_GE(probed.size(), 24u);
    const auto widest = [&](const std::string& name) {
        int w = 0;
        for (std::string line : probed) {
            if (line.find("_AutoCalibration") != std::string::npos || line.find("Callouts") != std::string::npos)
                continue;
            if (const std::size_t at = line.find(probe + "/"); at != std::string::npos)
                line.replace(at, probe.size(), folder.path() + "/" + name);
            w = std::max(w, fm.horizontalAdvance(QString::fromStdString(line)));
        }
        return w;
    };
    const std::string phrase = "a_copy_of_the_whole_folder_as_it_was_received_by_mail";
    std::size_t length = 1;
    while (length < phrase.size() && widest(phrase.substr(0, length + 1)) <= 496) ++length;
    const std::string name = phrase.substr(0, length);
    if (widest(name) > 500) GTEST_SKIP() << "the temporary folder's path makes the lines wider than 500 pixels";
    std::filesystem::rename(probe, folder.path() + "/" + name);

    open(folder.path() + "/" + name + "/T.cvp");
    ASSERT_EQ(lines.size(), probed.size());
    // Most of them 430 to 500 pixels wide.
    std::size_t banded = 0;
    for (const QString& line : lines)
        if (const int width = fm.horizontalAdvance(line); width >= 430 && width <= 500) ++banded;
    EXPECT_GE(banded, 20u) << "lines of 430 to 500 pixels of " << lines.size();
}

// ---- Under a real window manager ----------------------------------------------------
// The process the window-manager test starts (WindowManagerFramesTest.cpp)
// shows every window of the program on its X display, where a window manager
// frames it: the frame the window manager first reports for each window, title
// bar included, must lie on the display's available area (the display less
// the window manager's panel), and the window opens with its frame centred on
// its owner's (within 2 pixels) unless moved into that area. And the main
// window with a project of 24 steps: no page of it widens it.

// The frame the window system first reports for each watched window: taken at
// the first event of the window's native window (its show, exposure, move or
// resize) after which the window system knows the frame, before anything
// reacts to that event.
class ReportedFirstFrames : public QObject {
public:
    ReportedFirstFrames() { QApplication::instance()->installEventFilter(this); }
    ~ReportedFirstFrames() override { QApplication::instance()->removeEventFilter(this); }
    void watch(const QWidget* window) {
        m_watched = window;
        m_frame.reset();
    }
    const std::optional<QRect>& frame() const { return m_frame; }

    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Expose:
        case QEvent::Move:
        case QEvent::Resize: break;
        default: return false;
        }
        if (!m_watched || m_frame || !watched->isWindowType() || m_watched->windowHandle() != watched) return false;
        auto* native = static_cast<QWindow*>(watched);
        if (!reportedWindowFrame(m_watched).isNull()) m_frame = native->frameGeometry();
        return false;
    }

private:
    const QWidget* m_watched = nullptr;
    std::optional<QRect> m_frame;
};

class FramesUnderAWindowManager : public ProgramWindows {
public:
    void TestBody() override {
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        // The window manager is there: it frames a window of its own test.
        {
            QWidget probe;
            probe.resize(200, 100);
            probe.show();
            ASSERT_TRUE(QTest::qWaitFor([&] { return !reportedWindowFrame(&probe).isNull(); }, 60000))
                << "no window manager framed a window";
        }
        ReportedFirstFrames first;
        QWidget* const main = form.get();
        for (const Window& w : programWindows()) {
            SCOPED_TRACE(w.className);
            QWidget* window = w.window();
            if (window && window->isVisible() && window != main) window->close();
            // The window it opens centred on, shown and framed before it, as
            // when the user opens it from there (the main window stays open).
            QWidget* const owner = w.owner ? w.owner() : main;
            const bool openedOwner = owner && !owner->isVisible();
            if (openedOwner) owner->show();
            if (owner) {
                ASSERT_TRUE(QTest::qWaitFor([&] { return !reportedWindowFrame(owner).isNull(); }, 30000))
                    << "the window it is centred on was never framed";
            }
            std::optional<QRect> ownerFrame;
            // Where it opens: centred on its owner's frame (or the available
            // area), moved only as far as the available area needs.
            const auto opensAt = [&](const QRect& frame) {
                QRect expected(QPoint(0, 0), frame.size());
                expected.moveCenter(ownerFrame ? ownerFrame->center() : available.center());
                return movedIntoArea(expected, available);
            };
            const auto centred = [&](const QRect& frame) {
                const QPoint off = frame.center() - opensAt(frame).center();
                return std::abs(off.x()) <= 2 && std::abs(off.y()) <= 2;
            };
            first.watch(window);
            bool framed = false;
            QRect opened;
            // A modal window is awaited and closed from within its own event loop.
            const auto await = [&] {
                QWidget* shown = w.window();
                framed = QTest::qWaitFor([&] { return first.frame().has_value(); }, 30000);
                // The window settles (the keeper's second look, a correction by
                // the reported frame, or of a move of the window manager's).
                QTest::qWait(0);
                // (Frames as the window system reports them to the native windows.)
                if (owner) ownerFrame = owner->windowHandle()->frameGeometry();
                if (shown) {
                    const QWindow* native = shown->windowHandle();
                    [[maybe_unused]] const bool settled =
                        QTest::qWaitFor([&] { return centred(native->frameGeometry()); }, 10000);
                    opened = native->frameGeometry();
                }
                if (shown && shown != main) shown->close();
            };
            if (w.opening == Opening::Modal) {
                QTimer timer;
                timer.setSingleShot(true);
                QObject::connect(&timer, &QTimer::timeout, await);
                timer.start(0);
                w.open();
            } else {
                w.open();
                await();
            }
            ASSERT_TRUE(framed) << w.className << " was never framed by the window manager";
            EXPECT_TRUE(available.contains(*first.frame()))
                << w.className << ": frame " << text(*first.frame()).toStdString()
                << " at its first showing, not inside " << text(available).toStdString();
            EXPECT_TRUE(centred(opened)) << w.className << ": opened at " << text(opened).toStdString() << ", not at "
                                         << text(opensAt(opened)).toStdString() << ", centred on "
                                         << (ownerFrame ? "its owner's frame " + text(*ownerFrame).toStdString()
                                                        : "the available area " + text(available).toStdString());
            if (openedOwner) owner->close();
        }
    }
};

// The main window under the window manager with a project of 24 time steps,
// run: no page of any of its page controls widens it, and its frame stays on
// the available area.
class MainWindowPagesUnderAWindowManager : public MainWindowOnASmallScreen {
public:
    void TestBody() override {
        form->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !reportedWindowFrame(form.get()).isNull(); }, 60000))
            << "no window manager framed the main window";
        runTheDayProject();
        if (HasFatalFailure()) return;
        expectOnTheScreen("the project of 24 steps run");
        expectEveryPageKeepsTheWidth(form->width());
    }
};

// A message box of a dialog the user moved off the screen's centre opens over
// that dialog, as a message box places itself over the window that shows it:
// its frame centred on the dialog's frame as far as the frame the window
// manager puts around it (the box is placed by its client area, before it is
// framed), and moved only as far as the available area needs. So does the
// scrolled form of a message taller than the screen. The dialog is the
// settings dialog with its own message boxes: a field it refuses, and a long
// list it tells.
class MessageBoxesUnderAWindowManager : public corvane::testing::MainFormWithBuilder {
public:
    void SetUp() override {
        useSmallScreen();
        MainFormWithBuilder::SetUp();
    }

    // Waits for the window system to have framed and shown `window`.
    static bool framed(const QWidget* window) {
        return QTest::qWaitFor(
            [&] {
                const QWindow* native = window->windowHandle();
                return native && native->isExposed() && !reportedWindowFrame(window).isNull();
            },
            30000);
    }

    void TestBody() override {
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        convertedProject();
        form->show();
        ASSERT_TRUE(framed(form.get())) << "no window manager framed the main window";
        TCV_SetupForm dialog(form.get(), form.get());
        dialog.show();
        ASSERT_TRUE(framed(&dialog)) << "the settings dialog was never framed";
        // Dragged to the top right of the screen: its centre is off the
        // screen's centre and far from the screen's top-left corner.
        const QMargins frame = reportedWindowFrame(&dialog);
        const QRect moved(
            QPoint(available.right() - frame.right() - dialog.width() - 20, available.top() + frame.top() + 20),
            dialog.size());
        placeClient(&dialog, moved);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return dialog.windowHandle()->geometry().topLeft() == moved.topLeft(); }, 30000))
            << "the dialog was not moved to " << text(moved).toStdString() << ": it is at "
            << text(dialog.windowHandle()->geometry()).toStdString();
        const QRect dialogFrame = dialog.windowHandle()->frameGeometry();
        ASSERT_GT(std::abs(dialogFrame.center().x() - available.center().x()), 100) << text(dialogFrame).toStdString();

        std::string list = "The files of this project:";
        for (int line = 1; line <= 80; ++line) list += "\n" + dir.file("file " + std::to_string(line) + ".txt");
        struct Case {
            const char* what;
            std::function<void()> show;
        };
        const Case cases[] = {
            {"a refused field",
             [&] {
                 dialog.findChild<QLineEdit*>(QStringLiteral("MaxDistanceEdit"))->setText(QStringLiteral("1.5"));
                 dialog.OKBitBtn->click();
             }},
            {"a message taller than the screen", [&] { QtMessageSink(&dialog).inform(list); }},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            // The box is looked at from within its own event loop, once the
            // window manager has framed it, and closed.
            bool shown = false;
            bool boxFramed = false;
            QRect opened;
            const auto centred = [&](const QRect& box) {
                QRect expected(QPoint(0, 0), box.size());
                expected.moveCenter(dialogFrame.center());
                expected = movedIntoArea(expected, available);
                const QMargins m = frame;
                return std::abs(box.center().x() - expected.center().x()) <= m.left() + m.right() &&
                       std::abs(box.center().y() - expected.center().y()) <= m.top() + m.bottom();
            };
            QTimer watch;
            QObject::connect(&watch, &QTimer::timeout, [&] {
                QWidget* box = QApplication::activeModalWidget();
                if (!box || box == &dialog || !box->isVisible()) return;
                watch.stop();
                shown = true;
                boxFramed = framed(box);
                if (boxFramed) {
                    const QWindow* native = box->windowHandle();
                    // Settled: a correction of the window manager's, or of the form's own.
                    [[maybe_unused]] const bool settled =
                        QTest::qWaitFor([&] { return centred(native->frameGeometry()); }, 10000);
                    opened = native->frameGeometry();
                }
                box->close();
            });
            watch.start(10);
            c.show();
            watch.stop();
            ASSERT_TRUE(shown) << "no message box was shown";
            ASSERT_TRUE(boxFramed) << "the message box was never framed";
            EXPECT_TRUE(available.contains(opened)) << text(opened).toStdString();
            EXPECT_TRUE(centred(opened)) << "the box opened at " << text(opened).toStdString()
                                         << ", not centred on the dialog's frame " << text(dialogFrame).toStdString();
        }
    }
};

// Registered only in the process the window-manager test starts.
const bool g_framesUnderAWindowManager = [] {
    if (!underWindowManager()) return false;
    ::testing::RegisterTest("WindowManagerChild", "EveryWindowsFrameIsOnTheScreenAtItsFirstShowing", nullptr, nullptr,
                            __FILE__, __LINE__, []() -> ProgramWindows* { return new FramesUnderAWindowManager; });
    ::testing::RegisterTest("WindowManagerChildMainWindow", "NoPageWidensIt", nullptr, nullptr, __FILE__, __LINE__,
                            []() -> MainWindowOnASmallScreen* { return new MainWindowPagesUnderAWindowManager; });
    ::testing::RegisterTest("WindowManagerMessageBoxChild", "OpensCentredOverItsDialog", nullptr, nullptr, __FILE__,
                            __LINE__, []() -> corvane::testing::MainFormWithBuilder* {
                                return new MessageBoxesUnderAWindowManager;
                            });
    return true;
}();

// The largest difference, in any colour channel, between a pixel of `image`
// and `background`.
int contrast(const QImage& image, const QColor& background) {
    int most = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            most = std::max({most, std::abs(c.red() - background.red()), std::abs(c.green() - background.green()),
                             std::abs(c.blue() - background.blue())});
        }
    return most;
}

// An unticked check box, an unticked row of a check list and an unchosen radio
// button stand out from their background, in the program's dark style and in
// the plain look it keeps when that style cannot be applied; a tick still
// changes the box.
class UntickedIndicators : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { useSmallScreen(); }
    // The widget in the style of this case, without a caption, so that all it
    // shows is its indicator.
    template <typename W>
    std::unique_ptr<W> shown() {
        auto w = std::make_unique<W>();
        if (!GetParam()) {
            w->setStyle(m_plain.get());
            w->setPalette(m_plain->standardPalette());
        }
        w->resize(60, 30);
        return w;
    }
    std::unique_ptr<QStyle> m_plain{QStyleFactory::create(QStringLiteral("Fusion"))};
};

constexpr int kVisible = 40;

TEST_P(UntickedIndicators, StandOutFromTheirBackground) {
    ASSERT_TRUE(m_plain);
    auto box = shown<QCheckBox>();
    const QImage unticked = box->grab().toImage();
    EXPECT_GE(contrast(unticked, box->palette().color(QPalette::Window)), kVisible) << "check box";
    box->setChecked(true);
    EXPECT_NE(box->grab().toImage(), unticked) << "the tick shows";

    auto radio = shown<QRadioButton>();
    EXPECT_GE(contrast(radio->grab().toImage(), radio->palette().color(QPalette::Window)), kVisible) << "radio button";

    auto list = shown<QListWidget>();
    list->setFrameShape(QFrame::NoFrame);
    auto* item = new QListWidgetItem(QString(), list.get());
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
    list->show();
    QApplication::processEvents();
    const QImage row = list->viewport()->grab(list->visualItemRect(item)).toImage();
    list->hide();
    EXPECT_GE(contrast(row, list->palette().color(QPalette::Base)), kVisible) << "check list row";
}

INSTANTIATE_TEST_SUITE_P(Styles, UntickedIndicators, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& style) {
                             return style.param ? std::string("Dark") : std::string("Plain");
                         });

} // namespace
