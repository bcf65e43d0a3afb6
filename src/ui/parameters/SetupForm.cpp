/*
 * Builds and runs the modal settings dialog: six tab pages of line edits, spin boxes, combo boxes
 * and radio groups whose values move to and from a settings::SetupFields record. Each
 * non-spontaneous show fills the controls from model::ParSetRecord. OK gathers the controls back
 * through fieldsFromControls and passes them, with the material check states, to
 * settings::takeSetupFields. Its outcome decides whether the dialog closes, stays open on a
 * refused control, or stays open on failure. The pointer-to-member tables in the anonymous
 * namespace drive both copy directions. Unit radio clicks and preset buttons work on a SetupFields
 * snapshot, so settings code can rewrite dependent values and unit labels, while widget object
 * names serve as keys for finding a refused control again.
 */
#include "ui/parameters/SetupForm.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <limits>

#include "model/Globals.h"
#include "model/ParSetRecord.h"
#include "ui/main/MainForm.h"
#include "ui/platform/WindowPlacement.h"

namespace corvane::ui {

TCV_SetupForm* CV_SetupForm = nullptr;

namespace {

// Builds the string from the byte count rather than a terminating null, so embedded null bytes
// keep the full length; the bytes are read as UTF-8.
QString toQ(const std::string& utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }
// Inverse of toQ: the text's UTF-8 bytes become the std::string stored in SetupFields and passed
// to settings code.
std::string fromQ(const QString& text) { return text.toUtf8().toStdString(); }

// Word wrap lets the long explanatory captions grow in height instead of forcing grid columns
// wide. Every helper-made widget gets an object name because OKBitBtnClick finds a refused control
// with findChild by that name.
QLabel* makeLabel(QWidget* parent, const char* name, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    return label;
}

QLineEdit* makeEdit(QWidget* parent, const char* name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

// The range is set at creation, so QSpinBox clamps every later setValue into it;
// controlsFromFields relies on that for stored numbers outside the range.
QSpinBox* makeSpin(QWidget* parent, const char* name, int minimum, int maximum) {
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(QString::fromLatin1(name));
    spin->setRange(minimum, maximum);
    return spin;
}

QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

// The page is parented to the tab widget and appended as the next tab, so the tab order follows
// the order of calls in the constructor.
QWidget* makePage(QTabWidget* tabs, const char* name, const QString& caption) {
    auto* page = new QWidget(tabs);
    page->setObjectName(QString::fromLatin1(name));
    tabs->addTab(page, caption);
    return page;
}

// Font and marker sizes and decimals: a spin field keeps its value within these.
constexpr int kSizeMax = 1000;
constexpr int kDecimalsMax = 20;

// The edits and their fields, for copying both ways.
struct EditField {
    // Pairs one control member of the dialog with the string field of SetupFields it maps to.
    // fieldsFromControls and controlsFromFields walk the same table, so one entry here makes a
    // line edit copy in both directions.
    QLineEdit* TCV_SetupForm::*edit;
    std::string settings::SetupFields::*field;
};
// Each entry is dereferenced without a null check, so every member named here must already be
// created by the build functions before either copy runs.
const EditField kEdits[] = {
    {&TCV_SetupForm::PipeShapeDefaultEdit, &settings::SetupFields::PipeShapeDefaultEdit},
    {&TCV_SetupForm::PipeMaterialDefaultEdit, &settings::SetupFields::PipeMaterialDefaultEdit},
    {&TCV_SetupForm::RoughnessDefaultEdit, &settings::SetupFields::RoughnessDefaultEdit},
    {&TCV_SetupForm::RoughnessMaxEdit, &settings::SetupFields::RoughnessMaxEdit},
    {&TCV_SetupForm::LowSlopeEdit, &settings::SetupFields::LowSlopeEdit},
    {&TCV_SetupForm::OvFlwElevationEdit, &settings::SetupFields::OvFlwElevationEdit},
    {&TCV_SetupForm::EqAlkDefaultEdit, &settings::SetupFields::EqAlkDefaultEdit},
    {&TCV_SetupForm::GravMaxEdit, &settings::SetupFields::GravMaxEdit},
    {&TCV_SetupForm::ForceMaxEdit, &settings::SetupFields::ForceMaxEdit},
    {&TCV_SetupForm::BreakOutAfterResTimeEdit, &settings::SetupFields::BreakOutAfterResTimeEdit},
    {&TCV_SetupForm::YScaleMaxEdit, &settings::SetupFields::YScaleMaxEdit},
    {&TCV_SetupForm::YScaleMinEdit, &settings::SetupFields::YScaleMinEdit},
    {&TCV_SetupForm::MaxDistanceEdit, &settings::SetupFields::MaxDistanceEdit},
    {&TCV_SetupForm::BWgraphThresholdEdit, &settings::SetupFields::BWgraphThresholdEdit},
    {&TCV_SetupForm::LossToFailRatioEdit, &settings::SetupFields::LossToFailRatioEdit},
    {&TCV_SetupForm::LossToFailMaxEdit, &settings::SetupFields::LossToFailMaxEdit},
    {&TCV_SetupForm::PeakCorrFactorEdit, &settings::SetupFields::PeakCorrFactorEdit},
    {&TCV_SetupForm::DefaultAgeEdit, &settings::SetupFields::DefaultAgeEdit},
};

// Unit labels are copied as text both ways, so the unit wording that settings code writes into
// SetupFields survives a round trip. EqAlkUnitLabel is not listed; FormShow sets its text
// directly.
struct LabelField {
    QLabel* TCV_SetupForm::*label;
    std::string settings::SetupFields::*field;
};
const LabelField kLabels[] = {
    {&TCV_SetupForm::SlopeUnitLabel, &settings::SetupFields::SlopeUnitLabel},
    {&TCV_SetupForm::RoughnessUnitLabel, &settings::SetupFields::RoughnessUnitLabel},
    {&TCV_SetupForm::Label21, &settings::SetupFields::Label21},
    {&TCV_SetupForm::ElevationUnitLabel, &settings::SetupFields::ElevationUnitLabel},
};

// Integer fields for spin boxes; a value leaves the dialog as the spin's clamped value, not as the
// number first stored.
struct SpinField {
    QSpinBox* TCV_SetupForm::*spin;
    int settings::SetupFields::*field;
};
const SpinField kSpins[] = {
    {&TCV_SetupForm::IniHoursSpinEdit, &settings::SetupFields::IniHoursSpinEdit},
    {&TCV_SetupForm::NodeSeriesMarksFontSizeSpinEdit, &settings::SetupFields::NodeSeriesMarksFontSizeSpinEdit},
    {&TCV_SetupForm::PipeNameSeriesMarksFontSizeSpinEdit, &settings::SetupFields::PipeNameSeriesMarksFontSizeSpinEdit},
    {&TCV_SetupForm::PipeFlowSeriesMarksFontSizeSpinEdit, &settings::SetupFields::PipeFlowSeriesMarksFontSizeSpinEdit},
    {&TCV_SetupForm::PipeFlowSeriesMarksDecimalsSpinEdit, &settings::SetupFields::PipeFlowSeriesMarksDecimalsSpinEdit},
    {&TCV_SetupForm::OutGasSeriesMarksFontSizeSpinEdit, &settings::SetupFields::OutGasSeriesMarksFontSizeSpinEdit},
    {&TCV_SetupForm::OutGasSeriesMarksDecimalsSpinEdit, &settings::SetupFields::OutGasSeriesMarksDecimalsSpinEdit},
    {&TCV_SetupForm::xyCalloutsSpinEdit, &settings::SetupFields::xyCalloutsSpinEdit},
    {&TCV_SetupForm::NodeCalloutsSpinEdit, &settings::SetupFields::NodeCalloutsSpinEdit},
    {&TCV_SetupForm::GasEqCalloutsSpinEdit, &settings::SetupFields::GasEqCalloutsSpinEdit},
    {&TCV_SetupForm::HydJumpSpinEdit, &settings::SetupFields::HydJumpSpinEdit},
    {&TCV_SetupForm::AxisLableFontSizeSpinEdit, &settings::SetupFields::AxisLableFontSizeSpinEdit},
    {&TCV_SetupForm::AxisTitleFontSizeSpinEdit, &settings::SetupFields::AxisTitleFontSizeSpinEdit},
    {&TCV_SetupForm::DiurnalSimTimeStepSpinEdit, &settings::SetupFields::DiurnalSimTimeStepSpinEdit},
};

// Marker-shape combos map to their current index, which is -1 when the combo holds no selected
// item.
struct ComboField {
    QComboBox* TCV_SetupForm::*combo;
    int settings::SetupFields::*field;
};
const ComboField kCombos[] = {
    {&TCV_SetupForm::xyCalloutsComboBox, &settings::SetupFields::xyCalloutsComboBox},
    {&TCV_SetupForm::NodeCalloutsComboBox, &settings::SetupFields::NodeCalloutsComboBox},
    {&TCV_SetupForm::GasEqCalloutsComboBox, &settings::SetupFields::GasEqCalloutsComboBox},
    {&TCV_SetupForm::HydJumpComboBox, &settings::SetupFields::HydJumpComboBox},
};

// Maps each unit radio group to its UnitChoices item. The stored int is the button id, which
// radioGroup numbers from 0 in item order, so for FlowRadioGroup a 3 means the fourth item, L/s.
// DiurnalSimRadioGroup is not listed because its choice lives directly in SetupFields.
struct UnitGroupField {
    QGroupBox* TCV_SetupForm::*group;
    int settings::UnitChoices::*item;
};
const UnitGroupField kUnitGroups[] = {
    {&TCV_SetupForm::LengthRadioGroup, &settings::UnitChoices::length},
    {&TCV_SetupForm::PipeDimRadioGroup, &settings::UnitChoices::pipeDim},
    {&TCV_SetupForm::SpecialLinkDimRadioGroup, &settings::UnitChoices::linkDim},
    {&TCV_SetupForm::SlopeRadioGroup, &settings::UnitChoices::slope},
    {&TCV_SetupForm::LevelRadioGroup, &settings::UnitChoices::level},
    {&TCV_SetupForm::XYpositionRadioGroup, &settings::UnitChoices::xy},
    {&TCV_SetupForm::FlowRadioGroup, &settings::UnitChoices::flow},
    {&TCV_SetupForm::RoughnessRadioGroup, &settings::UnitChoices::roughness},
};

// A 16 by 16 filled square used as a button icon; an invalid colour gives a transparent square
// rather than an undefined fill.
QIcon colourSwatch(const QColor& colour) {
    QPixmap swatch(16, 16);
    swatch.fill(colour.isValid() ? colour : QColor(Qt::transparent));
    return QIcon(swatch);
}

} // namespace

// What OK changes on the main window.
class TCV_SetupForm::MainWindowLink : public settings::SetupMainWindow {
public:
    // Adapter handed to settings::takeSetupFields as its SetupMainWindow. FitUnits goes to the
    // dialog itself; the other two calls go to the main form when mainForm() finds one and are
    // skipped otherwise.
    explicit MainWindowLink(TCV_SetupForm& form) : m_form(form) {}
    void FitUnits() override { m_form.FitUnits(); }
    void applyDisplaySettings() override {
        if (TCV_MainForm* main = m_form.mainForm()) main->applyDisplaySettings();
    }
    void ActiveDeactive() override {
        if (TCV_MainForm* main = m_form.mainForm()) main->ActiveDeactive();
    }

private:
    // Reference to the owning dialog, which holds this link through m_mainWindowLink.
    TCV_SetupForm& m_form;
};

// m_sink starts at the member m_defaultSink, so the handlers always have a sink to pass on even if
// setMessageSink is never called. The build functions must run before the connect calls, because
// they create the buttons and fill m_radioGroups that the connects use; FormCreate runs last.
TCV_SetupForm::TCV_SetupForm(TCV_MainForm* mainForm, QWidget* parent)
    : QDialog(parent), m_mainForm(mainForm), m_defaultSink(this), m_sink(&m_defaultSink),
      m_mainWindowLink(std::make_unique<MainWindowLink>(*this)) {
    setObjectName(QStringLiteral("CV_SetupForm"));
    setWindowTitle(QStringLiteral("Default network and flow settings"));
    keepOnScreen(this);
    setModal(true);
    resize(980, 640);

    auto* outer = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    UnitsTabSheet = makePage(PageControl1, "UnitsTabSheet", QStringLiteral("Units of datafiles"));
    DefaultsTabSheet = makePage(PageControl1, "DefaultsTabSheet", QStringLiteral("Default network values"));
    FlowSpecialTabSheet = makePage(PageControl1, "FlowSpecialTabSheet", QStringLiteral("Special flow conditions"));
    TabSheet2 = makePage(PageControl1, "TabSheet2", QStringLiteral("Graph scaling"));
    ShowOnGraph = makePage(PageControl1, "ShowOnGraph", QStringLiteral("Show on graph"));
    PipeMaterialsTabSheet = makePage(PageControl1, "PipeMaterialsTabSheet", QStringLiteral("Pipe materials"));
    buildUnitsTab();
    buildDefaultsTab();
    buildFlowSpecialTab();
    buildGraphScalingTab();
    buildShowOnGraphTab();
    buildPipeMaterialsTab();
    // Stretch factor 1 gives the tab widget all extra height, so the bottom button row keeps its
    // natural height.
    outer->addWidget(PageControl1, 1);

    auto* bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("BottomPanel"));
    auto* bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    ResetToFactoryBitBtn =
        makeButton(bottom, "ResetToFactoryBitBtn", QStringLiteral("Reset all model parameters to factory defaults"));
    OKBitBtn = makeButton(bottom, "OKBitBtn", QStringLiteral("OK"));
    // As the default button, OK is pressed when Enter is hit in a line edit.
    OKBitBtn->setDefault(true);
    BitBtn2 = makeButton(bottom, "BitBtn2", QStringLiteral("Cancel"));
    bottomLayout->addWidget(ResetToFactoryBitBtn);
    bottomLayout->addStretch(1);
    bottomLayout->addWidget(OKBitBtn);
    bottomLayout->addWidget(BitBtn2);
    outer->addWidget(bottom);

    connect(OKBitBtn, &QPushButton::clicked, this, &TCV_SetupForm::OKBitBtnClick);
    connect(BitBtn2, &QPushButton::clicked, this, &TCV_SetupForm::BitBtn2Click);
    connect(ResetToFactoryBitBtn, &QPushButton::clicked, this, &TCV_SetupForm::ResetToFactoryBitBtnClick);
    connect(UnitsCorvanenativeButton, &QPushButton::clicked, this, &TCV_SetupForm::UnitsCorvanenativeButtonClick);
    connect(UnitsInfowWorksNativeButton, &QPushButton::clicked, this,
            &TCV_SetupForm::UnitsInfowWorksNativeButtonClick);
    connect(UnitsInfoWorksMGDButton, &QPushButton::clicked, this, &TCV_SetupForm::UnitsInfoWorksMGDButtonClick);
    connect(UnitsMikeUrbanButton, &QPushButton::clicked, this, &TCV_SetupForm::UnitsMikeUrbanButtonClick);
    connect(ButtonColor1, &QPushButton::clicked, this, &TCV_SetupForm::ButtonColor1Click);
    connect(ButtonColor2, &QPushButton::clicked, this, &TCV_SetupForm::ButtonColor2Click);
    connect(NewLossesBitBtn, &QPushButton::clicked, this, &TCV_SetupForm::NewLossesBitBtnClick);
    // The groups' click events follow the user's clicks only; filling the
    // dialog from code runs none of them.
    for (const auto& [group, buttons] : m_radioGroups) {
        // Only these four groups get handlers; the remaining unit groups are read only when fields
        // are gathered.
        if (group == SlopeRadioGroup)
            connect(buttons, &QButtonGroup::idClicked, this, &TCV_SetupForm::SlopeRadioGroupClick);
        else if (group == LevelRadioGroup)
            connect(buttons, &QButtonGroup::idClicked, this, &TCV_SetupForm::LevelRadioGroupClick);
        else if (group == RoughnessRadioGroup)
            connect(buttons, &QButtonGroup::idClicked, this, &TCV_SetupForm::RoughnessRadioGroupClick);
        else if (group == DiurnalSimRadioGroup)
            connect(buttons, &QButtonGroup::idClicked, this, &TCV_SetupForm::DiurnalSimRadioGroupClick);
    }

    FormCreate();
}

TCV_SetupForm::~TCV_SetupForm() = default;

// A null sink restores the built-in default instead of leaving m_sink null, since the handlers
// dereference it.
void TCV_SetupForm::setMessageSink(base::MessageSink* sink) { m_sink = sink ? sink : &m_defaultSink; }

// A non-empty chooser replaces QColorDialog in pickColour; an empty function brings the dialog
// back.
void TCV_SetupForm::setColourChooser(ColourChooser chooser) { m_colourChooser = std::move(chooser); }

// The main form given to the constructor wins; when it is null the global CV_MainForm is used,
// which may also be null, so each caller here checks the result.
TCV_MainForm* TCV_SetupForm::mainForm() const { return m_mainForm ? m_mainForm : CV_MainForm; }

// Button ids run from 0 in item order: {"meter/meter [m/m]", "percent [%]"} gives ids 0 and 1 and
// object names SlopeRadioGroupItem0 and SlopeRadioGroupItem1. The QButtonGroup is parented to the
// box, and the pair is recorded in m_radioGroups so itemIndex, setItemIndex and the constructor's
// connect loop can find the buttons from the box.
QGroupBox* TCV_SetupForm::radioGroup(QWidget* parent, const char* name, const QString& caption,
                                     std::initializer_list<const char*> items) {
    auto* group = new QGroupBox(caption, parent);
    group->setObjectName(QString::fromLatin1(name));
    auto* layout = new QVBoxLayout(group);
    auto* buttons = new QButtonGroup(group);
    buttons->setExclusive(true);
    int id = 0;
    for (const char* item : items) {
        auto* button = new QRadioButton(QString::fromUtf8(item), group);
        button->setObjectName(QString::fromLatin1(name) + QStringLiteral("Item%1").arg(id));
        buttons->addButton(button, id++);
        layout->addWidget(button);
    }
    m_radioGroups.emplace_back(group, buttons);
    return group;
}

// Returns the checked button's id, -1 when no button is checked, and -1 for a box that radioGroup
// did not make.
int TCV_SetupForm::itemIndex(const QGroupBox* group) const {
    for (const auto& [g, buttons] : m_radioGroups)
        if (g == group) return buttons->checkedId();
    return -1;
}

// Checking a button from code emits no idClicked, so filling the dialog never triggers the unit
// handlers. An id with no button, such as -1 for an unset choice or 4 on a four-item group, clears
// the group so that itemIndex reads -1 again.
void TCV_SetupForm::setItemIndex(QGroupBox* group, int index) {
    for (const auto& [g, buttons] : m_radioGroups) {
        if (g != group) continue;
        if (QAbstractButton* button = buttons->button(index)) {
            button->setChecked(true);
        } else {
            // No item: uncheck all, which an exclusive group does not allow.
            buttons->setExclusive(false);
            for (QAbstractButton* b : buttons->buttons()) b->setChecked(false);
            buttons->setExclusive(true);
        }
    }
}

// Lays out the eight unit groups in two rows of four, with the preset buttons and the note
// spanning all four columns below them.
void TCV_SetupForm::buildUnitsTab() {
    auto* grid = new QGridLayout(UnitsTabSheet);
    const char* const lengths[] = {"meter [m]", "milli meter [mm]", "inches [in]", "feet [ft]"};
    LengthRadioGroup = radioGroup(UnitsTabSheet, "LengthRadioGroup", QStringLiteral("Lenght and distances"),
                                  {"meter [m]", "feet [ft]"});
    PipeDimRadioGroup = radioGroup(UnitsTabSheet, "PipeDimRadioGroup", QStringLiteral("Pipe dimensions"),
                                   {lengths[0], lengths[1], lengths[2], lengths[3]});
    SpecialLinkDimRadioGroup = radioGroup(UnitsTabSheet, "SpecialLinkDimRadioGroup",
                                          QStringLiteral("Special link dimensions"),
                                          {lengths[0], lengths[1], lengths[2], lengths[3]});
    SlopeRadioGroup = radioGroup(UnitsTabSheet, "SlopeRadioGroup", QStringLiteral("Slope"),
                                 {"meter/meter [m/m]", "percent [%]"});
    LevelRadioGroup = radioGroup(UnitsTabSheet, "LevelRadioGroup", QStringLiteral("Level, elevation, head"),
                                 {"meter [m]", "feet [ft]"});
    XYpositionRadioGroup =
        radioGroup(UnitsTabSheet, "XYpositionRadioGroup", QStringLiteral("XY-positions"), {"meter [m]", "feet [ft]"});
    FlowRadioGroup = radioGroup(UnitsTabSheet, "FlowRadioGroup", QStringLiteral("Flow"),
                                {"cubicmeter/second [m3/s]", "cubicmeter/hour [m3/h]", "cubicmeter/day [m3/d]",
                                 "liter/s [L/s]", "megagallon/day [mgd]"});
    RoughnessRadioGroup = radioGroup(UnitsTabSheet, "RoughnessRadioGroup", QStringLiteral("Roughness"),
                                     {"Equivalent sand roughness [m]", "Equivalent sand roughness [mm]",
                                      "Manning M [ ]", "Manning n [ ]"});
    QGroupBox* const groups[] = {LengthRadioGroup,     PipeDimRadioGroup, SpecialLinkDimRadioGroup, SlopeRadioGroup,
                                 LevelRadioGroup,      XYpositionRadioGroup, FlowRadioGroup,         RoughnessRadioGroup};
    int k = 0;
    // k / 4 and k % 4 give row and column: k = 5, XYpositionRadioGroup, lands at row 1, column 1.
    for (QGroupBox* g : groups) {
        grid->addWidget(g, k / 4, k % 4);
        ++k;
    }
    auto* presets = new QHBoxLayout;
    UnitsCorvanenativeButton =
        makeButton(UnitsTabSheet, "UnitsCorvanenativeButton", QStringLiteral("Set native Corvane units"));
    UnitsInfowWorksNativeButton =
        makeButton(UnitsTabSheet, "UnitsInfowWorksNativeButton", QStringLiteral("Set InfoWorks metric units"));
    UnitsInfoWorksMGDButton =
        makeButton(UnitsTabSheet, "UnitsInfoWorksMGDButton", QStringLiteral("Set InfoWorks MGD units"));
    UnitsMikeUrbanButton = makeButton(UnitsTabSheet, "UnitsMikeUrbanButton", QStringLiteral("Set MikeUrban metric units"));
    for (QPushButton* b : {UnitsCorvanenativeButton, UnitsInfowWorksNativeButton, UnitsInfoWorksMGDButton,
                           UnitsMikeUrbanButton})
        presets->addWidget(b);
    // Row 2 spans all four columns; the stretch on empty row 4 keeps the rows packed at the top
    // when the dialog grows.
    grid->addLayout(presets, 2, 0, 1, 4);
    grid->addWidget(makeLabel(UnitsTabSheet, "UnitsNoteLabel", toQ(std::string(settings::kNoteUnits))), 3, 0, 1, 4);
    grid->setRowStretch(4, 1);
}

// Each default edit sits in a three-column row: caption, edit and an optional unit label. The unit
// labels start empty; controlsFromFields and the radio handlers fill them, except EqAlkUnitLabel,
// which FormShow sets.
void TCV_SetupForm::buildDefaultsTab() {
    auto* grid = new QGridLayout(DefaultsTabSheet);
    int row = 0;
    // row is captured by reference, so each call places its widgets on the next grid row.
    auto line = [&](const char* labelName, const QString& caption, QLineEdit* edit, QLabel* unit) {
        grid->addWidget(makeLabel(DefaultsTabSheet, labelName, caption), row, 0);
        grid->addWidget(edit, row, 1);
        if (unit) grid->addWidget(unit, row, 2);
        ++row;
    };
    // Edits and labels are created before the line calls because the lambda only places widgets it
    // is handed.
    PipeShapeDefaultEdit = makeEdit(DefaultsTabSheet, "PipeShapeDefaultEdit");
    PipeMaterialDefaultEdit = makeEdit(DefaultsTabSheet, "PipeMaterialDefaultEdit");
    RoughnessDefaultEdit = makeEdit(DefaultsTabSheet, "RoughnessDefaultEdit");
    RoughnessUnitLabel = makeLabel(DefaultsTabSheet, "RoughnessUnitLabel", QString());
    RoughnessMaxEdit = makeEdit(DefaultsTabSheet, "RoughnessMaxEdit");
    Label21 = makeLabel(DefaultsTabSheet, "Label21", QString());
    LowSlopeEdit = makeEdit(DefaultsTabSheet, "LowSlopeEdit");
    SlopeUnitLabel = makeLabel(DefaultsTabSheet, "SlopeUnitLabel", QString());
    OvFlwElevationEdit = makeEdit(DefaultsTabSheet, "OvFlwElevationEdit");
    ElevationUnitLabel = makeLabel(DefaultsTabSheet, "ElevationUnitLabel", QString());
    EqAlkDefaultEdit = makeEdit(DefaultsTabSheet, "EqAlkDefaultEdit");
    EqAlkUnitLabel = makeLabel(DefaultsTabSheet, "EqAlkUnitLabel", QString());
    line("PipeShapeDefaultLabel", QStringLiteral("Default pipe shape if no shape was assigned to a pipe"),
         PipeShapeDefaultEdit, nullptr);
    line("PipeMaterialDefaultLabel", QStringLiteral("Default pipe material if no material was assigned to the pipe"),
         PipeMaterialDefaultEdit, nullptr);
    line("RoughnessDefaultLabel", QStringLiteral("Default pipe roughness when a roughness has not been assigned"),
         RoughnessDefaultEdit, RoughnessUnitLabel);
    line("RoughnessMaxLabel",
         QStringLiteral("Maximum allowable roughness (in case data files hold unrealistic roughnesses)"),
         RoughnessMaxEdit, Label21);
    line("LowSlopeLabel", QStringLiteral("Default slope when the pipe has not been assigned a slope"), LowSlopeEdit,
         SlopeUnitLabel);
    line("OvFlwElevationLabel",
         QStringLiteral("Default elevation of pipe which makes it to an overflow. Nodes are renamed to "
                        "NodeName_Overflow_Pipename"),
         OvFlwElevationEdit, ElevationUnitLabel);
    line("EqAlkDefaultLabel", QStringLiteral("Default equivalent alkalinity for corrodible pipes"), EqAlkDefaultEdit,
         EqAlkUnitLabel);
    // Column 0 takes extra width so long captions wrap less, and the stretch on the row after the
    // last line keeps the lines at the top.
    grid->setColumnStretch(0, 1);
    grid->setRowStretch(row, 1);
}

// Rows 0 to 6 hold the captions, the three edits and the notes; the stretch on row 7 keeps them at
// the top.
void TCV_SetupForm::buildFlowSpecialTab() {
    auto* grid = new QGridLayout(FlowSpecialTabSheet);
    GravMaxEdit = makeEdit(FlowSpecialTabSheet, "GravMaxEdit");
    ForceMaxEdit = makeEdit(FlowSpecialTabSheet, "ForceMaxEdit");
    BreakOutAfterResTimeEdit = makeEdit(FlowSpecialTabSheet, "BreakOutAfterResTimeEdit");
    grid->addWidget(makeLabel(FlowSpecialTabSheet, "RestrictionsLabel",
                              QStringLiteral("Working with flow restritions of gravity pipes and force mains")),
                    0, 0, 1, 2);
    grid->addWidget(makeLabel(FlowSpecialTabSheet, "GravMaxLabel",
                              QStringLiteral("Gravity sewer: Max water velocities in pipes [m/s]:")),
                    1, 0);
    grid->addWidget(GravMaxEdit, 1, 1);
    grid->addWidget(makeLabel(FlowSpecialTabSheet, "ForceMaxLabel",
                              QStringLiteral("Force main: Max water velocities in pipes [m/s]:")),
                    2, 0);
    grid->addWidget(ForceMaxEdit, 2, 1);
    grid->addWidget(makeLabel(FlowSpecialTabSheet, "VelocityNoteLabel",
                              QStringLiteral("The velocity is used to find a maximum full-flowing velocity. In case "
                                             "the pipe is just steep, and not flowing full, it would hence not become "
                                             "restricted")),
                    3, 0, 1, 2);
    grid->addWidget(makeLabel(FlowSpecialTabSheet, "BreakOutAfterResTimeLabel",
                              QStringLiteral("The longest pipe residence time in days for which to do simulations")),
                    4, 0);
    grid->addWidget(BreakOutAfterResTimeEdit, 4, 1);
    grid->addWidget(makeLabel(FlowSpecialTabSheet, "BreakOutNoteLabel",
                              QStringLiteral("Sometimes errors in the dataset (diameters of pipes, flow rates) cause "
                                             "unrealistically long residence times. This value (time) tells when to "
                                             "break out such calculation. Note that when this happens, the "
                                             "transformation calculations are not finished, hence not valid.")),
                    5, 0, 1, 2);
    grid->addWidget(makeLabel(FlowSpecialTabSheet, "FlowSpecialNoteLabel", toQ(std::string(settings::kNoteFlowSpecial))),
                    6, 0, 1, 2);
    grid->setColumnStretch(0, 1);
    grid->setRowStretch(7, 1);
}

void TCV_SetupForm::buildGraphScalingTab() {
    auto* grid = new QGridLayout(TabSheet2);
    ForceFixedScaleGraphCheckBox = new QCheckBox(QStringLiteral("Force fixed scales on graphs"), TabSheet2);
    ForceFixedScaleGraphCheckBox->setObjectName(QStringLiteral("ForceFixedScaleGraphCheckBox"));
    YScaleMaxEdit = makeEdit(TabSheet2, "YScaleMaxEdit");
    YScaleMinEdit = makeEdit(TabSheet2, "YScaleMinEdit");
    // The same bound, negated, is the lower limit of DiurnalSimTimeStepSpinEdit.
    IniHoursSpinEdit = makeSpin(TabSheet2, "IniHoursSpinEdit", 0, settings::kIniHoursMax);
    int row = 0;
    grid->addWidget(ForceFixedScaleGraphCheckBox, row++, 0, 1, 3);
    grid->addWidget(makeLabel(TabSheet2, "YScaleMaxLabel", QStringLiteral("Fixed max y-scale of graph")), row, 0);
    grid->addWidget(YScaleMaxEdit, row++, 1);
    grid->addWidget(makeLabel(TabSheet2, "YScaleMinLabel", QStringLiteral("Fixed min y-scale of graph")), row, 0);
    grid->addWidget(YScaleMinEdit, row++, 1);
    grid->addWidget(makeLabel(TabSheet2, "IniHoursLabel",
                              QStringLiteral("Number of initial time steps ignored on graph when showing flow "
                                             "variation data")),
                    row, 0);
    grid->addWidget(IniHoursSpinEdit, row++, 1);
    grid->addWidget(makeLabel(TabSheet2, "IniHoursNoteLabel", toQ(std::string(settings::kNoteIniHours))), row++, 0, 1, 3);

    // The marks table: rows of series, columns font size and decimals.
    grid->addWidget(makeLabel(TabSheet2, "FontSizeColumnLabel", QStringLiteral("Font size")), row, 1);
    grid->addWidget(makeLabel(TabSheet2, "DecimalsColumnLabel", QStringLiteral("Decimals")), row++, 2);
    NodeSeriesMarksFontSizeSpinEdit = makeSpin(TabSheet2, "NodeSeriesMarksFontSizeSpinEdit", 0, kSizeMax);
    PipeNameSeriesMarksFontSizeSpinEdit = makeSpin(TabSheet2, "PipeNameSeriesMarksFontSizeSpinEdit", 0, kSizeMax);
    PipeFlowSeriesMarksFontSizeSpinEdit = makeSpin(TabSheet2, "PipeFlowSeriesMarksFontSizeSpinEdit", 0, kSizeMax);
    PipeFlowSeriesMarksDecimalsSpinEdit = makeSpin(TabSheet2, "PipeFlowSeriesMarksDecimalsSpinEdit", 0, kDecimalsMax);
    OutGasSeriesMarksFontSizeSpinEdit = makeSpin(TabSheet2, "OutGasSeriesMarksFontSizeSpinEdit", 0, kSizeMax);
    OutGasSeriesMarksDecimalsSpinEdit = makeSpin(TabSheet2, "OutGasSeriesMarksDecimalsSpinEdit", 0, kDecimalsMax);
    // The size spin goes to column 1 and the decimals spin, when given, to column 2 under the
    // matching header; rows without decimals leave column 2 empty.
    auto marksRow = [&](const char* name, const QString& caption, QSpinBox* size, QSpinBox* decimals) {
        grid->addWidget(makeLabel(TabSheet2, name, caption), row, 0);
        grid->addWidget(size, row, 1);
        if (decimals) grid->addWidget(decimals, row, 2);
        ++row;
    };
    marksRow("NodeNamesRowLabel", QStringLiteral("Node names"), NodeSeriesMarksFontSizeSpinEdit, nullptr);
    marksRow("PipeNamesRowLabel", QStringLiteral("Pipe names"), PipeNameSeriesMarksFontSizeSpinEdit, nullptr);
    marksRow("FlowRowLabel", QStringLiteral("Flow"), PipeFlowSeriesMarksFontSizeSpinEdit,
             PipeFlowSeriesMarksDecimalsSpinEdit);
    marksRow("OutgasRowLabel", QStringLiteral("Outgas marks"), OutGasSeriesMarksFontSizeSpinEdit,
             OutGasSeriesMarksDecimalsSpinEdit);
    AxisLableFontSizeSpinEdit = makeSpin(TabSheet2, "AxisLableFontSizeSpinEdit", 0, kSizeMax);
    AxisTitleFontSizeSpinEdit = makeSpin(TabSheet2, "AxisTitleFontSizeSpinEdit", 0, kSizeMax);
    marksRow("AxisLableFontSizeLabel", QStringLiteral("Axis lable font size"), AxisLableFontSizeSpinEdit, nullptr);
    marksRow("AxisTitleFontSizeLabel", QStringLiteral("Axis title font size"), AxisTitleFontSizeSpinEdit, nullptr);

    // spin and combo are references to the dialog's member pointers, so the lambda assigns the
    // members themselves. The combos are left empty here; controlsFromFields fills them with the
    // marker shapes each time it runs.
    auto marker = [&](const char* labelName, const QString& caption, QSpinBox*& spin, const char* spinName,
                      QComboBox*& combo, const char* comboName) {
        spin = makeSpin(TabSheet2, spinName, 0, kSizeMax);
        combo = new QComboBox(TabSheet2);
        combo->setObjectName(QString::fromLatin1(comboName));
        grid->addWidget(makeLabel(TabSheet2, labelName, caption), row, 0);
        grid->addWidget(spin, row, 1);
        grid->addWidget(combo, row, 2);
        ++row;
    };
    marker("xyCalloutsLabel", QStringLiteral("Size of (x,y) callout marker"), xyCalloutsSpinEdit, "xyCalloutsSpinEdit",
           xyCalloutsComboBox, "xyCalloutsComboBox");
    marker("NodeCalloutsLabel", QStringLiteral("Size of node callout marker"), NodeCalloutsSpinEdit,
           "NodeCalloutsSpinEdit", NodeCalloutsComboBox, "NodeCalloutsComboBox");
    marker("GasEqCalloutsLabel", QStringLiteral("Size of gas eq. callout marker"), GasEqCalloutsSpinEdit,
           "GasEqCalloutsSpinEdit", GasEqCalloutsComboBox, "GasEqCalloutsComboBox");
    marker("HydJumpLabel", QStringLiteral("Size of hydraulic jump marker"), HydJumpSpinEdit, "HydJumpSpinEdit",
           HydJumpComboBox, "HydJumpComboBox");

    MaxDistanceEdit = makeEdit(TabSheet2, "MaxDistanceEdit");
    grid->addWidget(makeLabel(TabSheet2, "MaxDistanceLabel",
                              QStringLiteral("Max distance from network at which (x,y) data are shown")),
                    row, 0);
    grid->addWidget(MaxDistanceEdit, row, 1);
    grid->addWidget(makeLabel(TabSheet2, "MaxDistanceUnitLabel", QStringLiteral("m")), row++, 2);

    // Each colour button's caption is also used as the colour dialog's title in pickColour.
    ButtonColor1 = makeButton(TabSheet2, "ButtonColor1", QStringLiteral("Color of Show Pipes Having Chemicals"));
    ButtonColor2 = makeButton(TabSheet2, "ButtonColor2", QStringLiteral("Color of Show Pipes Having Flow"));
    grid->addWidget(ButtonColor1, row, 0);
    grid->addWidget(makeLabel(TabSheet2, "ButtonColor1NoteLabel",
                              QStringLiteral("Changes the color of the pipe map showing sulfide etceteras on the map")),
                    row++, 1, 1, 2);
    grid->addWidget(ButtonColor2, row, 0);
    grid->addWidget(makeLabel(TabSheet2, "ButtonColor2NoteLabel",
                              QStringLiteral("Changes the color of the pipe map showing flow etceteras on the map")),
                    row++, 1, 1, 2);
    grid->setColumnStretch(0, 1);
    grid->setRowStretch(row, 1);
}

// Diurnal choice ids are 0 for upstream and downstream profiles and 1 for the length profile at
// one time step; DiurnalSimRadioGroupClick enables the step spin only for 1.
void TCV_SetupForm::buildShowOnGraphTab() {
    auto* grid = new QGridLayout(ShowOnGraph);
    DiurnalSimRadioGroup =
        radioGroup(ShowOnGraph, "DiurnalSimRadioGroup", QStringLiteral("What to show for diurnal simulation"),
                   {"Diurnal profiles for upstream and downstream locations of pipes",
                    "Length profile similar to average simulations - for a pre-defined time"});
    DiurnalSimTimeStepLabel = makeLabel(ShowOnGraph, "DiurnalSimTimeStepLabel",
                                        QStringLiteral("Timestep for which to show profile (when using diurnal)"));
    // Counted after the ignored initial steps, so it may be negative.
    DiurnalSimTimeStepSpinEdit = makeSpin(ShowOnGraph, "DiurnalSimTimeStepSpinEdit", -settings::kIniHoursMax,
                                          std::numeric_limits<std::uint16_t>::max());
    BWgraphThresholdEdit = makeEdit(ShowOnGraph, "BWgraphThresholdEdit");
    grid->addWidget(DiurnalSimRadioGroup, 0, 0, 1, 2);
    grid->addWidget(DiurnalSimTimeStepLabel, 1, 0);
    grid->addWidget(DiurnalSimTimeStepSpinEdit, 1, 1);
    grid->addWidget(makeLabel(ShowOnGraph, "BWgraphThresholdLabel",
                              QStringLiteral("Showing of pipes with backwater is governed by part of a pipe having a "
                                             "depth # times the normal depth. This only has effect on the graphics, "
                                             "not on calculations")),
                    2, 0);
    grid->addWidget(BWgraphThresholdEdit, 2, 1);
    grid->setColumnStretch(0, 1);
    grid->setRowStretch(3, 1);
}

// Three columns: the material check list with its note, the wall-loss table, and a side panel of
// loss edits with the recompute button. The list and the table start empty and are filled in
// FormShow when a network is loaded.
void TCV_SetupForm::buildPipeMaterialsTab() {
    auto* grid = new QGridLayout(PipeMaterialsTabSheet);
    grid->addWidget(makeLabel(PipeMaterialsTabSheet, "PipeMaterialsNoteLabel",
                              QStringLiteral("Pipe materials of the loaded network")),
                    0, 0);
    PipeMaterialCheckListBox = new QListWidget(PipeMaterialsTabSheet);
    PipeMaterialCheckListBox->setObjectName(QStringLiteral("PipeMaterialCheckListBox"));
    // Three columns: the rows flow down and on into the next column.
    PipeMaterialCheckListBox->setFlow(QListView::TopToBottom);
    PipeMaterialCheckListBox->setWrapping(true);
    PipeMaterialCheckListBox->setResizeMode(QListView::Adjust);
    PipeMaterialCheckListBox->setGridSize(QSize(160, 20));
    // The list spans grid rows 0 to 3 with its note on row 5; the table in column 1 spans all six
    // rows.
    grid->addWidget(PipeMaterialCheckListBox, 1, 0, 4, 1);
    grid->addWidget(makeLabel(PipeMaterialsTabSheet, "CorrodibleNoteLabel",
                              QStringLiteral("If checked, then the material is corrodible")),
                    5, 0);

    // Starts with zero rows; showWallLossRows sets the row count to match the rows from settings
    // code.
    PMDStringGrid = new QTableWidget(0, 2, PipeMaterialsTabSheet);
    PMDStringGrid->setObjectName(QStringLiteral("PMDStringGrid"));
    PMDStringGrid->setHorizontalHeaderLabels(
        {QStringLiteral("Material and dimension [m]"), QStringLiteral("Loss till failure [mm]")});
    PMDStringGrid->verticalHeader()->setVisible(false);
    PMDStringGrid->setColumnWidth(0, 200);
    PMDStringGrid->setColumnWidth(1, 104);
    grid->addWidget(PMDStringGrid, 0, 1, 6, 1);

    NewLossesBitBtn =
        makeButton(PipeMaterialsTabSheet, "NewLossesBitBtn", QStringLiteral("Find new pipe wall loss to failure"));
    LossToFailRatioEdit = makeEdit(PipeMaterialsTabSheet, "LossToFailRatioEdit");
    LossToFailMaxEdit = makeEdit(PipeMaterialsTabSheet, "LossToFailMaxEdit");
    PeakCorrFactorEdit = makeEdit(PipeMaterialsTabSheet, "PeakCorrFactorEdit");
    DefaultAgeEdit = makeEdit(PipeMaterialsTabSheet, "DefaultAgeEdit");
    auto* side = new QGridLayout;
    int row = 0;
    auto line = [&](const char* name, const QString& caption, QLineEdit* edit) {
        side->addWidget(makeLabel(PipeMaterialsTabSheet, name, caption), row, 0);
        side->addWidget(edit, row++, 1);
    };
    line("LossToFailRatioLabel", QStringLiteral("Factor times diameter yielding pipe wall loss to failure"),
         LossToFailRatioEdit);
    line("LossToFailMaxLabel", QStringLiteral("Maximum pipe wall loss before failure [mm]"), LossToFailMaxEdit);
    line("PeakCorrFactorLabel",
         QStringLiteral("Factor to account for the simulated corrosion being the average along the moist pipe "
                        "perimeter"),
         PeakCorrFactorEdit);
    line("DefaultAgeLabel", QStringLiteral("Pipe age if age is unknown"), DefaultAgeEdit);
    side->addWidget(NewLossesBitBtn, row++, 0, 1, 2);
    side->setRowStretch(row, 1);
    grid->addLayout(side, 0, 2, 6, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
}

// ---- Controls and fields -------------------------------------------------------------

settings::SetupFields TCV_SetupForm::fieldsFromControls() const {
    // Reads every listed control into a fresh SetupFields by value. A unit group with nothing
    // checked yields -1 and an empty combo yields -1; both are passed on unchanged.
    settings::SetupFields f;
    for (const auto& e : kEdits) f.*(e.field) = fromQ((this->*(e.edit))->text());
    for (const auto& l : kLabels) f.*(l.field) = fromQ((this->*(l.label))->text());
    for (const auto& s : kSpins) f.*(s.field) = (this->*(s.spin))->value();
    for (const auto& c : kCombos) f.*(c.field) = (this->*(c.combo))->currentIndex();
    for (const auto& g : kUnitGroups) f.units.*(g.item) = itemIndex(this->*(g.group));
    f.ForceFixedScaleGraphCheckBox = ForceFixedScaleGraphCheckBox->isChecked();
    f.DiurnalSimRadioGroup = itemIndex(DiurnalSimRadioGroup);
    return f;
}

// Order matters only for the combos: each is cleared before it is refilled, so the stored index
// applies to the new list. Spin values outside a spin's range are clamped, so a stored font size
// of 1500 shows as 1000.
void TCV_SetupForm::controlsFromFields(const settings::SetupFields& f) {
    for (const auto& e : kEdits) (this->*(e.edit))->setText(toQ(f.*(e.field)));
    for (const auto& l : kLabels) (this->*(l.label))->setText(toQ(f.*(l.field)));
    for (const auto& s : kSpins) (this->*(s.spin))->setValue(f.*(s.field));
    // setItemIndex checks buttons from code, so no unit handler runs and the edits just written
    // are not rewritten.
    for (const auto& g : kUnitGroups) setItemIndex(this->*(g.group), f.units.*(g.item));
    ForceFixedScaleGraphCheckBox->setChecked(f.ForceFixedScaleGraphCheckBox);
    setItemIndex(DiurnalSimRadioGroup, f.DiurnalSimRadioGroup);
    // Each shape box is refilled with its five items.
    for (const auto& c : kCombos) {
        QComboBox* combo = this->*(c.combo);
        combo->clear();
        for (const char* shape : settings::kMarkerShapes) combo->addItem(QString::fromLatin1(shape));
        combo->setCurrentIndex(f.*(c.field));
    }
}

// One row per list item, in list order, holding its text and whether it is checked; a partially
// checked item counts as unchecked.
std::vector<settings::MaterialRow> TCV_SetupForm::materialRows() const {
    std::vector<settings::MaterialRow> rows;
    for (int i = 0; i < PipeMaterialCheckListBox->count(); ++i) {
        const QListWidgetItem* item = PipeMaterialCheckListBox->item(i);
        rows.push_back({fromQ(item->text()), item->checkState() == Qt::Checked});
    }
    return rows;
}

// The table takes ownership of each new item and replaces any item already in that cell.
void TCV_SetupForm::showWallLossRows() {
    const std::vector<settings::WallLossRow> rows = settings::wallLossRows();
    // One row per entry, so that no row is missing or left over.
    PMDStringGrid->setRowCount(static_cast<int>(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int row = static_cast<int>(i);
        PMDStringGrid->setItem(row, 0, new QTableWidgetItem(toQ(rows[i].key)));
        PMDStringGrid->setItem(row, 1, new QTableWidgetItem(toQ(rows[i].value)));
    }
}

// With no main form the icons keep whatever they showed before.
void TCV_SetupForm::refreshColourButtons() {
    const TCV_MainForm* main = mainForm();
    if (!main) return;
    ButtonColor1->setIcon(colourSwatch(main->seriesLook().H2S_Corr_SeriesColor));
    ButtonColor2->setIcon(colourSwatch(main->seriesLook().FlowVelShearSeriesColor));
}

// ---- Handlers -------------------------------------------------------------------------

void TCV_SetupForm::FormCreate() { model::OpenSetupOnMaterials = false; }

// The base class runs first so Qt's own show handling completes before the controls are filled.
void TCV_SetupForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Each time the dialog is opened; not when the window system merely
    // restores it.
    if (!event->spontaneous()) FormShow();
}

// Each show discards edits not confirmed with OK by reloading every control from
// model::ParSetRecord. DiurnalSimRadioGroupClick is called by hand because checking the diurnal
// button from code emits no idClicked, and without it the spin's enabled state would stay as the
// last show left it.
void TCV_SetupForm::FormShow() {
    controlsFromFields(settings::setupFieldsOf(model::ParSetRecord));
    // model::OpenSetupOnMaterials picks the starting page; FormCreate clears it when the dialog is
    // built.
    PageControl1->setCurrentWidget(model::OpenSetupOnMaterials ? PipeMaterialsTabSheet : UnitsTabSheet);
    DiurnalSimRadioGroupClick();
    EqAlkUnitLabel->setText(QStringLiteral("gCaCO3/gConcrete"));
    refreshColourButtons();
    // Without a loaded network the material list and wall-loss table keep what an earlier show put
    // there, or stay empty.
    if (!model::NetworkLoaded) return;
    PipeMaterialCheckListBox->clear();
    for (const settings::MaterialRow& row : settings::showPipeMaterials()) {
        auto* item = new QListWidgetItem(toQ(row.text), PipeMaterialCheckListBox);
        // ItemIsUserCheckable lets the user toggle the corrodible mark, which materialRows reads
        // back on OK.
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(row.checked ? Qt::Checked : Qt::Unchecked);
    }
    showWallLossRows();
}

// Gathers fields and material rows as they stand at the click and passes them with the main-window
// link and the message sink. Only Applied closes the dialog, through accept; Refused and Failed
// leave it open with every edit in place.
void TCV_SetupForm::OKBitBtnClick() {
    const settings::SetupOkOutcome out =
        settings::takeSetupFields(fieldsFromControls(), materialRows(), *m_mainWindowLink, *m_sink);
    switch (out.result) {
    case settings::SetupOkResult::Applied:
        accept();
        return;
    case settings::SetupOkResult::Refused:
        // The dialog stays open on the refused field.
        if (auto* field = findChild<QWidget*>(QString::fromStdString(out.refusedControl))) {
            // Switches to the tab whose page contains the field before focusing it, so the focused
            // field is on the visible page.
            for (int i = 0; i < PageControl1->count(); ++i)
                if (PageControl1->widget(i)->isAncestorOf(field)) PageControl1->setCurrentIndex(i);
            field->setFocus();
        }
        return;
    case settings::SetupOkResult::Failed:
        return;
    }
}

// reject closes the dialog without gathering any fields.
void TCV_SetupForm::BitBtn2Click() { reject(); }

// After the reset, FormShow reloads every control from model::ParSetRecord, so unconfirmed edits
// give way to what the record then holds.
void TCV_SetupForm::ResetToFactoryBitBtnClick() {
    settings::resetToFactoryDefaults(*m_sink);
    FormShow();
}

// Takes a snapshot of all controls, lets settings code adjust it for the newly clicked slope unit,
// and writes back only the slope edit and its unit label; any other change in the snapshot is
// dropped.
void TCV_SetupForm::SlopeRadioGroupClick() {
    settings::SetupFields f = fieldsFromControls();
    settings::SlopeRadioGroupClick(f, itemIndex(SlopeRadioGroup));
    LowSlopeEdit->setText(toQ(f.LowSlopeEdit));
    SlopeUnitLabel->setText(toQ(f.SlopeUnitLabel));
}

// As for slope: only the overflow elevation edit and the elevation unit label are written back
// from the adjusted snapshot.
void TCV_SetupForm::LevelRadioGroupClick() {
    settings::SetupFields f = fieldsFromControls();
    settings::LevelRadioGroupClick(f, itemIndex(LevelRadioGroup));
    OvFlwElevationEdit->setText(toQ(f.OvFlwElevationEdit));
    ElevationUnitLabel->setText(toQ(f.ElevationUnitLabel));
}

// Writes back both roughness edits and both their labels: RoughnessUnitLabel for the default and
// Label21 for the maximum.
void TCV_SetupForm::RoughnessRadioGroupClick() {
    settings::SetupFields f = fieldsFromControls();
    settings::RoughnessRadioGroupClick(f, itemIndex(RoughnessRadioGroup));
    RoughnessDefaultEdit->setText(toQ(f.RoughnessDefaultEdit));
    RoughnessMaxEdit->setText(toQ(f.RoughnessMaxEdit));
    RoughnessUnitLabel->setText(toQ(f.RoughnessUnitLabel));
    Label21->setText(toQ(f.Label21));
}

// Sets all eight unit groups from the preset and writes back the same edits and labels as the
// three unit handlers together. Setting the groups from code fires none of those handlers, so
// these values come only from applyUnitPreset's result.
void TCV_SetupForm::applyPreset(settings::UnitPreset preset) {
    settings::SetupFields f = fieldsFromControls();
    settings::applyUnitPreset(f, preset);
    for (const auto& g : kUnitGroups) setItemIndex(this->*(g.group), f.units.*(g.item));
    LowSlopeEdit->setText(toQ(f.LowSlopeEdit));
    SlopeUnitLabel->setText(toQ(f.SlopeUnitLabel));
    OvFlwElevationEdit->setText(toQ(f.OvFlwElevationEdit));
    ElevationUnitLabel->setText(toQ(f.ElevationUnitLabel));
    RoughnessDefaultEdit->setText(toQ(f.RoughnessDefaultEdit));
    RoughnessMaxEdit->setText(toQ(f.RoughnessMaxEdit));
    RoughnessUnitLabel->setText(toQ(f.RoughnessUnitLabel));
    Label21->setText(toQ(f.Label21));
}

void TCV_SetupForm::UnitsCorvanenativeButtonClick() { applyPreset(settings::UnitPreset::CorvaneNative); }
void TCV_SetupForm::UnitsInfowWorksNativeButtonClick() { applyPreset(settings::UnitPreset::InfoWorksMetric); }
void TCV_SetupForm::UnitsInfoWorksMGDButtonClick() { applyPreset(settings::UnitPreset::InfoWorksMGD); }
void TCV_SetupForm::UnitsMikeUrbanButtonClick() { applyPreset(settings::UnitPreset::MikeUrbanMetric); }

// Id 1 enables the step spin and its label; id 0 or -1 disables both. FormShow also calls this to
// match the state after filling the controls.
void TCV_SetupForm::DiurnalSimRadioGroupClick() {
    const bool profileAtOneStep = itemIndex(DiurnalSimRadioGroup) == 1;
    DiurnalSimTimeStepSpinEdit->setEnabled(profileAtOneStep);
    DiurnalSimTimeStepLabel->setEnabled(profileAtOneStep);
}

// Starts from the main form's current series colour. A chooser set with setColourChooser replaces
// QColorDialog, and its empty optional means no change. The built-in dialog opens on red when the
// current colour is invalid, and the invalid colour it returns on cancel is ignored.
void TCV_SetupForm::pickColour(QPushButton* button, bool chemicals) {
    TCV_MainForm* main = mainForm();
    if (!main) return;
    const QColor current =
        chemicals ? main->seriesLook().H2S_Corr_SeriesColor : main->seriesLook().FlowVelShearSeriesColor;
    std::optional<QColor> picked;
    if (m_colourChooser) {
        picked = m_colourChooser(current);
    } else {
        const QColor chosen = QColorDialog::getColor(current.isValid() ? current : QColor(Qt::red), this,
                                                     button->text());
        if (chosen.isValid()) picked = chosen;
    }
    if (!picked) return;
    // The series takes the colour at once; Cancel does not undo it.
    if (chemicals)
        main->setH2S_Corr_SeriesColor(*picked);
    else
        main->setFlowVelShearSeriesColor(*picked);
    refreshColourButtons();
}

void TCV_SetupForm::ButtonColor1Click() { pickColour(ButtonColor1, true); }

void TCV_SetupForm::ButtonColor2Click() { pickColour(ButtonColor2, false); }

// Passes the two edits' raw text to settings code; the table is refreshed only when the call
// returns true, so on false the old rows stay.
void TCV_SetupForm::NewLossesBitBtnClick() {
    if (settings::findNewWallLosses(fromQ(LossToFailRatioEdit->text()), fromQ(LossToFailMaxEdit->text()), *m_sink))
        showWallLossRows();
}

// Called through MainWindowLink::FitUnits; sets main->PipeSedDepthUnitLabel to the UnitPipedimUnit
// text of model::ParSetRecord, and does nothing without a main form.
void TCV_SetupForm::FitUnits() {
    if (TCV_MainForm* main = mainForm()) main->PipeSedDepthUnitLabel->setText(toQ(model::ParSetRecord.UnitPipedimUnit.utf8()));
}

} // namespace corvane::ui
