/*
 * The project builder window: one button per input file that runs its conversion in the project
 * code, labels with the file names, buttons that open the conversion logs, and an elapsed-time
 * label driven by a one-second timer. FormUi hands the window to the computing code as a
 * BuilderUi, so conversions can ask questions, choose files, show progress and colour buttons
 * without knowing Qt. Every command sets m_conversionRunning around its project call:
 * refreshEnabling then disables every routed control, closeEvent refuses to close, and a changed
 * project is not read again. A project changed by another program is read again only from the
 * event loop's aboutToBlock signal, when the program is idle.
 */
#include "project/forms/BuildInputForm.h"
#include "project/forms/DialogFileChooser.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "base/DateTime.h"
#include "base/FileIO.h"
#include "model/Globals.h"
#include "model/ParSetRecord.h"
#include "model/ProjectSetupRecord.h"
#include "project/NetworkConversion.h"
#include "project/ProjectBuilder.h"
#include "project/ProjectDiskWatch.h"
#include "project/ProjectFiles.h"
#include "project/ProjectLock.h"
#include "project/conversions/FlowConversion.h"
#include "project/conversions/DosingConversion.h"
#include "project/conversions/MatterConversion.h"
#include "project/conversions/RestrictionConversion.h"
#include "project/conversions/NodeConversion.h"
#include "project/conversions/AirFlowConversion.h"
#include "project/conversions/ReloadAllDataFiles.h"
#include "project/conversions/SedimentConversion.h"
#include "ui/platform/PathLabel.h"
#include "ui/platform/QtText.h"
#include "ui/platform/WindowPlacement.h"

namespace corvane::ui {

// Starts null; nothing in this file assigns it.
TCV_BuildInputForm* CV_BuildInputForm = nullptr;

namespace {

using model::ProjectSetupRecord;

// The ButtonText colour used for FontColour::Purple.
const QColor kPurple(128, 0, 128);

// The builder that reads the project again when another program changed it.
TCV_BuildInputForm* g_reader = nullptr;

} // namespace

// The window as the computing code sees it.
class TCV_BuildInputForm::FormUi : public project::BuilderUi {
public:
    // FormUi only holds a reference to the form; the form owns it through m_ui, so it never
    // outlives the window it points to.
    explicit FormUi(TCV_BuildInputForm& form) : m_form(form) {}

    // Reads m_sink at every call, so a sink installed later by setMessageSink takes effect for
    // every message after it, even within a running conversion.
    base::MsgButton message(base::MsgKind kind, const std::string& text, unsigned buttons,
                            base::MsgButton defaultButton) override {
        return m_form.m_sink->message(kind, text, buttons, defaultButton);
    }
    // Same for the chooser: whatever setFileChooser installed last, or the dialog-based default.
    std::optional<std::string> chooseFileToOpen(const project::FileDialogRequest& r) override {
        return m_form.m_chooser->chooseFileToOpen(r);
    }
    std::optional<std::string> chooseFileToSave(const project::FileDialogRequest& r) override {
        return m_form.m_chooser->chooseFileToSave(r);
    }
    // ProcessLabel wraps long text (set in buildControls), so a long step text never widens the
    // window.
    void setProcessText(const std::string& text) override { m_form.ProcessLabel->setText(toQ(text)); }
    void setElapsedText(const std::string& text) override { m_form.TimeLabel->setText(toQ(text)); }
    // Timer1 ticks every 1000 ms and each tick calls Timer1Timer, which rewrites TimeLabel;
    // stopping it freezes the last shown time.
    void setElapsedTimerRunning(bool running) override {
        if (running)
            m_form.Timer1->start();
        else
            m_form.Timer1->stop();
    }
    // A button whose colour was never set reports WindowText, so the computing code sees every
    // button as plain until it colours one.
    project::FontColour buttonFontColour(project::BuilderButton b) override {
        const auto it = m_form.m_fontColours.find(b);
        return it == m_form.m_fontColours.end() ? project::FontColour::WindowText : it->second;
    }
    void setButtonFontColour(project::BuilderButton b, project::FontColour colour) override {
        // Stored before painting, so buttonFontColour returns what was asked even if the palette
        // draws it differently.
        m_form.m_fontColours[b] = colour;
        QPushButton* button = m_form.buttonFor(b);
        QPalette palette = button->palette();
        switch (colour) {
        // Plain text takes the application palette's WindowText colour, not ButtonText, so a reset
        // button matches the window's text colour.
        case project::FontColour::WindowText:
            palette.setColor(QPalette::ButtonText, QApplication::palette().color(QPalette::WindowText));
            break;
        case project::FontColour::Red: palette.setColor(QPalette::ButtonText, Qt::red); break;
        case project::FontColour::Blue: palette.setColor(QPalette::ButtonText, Qt::blue); break;
        case project::FontColour::Purple: palette.setColor(QPalette::ButtonText, kPurple); break;
        }
        button->setPalette(palette);
    }
    void beep() override { QApplication::beep(); }
    // Without a main window the progress text is dropped.
    void setMainProgressText(const std::string& text) override {
        if (m_form.m_main) m_form.m_main->setProgressText(text);
    }
    void processPendingEvents() override {
        // A command these messages start is another command than the conversion.
        const project::PendingEventsScope events;
        // This runs queued clicks during a conversion; every command handler below returns at once
        // while m_conversionRunning or project::conversionRunning() is set, so none of them starts
        // inside the running one.
        QCoreApplication::processEvents();
    }
    // Qt stacks override cursors, so each set must be matched by one restore; the m_busyCursor
    // guard makes repeated calls with the same value do nothing, and the destructor restores one
    // left set.
    void setBusyCursor(bool busy) override {
        if (busy == m_form.m_busyCursor) return;
        m_form.m_busyCursor = busy;
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    }
    // The conversion reports the flow variation it loaded, and the check box follows it so the
    // next conversion passes the same value.
    void flowVariationLoaded(bool flowVariation) override { m_form.FlowVarCheckBox->setChecked(flowVariation); }

private:
    TCV_BuildInputForm& m_form;
};

// The order matters: buildControls creates the widgets and the two file dialogs, the default
// chooser needs those dialogs, and the connections and the first refreshEnabling need the buttons.
TCV_BuildInputForm::TCV_BuildInputForm(BuilderMainWindow* mainWindow, QWidget* parent)
    : QWidget(parent, Qt::Window), m_main(mainWindow), m_defaultSink(this), m_sink(&m_defaultSink),
      m_ui(std::make_unique<FormUi>(*this)) {
    setObjectName(QStringLiteral("CV_BuildInputForm"));
    setWindowTitle(QStringLiteral("Build a project"));
    // Placed at its first showing (fitToScreen), kept on the screen by the
    // frame the window system reports.
    keepOnScreen(this);
    buildControls();
    // Takes the dialogs made in buildControls; m_chooser points to it until setFileChooser
    // replaces it.
    m_defaultChooser = std::make_unique<DialogFileChooser>(this, OpenDialog1, SaveDialog1);
    m_chooser = m_defaultChooser.get();

    // Each button calls its handler; dosing and restrictions go to ConvertDosing and
    // ConvertRestriction, the others to handlers named after the button.
    connect(ProjectCreateBitBtn, &QPushButton::clicked, this, &TCV_BuildInputForm::ProjectCreateBitBtnClick);
    connect(ProjectLoadBitBtn, &QPushButton::clicked, this, &TCV_BuildInputForm::ProjectLoadBitBtnClick);
    connect(ConvertLinkBitBtn, &QPushButton::clicked, this, &TCV_BuildInputForm::ConvertLinkBitBtnClick);
    connect(ConvertFlowBitBtn, &QPushButton::clicked, this, &TCV_BuildInputForm::ConvertFlowBitBtnClick);
    connect(ConvertMatterBitBtn, &QPushButton::clicked, this, &TCV_BuildInputForm::ConvertMatterBitBtnClick);
    connect(ConvertDosingBitBtn, &QPushButton::clicked, this, &TCV_BuildInputForm::ConvertDosing);
    connect(ClearDosingBitBtn, &QPushButton::clicked, this, &TCV_BuildInputForm::ClearDosingBitBtnClick);
    connect(ConvertFlowRestrictionBitBtn, &QPushButton::clicked, this, &TCV_BuildInputForm::ConvertRestriction);
    connect(ClearDividersBitBtn, &QPushButton::clicked, this, &TCV_BuildInputForm::ClearDividersBitBtnClick);
    connect(ConvertNodesBitBtn, &QPushButton::clicked, this, &TCV_BuildInputForm::ConvertNodesBitBtnClick);
    connect(ConvertSedDataBitBtn, &QPushButton::clicked, this, &TCV_BuildInputForm::ConvertSedDataBitBtnClick);
    connect(ConvertGasFlowBitBtn, &QPushButton::clicked, this, &TCV_BuildInputForm::ConvertGasFlowBitBtnClick);
    connect(ConvertXYcalloutsBitBtn, &QPushButton::clicked, this,
            &TCV_BuildInputForm::ConvertXYcalloutsBitBtnClick);
    connect(ConvertNodeCalloutsBitBtn, &QPushButton::clicked, this,
            &TCV_BuildInputForm::ConvertNodeCalloutsBitBtnClick);
    connect(ConvertGasEqNodesBitBtn, &QPushButton::clicked, this,
            &TCV_BuildInputForm::ConvertGasEqNodesBitBtnClick);
    connect(ReloadBitBtn, &QPushButton::clicked, this, &TCV_BuildInputForm::ReloadBitBtnClick);
    connect(ForceRecalcBitBtn, &QPushButton::clicked, this, &TCV_BuildInputForm::ForceRecalcBitBtnClick);
    connect(ParameterSetupBitBtn, &QPushButton::clicked, this, &TCV_BuildInputForm::ParameterSetupBitBtnClick);
    connect(InfoLogNetworkBitBtn, &QPushButton::clicked, this, &TCV_BuildInputForm::InfoLogNetworkBitBtnClick);
    connect(ProblemLogNetworkBitBtn, &QPushButton::clicked, this,
            &TCV_BuildInputForm::ProblemLogNetworkBitBtnClick);
    connect(InfoLogFlowBitBtn, &QPushButton::clicked, this, &TCV_BuildInputForm::InfoLogFlowBitBtnClick);
    connect(ProblemLogFlowBitBtn, &QPushButton::clicked, this, &TCV_BuildInputForm::ProblemLogFlowBitBtnClick);
    connect(CloseBitBtn, &QPushButton::clicked, this, &TCV_BuildInputForm::CloseBitBtnClick);
    connect(Timer1, &QTimer::timeout, this, &TCV_BuildInputForm::Timer1Timer);
    // The first enabling, before any project file is known.
    refreshEnabling();

    // A project another program changed is read again by this window, as
    // soon as no command of the program is running: when the event loop of
    // the program waits for the user again.
    g_reader = this;
    // The reloader captures this; the destructor clears it, but only while this window is still
    // g_reader.
    project::setProjectReloader([this] { readProjectAgain(); });
    // aboutToBlock fires each time the event loop is about to wait for events. Without a
    // dispatcher instance no connection is made and a changed project is never read again by this
    // window.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &TCV_BuildInputForm::readChangedProjectWhenIdle);
}

// Restores an override cursor left by setBusyCursor(true), so the application cursor does not stay
// busy after the window goes.
TCV_BuildInputForm::~TCV_BuildInputForm() {
    if (m_busyCursor) QApplication::restoreOverrideCursor();
    // Another builder window may have registered since; its reloader is kept.
    if (g_reader == this) {
        project::setProjectReloader(nullptr);
        g_reader = nullptr;
    }
}

void TCV_BuildInputForm::readChangedProjectWhenIdle() {
    // Not while a conversion runs or a modal window waits (a nested loop):
    // what they hold of the project would be read away under them.
    if (!project::reloadPending() || m_conversionRunning || QThread::currentThread()->loopLevel() > 1) return;
    // Reached only at the outermost event loop, with no conversion running and a reload pending.
    project::reloadChangedProject();
}

void TCV_BuildInputForm::readProjectAgain() {
    // Reading the project again drops the edits of the network held only in
    // memory: the user is asked first. No keeps them, to be exported; the
    // project stays as the other program left it, and what the window would
    // write over that change is refused again.
    if (!project::mayDropUnexportedEdits(*m_ui, "read the project again")) return;
    // Any result other than Done still refreshes the window from the project record as it now
    // stands; Done also updates the main window through showOpenedProject.
    if (project::reopenProject(*m_ui) != project::CommandResult::Done) {
        FormShow();
        return;
    }
    showOpenedProject();
}

// Null restores the window's own sink, so the pointer is never null.
void TCV_BuildInputForm::setMessageSink(base::MessageSink* sink) { m_sink = sink ? sink : &m_defaultSink; }

// Null restores the dialog-based chooser made in the constructor.
void TCV_BuildInputForm::setFileChooser(FileChooser* chooser) {
    m_chooser = chooser ? chooser : m_defaultChooser.get();
}

// The object name lets code find the button by name; the parent owns it.
QPushButton* TCV_BuildInputForm::button(const char* name, const QString& caption, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// File names are shown in a PathLabel, with no text until refreshLabels fills it.
QLabel* TCV_BuildInputForm::pathLabel(const char* name, QWidget* parent) {
    auto* l = new PathLabel(QString(), parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

QLabel* TCV_BuildInputForm::label(const char* name, const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

// The window layout has three parts: the project panel, the scroll area with the input and log
// panels, and the status panel. Only the scroll area stretches.
void TCV_BuildInputForm::buildControls() {
    // The project panel on top and the status panel with Close at the bottom
    // stay in view; the input and log panels between them scroll when the
    // screen is too low for them.
    auto* window = new QVBoxLayout(this);
    window->setSpacing(4);
    // Kept in m_inputScroll because fitToScreen measures it.
    auto* scroll = m_inputScroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("InputScrollArea"));
    // The inner widget follows the viewport's width; with the horizontal bar off, the width comes
    // from the minimum set below.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* inputs = new QWidget(scroll);
    auto* outer = new QVBoxLayout(inputs);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(2);

    // Project panel.
    auto* projectPanel = new QGroupBox(this);
    auto* projectLayout = new QGridLayout(projectPanel);
    ProjectCreateBitBtn = button("ProjectCreateBitBtn", QStringLiteral("Create a new project"), projectPanel);
    ProjectLoadBitBtn = button("ProjectLoadBitBtn", QStringLiteral("Load an existing project"), projectPanel);
    ReloadBitBtn = button("ReloadBitBtn", QStringLiteral("Reload all data files"), projectPanel);
    ForceRecalcBitBtn = button("ForceRecalcBitBtn", QStringLiteral("Force hydraulic recalculation"), projectPanel);
    ParameterSetupBitBtn =
        button("ParameterSetupBitBtn", QStringLiteral("Default units and parameters"), projectPanel);
    Label12 = pathLabel("Label12", projectPanel);
    projectLayout->addWidget(ProjectCreateBitBtn, 0, 0);
    projectLayout->addWidget(ProjectLoadBitBtn, 0, 1);
    projectLayout->addWidget(ReloadBitBtn, 0, 2);
    projectLayout->addWidget(ForceRecalcBitBtn, 1, 0);
    projectLayout->addWidget(ParameterSetupBitBtn, 1, 1);
    projectLayout->addWidget(Label12, 2, 0, 1, 3);
    window->addWidget(projectPanel);

    // One panel per input file: its button, its file label and its extras.
    auto input = [&](QPushButton*& b, const char* bName, const char* caption, QLabel*& l, const char* lName,
                     std::initializer_list<QWidget*> extras = {}) {
        // The panels go on the scrolled widget, one after another in call order.
        auto* panel = new QGroupBox(inputs);
        auto* row = new QHBoxLayout(panel);
        row->setContentsMargins(6, 3, 6, 3);
        b = button(bName, QString::fromUtf8(caption), panel);
        l = pathLabel(lName, panel);
        row->addWidget(b);
        row->addWidget(l, 1);
        for (QWidget* w : extras) {
            w->setParent(panel);
            row->addWidget(w);
        }
        outer->addWidget(panel);
    };
    // Created without a parent; input() moves each into the panel it belongs to.
    FlowVarCheckBox = new QCheckBox(QStringLiteral("Run flow variations"));
    FlowVarCheckBox->setObjectName(QStringLiteral("FlowVarCheckBox"));
    ClearDividersBitBtn = button("ClearDividersBitBtn", QStringLiteral("Clear divisions"), nullptr);
    ClearDosingBitBtn = button("ClearDosingBitBtn", QStringLiteral("Clear all dosing"), nullptr);
    // The order of these calls is the order of the panels, top to bottom.
    input(ConvertLinkBitBtn, "ConvertLinkBitBtn", "Convert network file", FileTxtNetworkNameLabel,
          "FileTxtNetworkNameLabel");
    input(ConvertFlowBitBtn, "ConvertFlowBitBtn", "Convert flow file", FileTxtWaterFlowNameLabel,
          "FileTxtWaterFlowNameLabel", {FlowVarCheckBox});
    input(ConvertFlowRestrictionBitBtn, "ConvertFlowRestrictionBitBtn", "Convert flow restrictions",
          FileTxtRestrictedNameLabel, "FileTxtRestrictedNameLabel", {ClearDividersBitBtn});
    input(ConvertGasFlowBitBtn, "ConvertGasFlowBitBtn", "Convert air flow file", FileTxtGasFlowNameLabel,
          "FileTxtGasFlowNameLabel");
    input(ConvertMatterBitBtn, "ConvertMatterBitBtn", "Convert matter file", FileTxtMatterNameLabel,
          "FileTxtMatterNameLabel");
    input(ConvertDosingBitBtn, "ConvertDosingBitBtn", "Convert chemicial dosing", FileTxtDosingNameLabel,
          "FileTxtDosingNameLabel", {ClearDosingBitBtn});
    input(ConvertSedDataBitBtn, "ConvertSedDataBitBtn", "Convert sediment data", FileTxtSedDataLabel,
          "FileTxtSedDataLabel");
    input(ConvertNodesBitBtn, "ConvertNodesBitBtn", "Convert node data", FileTxtNodesNameLabel,
          "FileTxtNodesNameLabel");
    input(ConvertXYcalloutsBitBtn, "ConvertXYcalloutsBitBtn", "Convert (x,y) callouts", FileTxtXYcallouts,
          "FileTxtXYcallouts");
    input(ConvertNodeCalloutsBitBtn, "ConvertNodeCalloutsBitBtn", "Convert node callouts", FileTxtNodeCallouts,
          "FileTxtNodeCallouts");
    input(ConvertGasEqNodesBitBtn, "ConvertGasEqNodesBitBtn", "Convert gas eq. callouts", FileTxtGasEqNodesLabel,
          "FileTxtGasEqNodesLabel");

    // Only five inputs and the check box carry tool tips.
    ConvertLinkBitBtn->setToolTip(QStringLiteral(
        "This file contains all the pipes of the system. The model cannot run without having loaded a link file"));
    ConvertFlowBitBtn->setToolTip(QStringLiteral("The file contains flow into the nodes of the system. The model "
                                                 "cannot run without having loaded a flow file"));
    FlowVarCheckBox->setToolTip(QStringLiteral("When the flow file is loaded, it is optional to load it as an "
                                               "average flow or as a flow variation pattern"));
    ConvertMatterBitBtn->setToolTip(QStringLiteral(
        "This file contains compound concentrations, for example COD, pH, and so on. If no file is loaded, the "
        "average composition as given in the setup is used"));
    ConvertFlowRestrictionBitBtn->setToolTip(QStringLiteral(
        "This file contains restrictions in flow. For example if a pipe has a limited capacity or there are two "
        "parallel pipes where only one is open. The file is optional"));
    ConvertDosingBitBtn->setToolTip(QStringLiteral("This file contains addition of chemicals to nodes. For example "
                                                   "iron, nitrate, oxygen, acid, or base. The file is optional"));

    // Log panel.
    auto* logPanel = new QGroupBox(inputs);
    auto* logLayout = new QGridLayout(logPanel);
    InfoLogNetworkBitBtn = button("InfoLogNetworkBitBtn", QStringLiteral("Informations on conversion of"), logPanel);
    ProblemLogNetworkBitBtn = button("ProblemLogNetworkBitBtn", QStringLiteral("Problems by conversion of"), logPanel);
    LinksProblemsInfoLabel = pathLabel("LinksProblemsInfoLabel", logPanel);
    InfoLogFlowBitBtn = button("InfoLogFlowBitBtn", QStringLiteral("Informations on conversion of"), logPanel);
    ProblemLogFlowBitBtn = button("ProblemLogFlowBitBtn", QStringLiteral("Problems by conversion of"), logPanel);
    FlowProblemsInfoLabel = pathLabel("FlowProblemsInfoLabel", logPanel);
    logLayout->addWidget(InfoLogNetworkBitBtn, 0, 0);
    logLayout->addWidget(ProblemLogNetworkBitBtn, 0, 1);
    logLayout->addWidget(LinksProblemsInfoLabel, 0, 2);
    logLayout->addWidget(InfoLogFlowBitBtn, 1, 0);
    logLayout->addWidget(ProblemLogFlowBitBtn, 1, 1);
    logLayout->addWidget(FlowProblemsInfoLabel, 1, 2);
    logLayout->setColumnStretch(2, 1);
    outer->addWidget(logPanel);
    // The stretch pushes the panels to the top when there is more height than they need.
    outer->addStretch(1);
    scroll->setWidget(inputs);
    // As wide as the panels need; a vertical scroll bar beside them when shown.
    scroll->setMinimumWidth(inputs->minimumSizeHint().width() + scroll->verticalScrollBar()->sizeHint().width());
    // Stretch 1: the scroll area takes all spare height, and the project and status panels keep
    // their size.
    window->addWidget(scroll, 1);

    // Status panel.
    auto* statusPanel = new QGroupBox(this);
    auto* statusLayout = new QHBoxLayout(statusPanel);
    TimeLabel = label("TimeLabel", QStringLiteral("Time passed: "), statusPanel);
    ProcessLabel = label("ProcessLabel", QStringLiteral("Processing: "), statusPanel);
    // A long step text wraps instead of widening the window.
    ProcessLabel->setWordWrap(true);
    CloseBitBtn = button("CloseBitBtn", QStringLiteral("Close"), statusPanel);
    statusLayout->addWidget(TimeLabel);
    statusLayout->addWidget(ProcessLabel, 1);
    statusLayout->addWidget(CloseBitBtn);
    window->addWidget(statusPanel);

    // Hidden dialogs reused by DialogFileChooser. ExistingFile lets only an existing file be
    // chosen to open.
    OpenDialog1 = new QFileDialog(this);
    OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
    OpenDialog1->setFileMode(QFileDialog::ExistingFile);
    SaveDialog1 = new QFileDialog(this);
    SaveDialog1->setObjectName(QStringLiteral("SaveDialog1"));
    SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // Only the interval is set here; setElapsedTimerRunning starts and stops it.
    Timer1->setInterval(1000);
}

// The only way the computing code names a button. Each enumerator shown has its case; the last
// return is reached only by a value outside them, which falls back to the network button.
QPushButton* TCV_BuildInputForm::buttonFor(project::BuilderButton b) const {
    switch (b) {
    case project::BuilderButton::ConvertLink: return ConvertLinkBitBtn;
    case project::BuilderButton::ConvertFlow: return ConvertFlowBitBtn;
    case project::BuilderButton::ConvertMatter: return ConvertMatterBitBtn;
    case project::BuilderButton::ConvertNodes: return ConvertNodesBitBtn;
    case project::BuilderButton::ConvertSedData: return ConvertSedDataBitBtn;
    case project::BuilderButton::InfoLogNetwork: return InfoLogNetworkBitBtn;
    case project::BuilderButton::ProblemLogNetwork: return ProblemLogNetworkBitBtn;
    case project::BuilderButton::InfoLogFlow: return InfoLogFlowBitBtn;
    case project::BuilderButton::ProblemLogFlow: return ProblemLogFlowBitBtn;
    case project::BuilderButton::ConvertDosing: return ConvertDosingBitBtn;
    case project::BuilderButton::ConvertFlowRestriction: return ConvertFlowRestrictionBitBtn;
    case project::BuilderButton::ConvertGasFlow: return ConvertGasFlowBitBtn;
    case project::BuilderButton::ConvertXYcallouts: return ConvertXYcalloutsBitBtn;
    case project::BuilderButton::ConvertNodeCallouts: return ConvertNodeCalloutsBitBtn;
    case project::BuilderButton::ConvertGasEqNodes: return ConvertGasEqNodesBitBtn;
    }
    return ConvertLinkBitBtn;
}

// The rule applies only while no conversion runs; during one every control routed here is
// disabled, Close included.
void TCV_BuildInputForm::setCommandEnabled(QWidget* control, bool ruleAllows) {
    control->setEnabled(ruleAllows && !m_conversionRunning);
}

// The network and flow file names each appear twice, once beside the input button and once beside
// its log buttons.
void TCV_BuildInputForm::refreshLabels() {
    const auto& r = ProjectSetupRecord;
    Label12->setText(toQ(project::currentProjectFile()));
    FileTxtNetworkNameLabel->setText(toQ(r.NetworkFileName.utf8()));
    LinksProblemsInfoLabel->setText(toQ(r.NetworkFileName.utf8()));
    FileTxtWaterFlowNameLabel->setText(toQ(r.FlowFileName.utf8()));
    FlowProblemsInfoLabel->setText(toQ(r.FlowFileName.utf8()));
    FileTxtGasFlowNameLabel->setText(toQ(r.AirFlowFileName.utf8()));
    FileTxtDosingNameLabel->setText(toQ(r.DosingFileName.utf8()));
    FileTxtRestrictedNameLabel->setText(toQ(r.RestrictionFileName.utf8()));
    FileTxtMatterNameLabel->setText(toQ(r.MatterFileName.utf8()));
    FileTxtNodesNameLabel->setText(toQ(r.NodeFileName.utf8()));
    FileTxtSedDataLabel->setText(toQ(r.SedimentFileName.utf8()));
    FileTxtXYcallouts->setText(toQ(r.XYCalloutFileName.utf8()));
    FileTxtNodeCallouts->setText(toQ(r.NodeCalloutFileName.utf8()));
    FileTxtGasEqNodesLabel->setText(toQ(r.GasEqCalloutFileName.utf8()));
}

// The enabling follows from which files of the project exist.
void TCV_BuildInputForm::refreshEnabling() {
    // Example: a project whose network record file exists but whose flow record file does not has
    // Convert flow, the check box, sediment and the three callout buttons enabled, while air flow,
    // matter, dosing, restrictions and node data stay disabled until a flow is converted.
    const auto& r = ProjectSetupRecord;
    const std::string projectFile = project::currentProjectFile();
    // An empty name counts as missing without asking the file system.
    const bool projectExists = !projectFile.empty() && base::fileExists(projectFile);
    const bool networkExists = !r.NetworkRecordFile.empty() && base::fileExists(r.NetworkRecordFile.utf8());
    const bool flowExists = !r.FlowRecordFile.empty() && base::fileExists(r.FlowRecordFile.utf8());

    setCommandEnabled(ConvertLinkBitBtn, projectExists);
    for (QWidget* w : std::initializer_list<QWidget*>{ConvertFlowBitBtn, FlowVarCheckBox, ConvertSedDataBitBtn,
                                                      ConvertXYcalloutsBitBtn, ConvertNodeCalloutsBitBtn,
                                                      ConvertGasEqNodesBitBtn})
        setCommandEnabled(w, networkExists);
    for (QWidget* w : std::initializer_list<QWidget*>{ConvertGasFlowBitBtn, ConvertMatterBitBtn, ConvertDosingBitBtn,
                                                      ConvertFlowRestrictionBitBtn, ConvertNodesBitBtn})
        setCommandEnabled(w, flowExists);
    // Always available, except while a conversion runs.
    for (QWidget* w : std::initializer_list<QWidget*>{ProjectCreateBitBtn, ProjectLoadBitBtn, ReloadBitBtn,
                                                      ForceRecalcBitBtn, ParameterSetupBitBtn, ClearDividersBitBtn,
                                                      ClearDosingBitBtn, InfoLogNetworkBitBtn, ProblemLogNetworkBitBtn,
                                                      InfoLogFlowBitBtn, ProblemLogFlowBitBtn, CloseBitBtn})
        setCommandEnabled(w, true);
}

// A spontaneous show comes from the window system, such as restoring a minimized window, and
// leaves the window as it is; a show the program asks for refreshes it, and the first one also
// places it.
void TCV_BuildInputForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous()) return;
    if (!m_placed) fitToScreen();
    FormShow();
}

void TCV_BuildInputForm::fitToScreen() {
    // Set first, so a missing screen does not make later shows try again.
    m_placed = true;
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    // The size the panels ask for with their inputs unscrolled, within the
    // screen's available area (the scroll area takes what does not fit).
    const QMargins frame = assumedWindowFrame(this);
    // The extra height the inputs need to show unscrolled. Example: a scrolled widget hint of 600
    // and a scroll area hint of 200 with no frame gives 400. A negative result is taken as 0.
    const int unscrolled = m_inputScroll->widget()->sizeHint().height() - m_inputScroll->sizeHint().height() +
                           2 * m_inputScroll->frameWidth();
    const QSize wanted = sizeHint() + QSize(frame.left() + frame.right(),
                                            std::max(0, unscrolled) + frame.top() + frame.bottom());
    const QRect client = fitWindowToScreen(wanted, screen->availableGeometry(), frame, minimumSizeHint());
    placeClient(this, client);
}

// The check box starts from the project's FlowVariation, then the window's own changes follow
// conversions.
void TCV_BuildInputForm::FormShow() {
    refreshLabels();
    FlowVarCheckBox->setChecked(ProjectSetupRecord.FlowVariation);
    refreshEnabling();
    ProjectCreateBitBtn->setFocus();
}

// The single switch every command uses; refreshEnabling reads m_conversionRunning through
// setCommandEnabled.
void TCV_BuildInputForm::setConversionRunning(bool running) {
    m_conversionRunning = running;
    refreshEnabling();
}

// The main window after a project was created or opened.
void TCV_BuildInputForm::projectChanged() {
    // Refreshes the window first; without a main window nothing else follows.
    FormShow();
    if (!m_main) return;
    m_main->setProjectNameCaption(project::projectCaption());
    m_main->setHydraulicsCaption(project::hydraulicsCaption());
    m_main->setParametersCommandEnabled(true);
    // The pipe list of the previous project is cleared.
    m_main->clearPipeList();
    m_main->projectOpened();
}

// The window flag alone guards creating and loading; no conversion can be running when they return
// Done.
void TCV_BuildInputForm::ProjectCreateBitBtnClick() {
    if (m_conversionRunning) return;
    if (project::ProjectCreate(*m_ui) != project::CommandResult::Done) return;
    projectChanged();
    // A new project has no flow variation: the time controls of the one before go.
    if (m_main) m_main->showTimeControls(false, 0);
}

void TCV_BuildInputForm::ProjectLoadBitBtnClick() {
    if (m_conversionRunning) return;
    // Only Done updates the window; a cancelled or failed load leaves everything as shown.
    if (project::ProjectLoad(*m_ui) != project::CommandResult::Done) return;
    showOpenedProject();
}

void TCV_BuildInputForm::showOpenedProject() {
    projectChanged();
    if (!m_main) return;
    const auto& r = ProjectSetupRecord;
    // Steps shown = nSteps - 1 - IniHours, clamped to 0 .. 1000000 before narrowing to int.
    // Example: nSteps 49 and IniHours 24 give 24; nSteps 10 and IniHours 24 give -15, shown as 0.
    const long long steps = static_cast<long long>(r.nSteps) - 1 - model::ParSetRecord.IniHours;
    m_main->showTimeControls(r.FlowVariation, static_cast<int>(std::clamp<long long>(steps, 0, 1000000)));
    const auto exists = [](const base::ShortStr<255>& name) {
        return !name.empty() && base::fileExists(name.utf8());
    };
    // Each view command is enabled only if its file is named and exists.
    m_main->setViewCommandsEnabled(exists(r.NetworkFileName), exists(r.FlowFileName), exists(r.MatterFileName),
                                   exists(r.DosingFileName));
}

void TCV_BuildInputForm::ConvertLinkBitBtnClick() {
    // Both the window's flag and the project's own conversion flag are checked, so a conversion
    // started elsewhere also blocks this one.
    if (m_conversionRunning || project::conversionRunning()) return;
    // A new network replaces the edited one, as opening another project does.
    if (!project::mayReconvertNetwork(*m_ui, "convert the network file")) return;
    // No other command may start while the conversion lets window messages run.
    setConversionRunning(true);
    // The parameters command on the main window is not routed through refreshEnabling, so it is
    // disabled by hand for the run.
    if (m_main) m_main->setParametersCommandEnabled(false);
    const project::ConversionResult result = project::ConvertLinkFile(*m_ui, false);
    setConversionRunning(false);
    refreshLabels();
    if (m_main) {
        // Enabled again whenever a project file is named, whatever the conversion's result.
        m_main->setParametersCommandEnabled(!project::currentProjectFile().empty());
        // Only a finished conversion enables viewing the network and tells the main window.
        if (result == project::ConversionResult::Converted) {
            m_main->setViewNetworkFileEnabled(true);
            m_main->networkConverted();
        }
    }
}

// The button passes reload false; the reload-all path does not go through this handler.
void TCV_BuildInputForm::ConvertFlowBitBtnClick() { convertFlowFile(false); }

void TCV_BuildInputForm::convertFlowFile(bool reload) {
    if (m_conversionRunning || project::conversionRunning()) return;
    setConversionRunning(true);
    // The check box decides whether the flow is loaded as an average or as a variation pattern.
    const project::ConversionResult result = project::ConvertFlowFile(*m_ui, reload, FlowVarCheckBox->isChecked());
    setConversionRunning(false);
    refreshLabels();
    if (result != project::ConversionResult::Converted || !m_main) return;
    const auto& r = ProjectSetupRecord;
    m_main->setViewFlowFileEnabled(true);
    // The doses went with the old time axis: the dosing list shows they are gone.
    m_main->FillDosingOverview();
    // Same step count as in showOpenedProject, from the newly converted flow.
    const long long steps = static_cast<long long>(r.nSteps) - 1 - model::ParSetRecord.IniHours;
    m_main->showTimeToShowControl(r.FlowVariation, static_cast<int>(std::clamp<long long>(steps, 0, 1000000)));
}

void TCV_BuildInputForm::ConvertMatterBitBtnClick() { convertMatterFile(false); }

void TCV_BuildInputForm::convertMatterFile(bool reload) {
    if (m_conversionRunning || project::conversionRunning()) return;
    setConversionRunning(true);
    const project::ConversionResult result =
        project::ConvertMatterFile(*m_ui, reload, FlowVarCheckBox->isChecked());
    setConversionRunning(false);
    refreshLabels();
    // Only a finished conversion enables viewing the matter file.
    if (result == project::ConversionResult::Converted && m_main) m_main->setViewMatterFileEnabled(true);
}

void TCV_BuildInputForm::ConvertDosing() { convertDosingFile(false); }

void TCV_BuildInputForm::convertDosingFile(bool reload) {
    if (m_conversionRunning || project::conversionRunning()) return;
    setConversionRunning(true);
    const project::ConversionResult result =
        project::ConvertDosingFile(*m_ui, reload, FlowVarCheckBox->isChecked());
    setConversionRunning(false);
    refreshLabels();
    // Only a finished conversion enables viewing the dosing file.
    if (result == project::ConversionResult::Converted && m_main) m_main->setViewDosingFileEnabled(true);
}

void TCV_BuildInputForm::ClearDosingBitBtnClick() {
    if (m_conversionRunning || project::conversionRunning()) return;
    setConversionRunning(true);
    const project::ConversionResult result = project::ClearAllDosing(*m_ui);
    setConversionRunning(false);
    refreshLabels();
    // The dosing overview is refilled only when the doses were cleared.
    if (result == project::ConversionResult::Converted && m_main) m_main->FillDosingOverview();
}

void TCV_BuildInputForm::ConvertRestriction() { convertRestrictionFile(false); }

void TCV_BuildInputForm::convertRestrictionFile(bool reload) {
    if (m_conversionRunning || project::conversionRunning()) return;
    setConversionRunning(true);
    // The result is not used; the labels are refreshed either way.
    project::ConvertRestrictionFile(*m_ui, reload, FlowVarCheckBox->isChecked());
    setConversionRunning(false);
    refreshLabels();
}

void TCV_BuildInputForm::ConvertNodesBitBtnClick() { convertNodeFile(false); }

void TCV_BuildInputForm::convertNodeFile(bool reload) {
    if (m_conversionRunning || project::conversionRunning()) return;
    setConversionRunning(true);
    project::ConvertNodeFile(*m_ui, reload);
    setConversionRunning(false);
    refreshLabels();
}

void TCV_BuildInputForm::ClearDividersBitBtnClick() {
    if (m_conversionRunning || project::conversionRunning()) return;
    setConversionRunning(true);
    // Unlike the conversions, the labels are not refreshed afterwards.
    project::ClearDivisions(*m_ui);
    setConversionRunning(false);
}

void TCV_BuildInputForm::ConvertSedDataBitBtnClick() { convertSedimentFile(false); }

// With reload true the file named by SedimentFileName is converted without a file dialog; the
// button passes false. The result is not used.
void TCV_BuildInputForm::convertSedimentFile(bool reload) {
    if (m_conversionRunning || project::conversionRunning()) return;
    setConversionRunning(true);
    project::ConvertSedimentFile(*m_ui, reload);
    setConversionRunning(false);
    refreshLabels();
}

void TCV_BuildInputForm::ConvertGasFlowBitBtnClick() { convertGasFlowFile(false); }

void TCV_BuildInputForm::convertGasFlowFile(bool reload) {
    if (m_conversionRunning || project::conversionRunning()) return;
    setConversionRunning(true);
    project::ConvertGasFlowFile(*m_ui, reload, FlowVarCheckBox->isChecked());
    setConversionRunning(false);
    refreshLabels();
}

// The three callout buttons share one conversion, told apart by the kind.
void TCV_BuildInputForm::ConvertXYcalloutsBitBtnClick() { convertCalloutFile(project::CalloutKind::XY, false); }
void TCV_BuildInputForm::ConvertNodeCalloutsBitBtnClick() { convertCalloutFile(project::CalloutKind::Node, false); }
void TCV_BuildInputForm::ConvertGasEqNodesBitBtnClick() { convertCalloutFile(project::CalloutKind::GasEq, false); }

void TCV_BuildInputForm::convertCalloutFile(project::CalloutKind kind, bool reload) {
    if (m_conversionRunning || project::conversionRunning()) return;
    setConversionRunning(true);
    project::ConvertCalloutFile(*m_ui, kind, reload);
    setConversionRunning(false);
    refreshLabels();
}

void TCV_BuildInputForm::ReloadBitBtnClick() {
    if (m_conversionRunning || project::conversionRunning()) return;
    // The same question as before converting the network is asked first; No ends the command
    // before anything runs.
    if (!project::mayReconvertNetwork(*m_ui, "reload all data files")) return;
    setConversionRunning(true);
    if (m_main) m_main->setParametersCommandEnabled(false);
    // The outcome lists the steps that converted, so the main window is updated only for those.
    const project::ReloadOutcome outcome = project::ReloadAllDataFiles(*m_ui, FlowVarCheckBox->isChecked());
    setConversionRunning(false);
    refreshLabels();
    if (!m_main) return;
    m_main->setParametersCommandEnabled(!project::currentProjectFile().empty());
    if (outcome.result != project::ConversionResult::Converted) return;
    const auto& r = ProjectSetupRecord;
    const auto exists = [](const base::ShortStr<255>& name) {
        return !name.empty() && base::fileExists(name.utf8());
    };
    m_main->setViewCommandsEnabled(exists(r.NetworkFileName), exists(r.FlowFileName), exists(r.MatterFileName),
                                   exists(r.DosingFileName));
    const auto converted = [&](project::ReloadStep step) {
        return std::find(outcome.converted.begin(), outcome.converted.end(), step) != outcome.converted.end();
    };
    // A reconverted flow brings a new time axis: the dosing list and the time control follow it,
    // with steps counted as in showOpenedProject.
    if (converted(project::ReloadStep::Flow)) {
        m_main->FillDosingOverview();
        const long long steps = static_cast<long long>(r.nSteps) - 1 - model::ParSetRecord.IniHours;
        m_main->showTimeToShowControl(r.FlowVariation, static_cast<int>(std::clamp<long long>(steps, 0, 1000000)));
    }
    if (converted(project::ReloadStep::Network)) m_main->networkConverted();
}

void TCV_BuildInputForm::ForceRecalcBitBtnClick() { project::ForceRecalc(); }

void TCV_BuildInputForm::ParameterSetupBitBtnClick() {
    if (m_main) m_main->showSettingsDialog();
}

void TCV_BuildInputForm::showLog(project::BuilderButton log) {
    // Nothing is shown when there is no log path or no main window.
    const auto path = project::logFileToShow(log);
    if (path && m_main) m_main->showTextFile(*path);
}

void TCV_BuildInputForm::InfoLogNetworkBitBtnClick() { showLog(project::BuilderButton::InfoLogNetwork); }
void TCV_BuildInputForm::ProblemLogNetworkBitBtnClick() { showLog(project::BuilderButton::ProblemLogNetwork); }
void TCV_BuildInputForm::InfoLogFlowBitBtnClick() { showLog(project::BuilderButton::InfoLogFlow); }
void TCV_BuildInputForm::ProblemLogFlowBitBtnClick() { showLog(project::BuilderButton::ProblemLogFlow); }

// The text is computed from the current time at each tick, so a missed tick does not make it lag.
void TCV_BuildInputForm::Timer1Timer() { TimeLabel->setText(toQ(project::elapsedTimeText(base::now()))); }

void TCV_BuildInputForm::CloseBitBtnClick() {
    // The main window is told before the close, and is told even if the close is refused.
    if (m_main) m_main->ActiveDeactive();
    close();
}

void TCV_BuildInputForm::closeEvent(QCloseEvent* event) {
    // The conversion in progress owns the project record until it ends.
    if (m_conversionRunning) {
        event->ignore();
        return;
    }
    // Reached only with no conversion running: the project record is written by closeBuilder with
    // the check box's flow variation.
    FormClose();
    event->accept();
}

void TCV_BuildInputForm::FormClose() {
    const auto caption = project::closeBuilder(FlowVarCheckBox->isChecked(), *m_sink);
    // The hydraulics caption changes only when closeBuilder returns one.
    if (caption && m_main) m_main->setHydraulicsCaption(*caption);
}

// These three forward to the project code with the current sink; the first two also pass the
// window as BuilderUi.
bool TCV_BuildInputForm::Loadconvertednetwork() { return project::Loadconvertednetwork(*m_sink, *m_ui); }
bool TCV_BuildInputForm::Loadconvertedflow() { return project::Loadconvertedflow(*m_sink, *m_ui); }
bool TCV_BuildInputForm::LoadConvertedDosing() { return project::LoadConvertedDosing(*m_sink); }

} // namespace corvane::ui
