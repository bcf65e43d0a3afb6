/*
 * Builds the modal dose dialog and keeps its controls in step with the global list of dosing
 * points. The chemical radio buttons sit in a QButtonGroup whose ids are the chemical indices, and
 * every one of them calls DoseFe2RadioButtonClick. A show caused by the program runs FormShow,
 * which sets the pipe label, refills the list and then re-selects the chosen chemical.
 * FillPipeDosingList records each line's dosing-point index and chemical in DoseListLines, and the
 * click handlers look up rows there. Dosing goes through automation::DoseSelectedPipe with the
 * message sink, and the list and the main window's overview are refilled afterwards.
 */
#include "automation/forms/DoseForm.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "base/Numbers.h"
#include "model/Globals.h"
#include "ui/platform/NamedWidget.h"
#include "ui/platform/WindowPlacement.h"

namespace corvane::ui {

TCV_DoseForm* CV_DoseForm = nullptr;

namespace {

// The order must match kDoseChemicalCaptions, because index c is both the button-group id and the
// chemical number used throughout the dialog.
constexpr const char* kChemicalButtonNames[automation::kDosingChemicalCount] = {
    "DoseFe2RadioButton",  "DoseFe3RadioButton", "DoseNO3RadioButton",  "DoseO2RadioButton",
    "DoseH2O2RadioButton", "DoseOClRadioButton", "DoseMgOH2RadioButton", "DoseBaseRadioButton",
    "DoseTracerWRadioButton", "DoseTracerGRadioButton",
};

QString toQ(const std::string& s) { return QString::fromStdString(s); }

} // namespace

TCV_DoseForm::TCV_DoseForm(base::MessageSink& sink, std::function<void()> fillDosingOverview,
                           std::function<void()> clearAllDosing, QWidget* parent)
    : QDialog(parent), m_sink(sink), m_fillDosingOverview(std::move(fillDosingOverview)),
      m_clearAllDosing(std::move(clearAllDosing)) {
    setObjectName(QStringLiteral("CV_DoseForm"));
    setWindowTitle(QStringLiteral("Dose chemicals to a pipe"));
    keepOnScreen(this);
    setModal(true);
    auto* layout = new QGridLayout(this);

    ChemicalGroupBox = named(new QGroupBox(QStringLiteral("Chemical dose to water or air"), this), "ChemicalGroupBox");
    auto* chemicals = new QVBoxLayout(ChemicalGroupBox);
    m_chemicals = new QButtonGroup(this);
    // Each button gets id c, so checkedId() yields the chemical. All buttons share one handler,
    // which reads the choice from the group rather than from the sender.
    for (int c = 0; c < automation::kDosingChemicalCount; ++c) {
        auto* b = named(new QRadioButton(toQ(std::string(automation::kDoseChemicalCaptions[static_cast<std::size_t>(c)])),
                                         ChemicalGroupBox),
                        kChemicalButtonNames[c]);
        ChemicalRadioButtons[static_cast<std::size_t>(c)] = b;
        m_chemicals->addButton(b, c);
        chemicals->addWidget(b);
        connect(b, &QRadioButton::clicked, this, &TCV_DoseForm::DoseFe2RadioButtonClick);
    }
    // Starting with a checked button keeps checkedId() from being -1 in normal use.
    ChemicalRadioButtons[0]->setChecked(true);

    UnitGroupBox = named(new QGroupBox(QStringLiteral("Dose units"), this), "UnitGroupBox");
    auto* units = new QVBoxLayout(UnitGroupBox);
    sRadioButton = named(new QRadioButton(QStringLiteral("g/s"), UnitGroupBox), "sRadioButton");
    m3RadioButton = named(new QRadioButton(QStringLiteral("g/m3"), UnitGroupBox), "m3RadioButton");
    sRadioButton->setChecked(true);
    units->addWidget(sRadioButton);
    units->addWidget(m3RadioButton);

    ListBox1 = named(new QListWidget(this), "ListBox1");
    DosingChemEdit = named(new QLineEdit(QStringLiteral("0"), this), "DosingChemEdit");
    DoseBitBt = named(new QPushButton(QStringLiteral("Dose"), this), "DoseBitBt");
    ToLabel = named(new QLabel(QStringLiteral("to"), this), "ToLabel");
    PipeForDosingLabel = named(new QLabel(QStringLiteral("Pipe name"), this), "PipeForDosingLabel");
    ClearDosingBitBtn = named(new QPushButton(QStringLiteral("Clear all dosing"), this), "ClearDosingBitBtn");
    BitBtn1 = named(new QPushButton(QStringLiteral("&Close"), this), "BitBtn1");

    layout->addWidget(ChemicalGroupBox, 0, 0, 3, 1);
    layout->addWidget(UnitGroupBox, 0, 1);
    auto* doseRow = new QHBoxLayout;
    doseRow->addWidget(DosingChemEdit);
    doseRow->addWidget(DoseBitBt);
    doseRow->addWidget(ToLabel);
    doseRow->addWidget(PipeForDosingLabel, 1);
    layout->addLayout(doseRow, 1, 1);
    layout->addWidget(ListBox1, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ClearDosingBitBtn);
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    layout->addLayout(buttons, 3, 0, 1, 2);

    connect(ListBox1, &QListWidget::itemClicked, this, &TCV_DoseForm::ListBox1Click);
    connect(DoseBitBt, &QPushButton::clicked, this, &TCV_DoseForm::DoseBitBtClick);
    connect(ClearDosingBitBtn, &QPushButton::clicked, this, &TCV_DoseForm::ClearDosingBitBtnClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TCV_DoseForm::BitBtn1Click);
}

int TCV_DoseForm::showModal() {
    adjustSize();
    return exec();
}

void TCV_DoseForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Shows that come from the window system, such as restoring a minimised window, are ignored.
    // Only a show triggered by the program resets the list, edit and unit captions.
    if (event->spontaneous()) return;
    FormShow();
    // The zero-delay timer runs the hook once exec() is processing events, so a test sees the
    // dialog already shown and modal.
    if (whenShown) QTimer::singleShot(0, this, [this] { whenShown(*this); });
}

// checkedId() is -1 when no button is checked, and max maps that case to chemical 0.
int TCV_DoseForm::chosenChemical() const { return std::max(0, m_chemicals->checkedId()); }

void TCV_DoseForm::FormShow() {
    PipeForDosingLabel->setText(toQ(automation::selectedDosePipeName()));
    FillPipeDosingList();
    DoseFe2RadioButtonClick();
}

void TCV_DoseForm::FillPipeDosingList() {
    // The current row is restored only if it still exists. For example, row 5 in a list refilled
    // to 3 lines leaves no row current.
    const int selected = ListBox1->currentRow();
    ListBox1->clear();
    DoseListLines.clear();
    for (const automation::DoseListLine& line : automation::pipeDosingLines(base::decimalSeparator())) {
        ListBox1->addItem(toQ(line.text));
        // DoseListLines must stay parallel to the list's rows, because both click handlers index
        // it by row number.
        DoseListLines.push_back({line.point, line.chemical});
    }
    if (selected >= 0 && selected < ListBox1->count()) ListBox1->setCurrentRow(selected);
}

void TCV_DoseForm::DoseFe2RadioButtonClick() {
    const int chemical = chosenChemical();
    // The base chemical is dosed in moles, so only the captions change. Which unit button is
    // checked stays as it was.
    const bool base = chemical == automation::kBaseChemical;
    sRadioButton->setText(base ? QStringLiteral("mole/s") : QStringLiteral("g/s"));
    m3RadioButton->setText(base ? QStringLiteral("mole/m3 (mM)") : QStringLiteral("g/m3"));
    ListBox1->clearSelection();
    ListBox1->setCurrentRow(-1);
    DosingChemEdit->clear();
    // There is no break, so when several lines hold the chosen chemical, the last one becomes
    // current and supplies the edit text. With none, no row is current and the edit stays empty. A
    // line whose point index lies beyond DosingPoints is skipped.
    for (std::size_t k = 0; k < DoseListLines.size(); ++k) {
        const DoseListLine& line = DoseListLines[k];
        if (line.chemical != chemical || line.point >= model::DosingPoints.size()) continue;
        ListBox1->setCurrentRow(static_cast<int>(k));
        DosingChemEdit->setText(toQ(
            automation::chosenChemicalEditText(model::DosingPoints[line.point], chemical, base::decimalSeparator())));
    }
}

void TCV_DoseForm::ListBox1Click() {
    const int row = ListBox1->currentRow();
    if (row < 0 || static_cast<std::size_t>(row) >= DoseListLines.size()) return;
    const DoseListLine line = DoseListLines[static_cast<std::size_t>(row)];
    if (line.point >= model::DosingPoints.size()) return;
    const model::DosingType& point = model::DosingPoints[line.point];
    (point.FlowProp ? m3RadioButton : sRadioButton)->setChecked(true);
    ChemicalRadioButtons[static_cast<std::size_t>(line.chemical)]->setChecked(true);
    // This call refreshes the captions and fills the edit from the last line of the chemical. The
    // next line then replaces the edit text with the clicked line's value.
    DoseFe2RadioButtonClick();
    DosingChemEdit->setText(toQ(automation::clickedLineEditText(point, line.chemical, base::decimalSeparator())));
}

void TCV_DoseForm::DoseBitBtClick() {
    automation::DoseRequest request;
    request.chemical = chosenChemical();
    request.perM3 = m3RadioButton->isChecked();
    request.amountText = DosingChemEdit->text().toStdString();
    request.sep = base::decimalSeparator();
    const automation::DoseOutcome outcome = automation::DoseSelectedPipe(request, m_sink);
    // Any other outcome returns without refreshing anything. Only Written and NotWritten refill
    // the overview and the list.
    if (outcome != automation::DoseOutcome::Written && outcome != automation::DoseOutcome::NotWritten) return;
    if (m_fillDosingOverview) m_fillDosingOverview();
    FillPipeDosingList();
}

void TCV_DoseForm::ClearDosingBitBtnClick() {
    // When clearing is not possible, nothing is cleared and the list is left as it was.
    if (!automation::clearAllDosingPossible(m_sink)) return;
    if (m_clearAllDosing) m_clearAllDosing();
    FillPipeDosingList();
}

// accept() ends exec(), so showModal returns QDialog::Accepted.
void TCV_DoseForm::BitBtn1Click() { accept(); }

} // namespace corvane::ui
