/*
 * Builds the non-modal "Configure Brisko" dialog and keeps its list of drop structures in step
 * with the pipes. At each show the program requests, FormShow writes the grid captions and
 * rebuilds DropConfigs through buildDropConfigs. Selecting a list row shows that entry's drop type
 * and six values and focuses its pipe on the main map. The save button hands the edited cells and
 * the chosen type to storeDropConfig. The Brisko export reads DoDropsCheckBox and DropConfigs
 * directly from this object.
 */
#include "ventilation/forms/BKconfigureForm.h"

#include <QButtonGroup>
#include <QLabel>
#include <QRadioButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "base/Numbers.h"
#include "map/PickState.h"
#include "model/Globals.h"
#include "ui/main/MainForm.h"
#include "ui/platform/QtText.h"
#include "ventilation/NodeVents.h"
#include "ui/platform/WindowPlacement.h"

namespace corvane::ui {

TCV_BKconfigureForm::TCV_BKconfigureForm(TCV_MainForm* mainForm, base::MessageSink* sink, QWidget* parent)
    : QDialog(parent), m_main(mainForm), m_sink(sink) {
    setObjectName(QStringLiteral("BKconfigureForm"));
    setWindowTitle(QStringLiteral("Configure Brisko"));
    keepOnScreen(this);
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Drop structures"), this));
    DoDropsCheckBox = new QCheckBox(QStringLiteral("Automatic add drops"), this);
    DoDropsCheckBox->setObjectName(QStringLiteral("DoDropsCheckBox"));
    layout->addWidget(DoDropsCheckBox);
    layout->addWidget(new QLabel(QStringLiteral("Configured structures"), this));
    ConfDropsListBox = new QListWidget(this);
    ConfDropsListBox->setObjectName(QStringLiteral("ConfDropsListBox"));
    ConfDropsListBox->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(ConfDropsListBox);
    DropTypeRadioGroup = new QGroupBox(QStringLiteral("Drop type"), this);
    DropTypeRadioGroup->setObjectName(QStringLiteral("DropTypeRadioGroup"));
    auto* radios = new QVBoxLayout(DropTypeRadioGroup);
    auto* buttons = new QButtonGroup(DropTypeRadioGroup);
    // Button ids 0-3 follow the radio order. PipeLayout's DropConfigType therefore picks its
    // button with button(id), and checkedId gives the type back for saving (-1 when none is
    // checked).
    for (int k = 0; k < 4; ++k) {
        auto* b = new QRadioButton(QString::fromUtf8(ventilation::kDropKindCaptions[static_cast<std::size_t>(k)]), DropTypeRadioGroup);
        buttons->addButton(b, k);
        radios->addWidget(b);
    }
    layout->addWidget(DropTypeRadioGroup);
    // Column 0 holds the six captions and column 1 the selected entry's values.
    DropStructureStringGrid = new QTableWidget(6, 2, this);
    DropStructureStringGrid->setObjectName(QStringLiteral("DropStructureStringGrid"));
    layout->addWidget(DropStructureStringGrid);
    SaveModDropConfBitBtn = new QPushButton(QStringLiteral("Save modified configuration"), this);
    SaveModDropConfBitBtn->setObjectName(QStringLiteral("SaveModDropConfBitBtn"));
    layout->addWidget(SaveModDropConfBitBtn);

    // Selection changes reach ConfDropsListBoxClick, including the one from setCurrentRow. The
    // rebuild in ConfigurDropsListUpdate clears and refills the list under a signal blocker, so no
    // handler sees a half-built list.
    connect(ConfDropsListBox, &QListWidget::itemSelectionChanged, this,
            [this] { ConfDropsListBoxClick(ConfDropsListBox); });
    connect(SaveModDropConfBitBtn, &QPushButton::clicked, this,
            [this] { SaveModDropConfBitBtnClick(SaveModDropConfBitBtn); });
}

void TCV_BKconfigureForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example restoring a minimised
    // window. Only shows requested by the program rebuild the list, so grid edits survive a
    // restore.
    if (!event->spontaneous()) FormShow();
}

void TCV_BKconfigureForm::FormShow() {
    DropStructureStringGrid->setColumnWidth(0, 125);
    DropStructureStringGrid->setColumnWidth(1, 70);
    // setItem replaces any earlier item in a cell, so repeated showings do not pile up captions.
    for (int r = 0; r < 6; ++r) {
        auto* item = new QTableWidgetItem(QString::fromUtf8(ventilation::kDropGridCaptions[static_cast<std::size_t>(r)]));
        DropStructureStringGrid->setItem(r, 0, item);
    }
    ConfigurDropsListUpdate(this);
}

void TCV_BKconfigureForm::ConfigurDropsListUpdate(const QObject*) {
    {
        // While signals are blocked, the list is emptied and DropConfigs rebuilt, one list row per
        // entry in the same order; row k of the list is therefore DropConfigs[k].
        const QSignalBlocker block(ConfDropsListBox);
        ConfDropsListBox->clear();
        DropConfigs = ventilation::buildDropConfigs();
        for (const auto& e : DropConfigs) ConfDropsListBox->addItem(toQ(model::PipeLayout[e.PipeID].PipeName.utf8()));
    }
    // With at least one entry, the first is selected and shown. With none, the grid and radio
    // buttons keep whatever they held.
    if (!DropConfigs.empty()) {
        ConfDropsListBox->setCurrentRow(0);
        ConfDropsListBoxClick(this);
    }
}

void TCV_BKconfigureForm::ConfDropsListBoxClick(const QObject* Sender) {
    const int row = ConfDropsListBox->currentRow();
    // Returns quietly when no row is current, when the row is past DropConfigs, or when the
    // entry's pipe is outside PipeLayout.
    if (row < 0 || static_cast<std::size_t>(row) >= DropConfigs.size()) return;
    const auto& e = DropConfigs[static_cast<std::size_t>(row)];
    if (e.PipeID >= model::PipeLayout.size()) return;
    // button(id) gives null for a type outside 0-3; the radio choice then stays as it was.
    if (auto* b = DropTypeRadioGroup->findChild<QButtonGroup*>()->button(model::PipeLayout[e.PipeID].DropConfigType))
        b->setChecked(true);
    const auto cells = ventilation::dropGridCells(e, base::decimalSeparator());
    for (int r = 0; r < 6; ++r) DropStructureStringGrid->setItem(r, 1, new QTableWidgetItem(toQ(cells[static_cast<std::size_t>(r)])));
    // The shared picked pipe is set before the main window is asked to focus it, so the focus goes
    // to this entry's pipe.
    map::PickedPipe = static_cast<std::int32_t>(e.PipeID);
    m_main->FocusClickedPipeSBClick(Sender);
}

// A cell never filled is read as an empty string. storeDropConfig gets the checked radio id and
// the locale's separator. An exception is reported through the sink and the grid keeps the user's
// text for correction.
void TCV_BKconfigureForm::SaveModDropConfBitBtnClick(const QObject*) {
    const int row = ConfDropsListBox->currentRow();
    if (row < 0 || static_cast<std::size_t>(row) >= DropConfigs.size()) return;
    std::array<std::string, 6> cells;
    for (int r = 0; r < 6; ++r) {
        const QTableWidgetItem* item = DropStructureStringGrid->item(r, 1);
        cells[static_cast<std::size_t>(r)] = item ? fromQ(item->text()) : std::string();
    }
    try {
        ventilation::storeDropConfig(DropConfigs[static_cast<std::size_t>(row)], cells,
                                     DropTypeRadioGroup->findChild<QButtonGroup*>()->checkedId(), base::decimalSeparator());
    } catch (const std::exception& e) {
        m_sink->error(e.what());
    }
}

} // namespace corvane::ui
