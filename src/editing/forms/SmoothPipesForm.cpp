/*
 * Arms map::SmoothMode while the window is shown, and disarms it when the window closes or is
 * destroyed. The main window's profile picks arrive through the smoothPipePicked hook in
 * pickPosition. pickPosition stores flow-path positions in editing::SmoothUpPosition and then
 * editing::SmoothDownPosition, and shows the picked pipe names. The smoothing button requires both
 * picks and loads the inputs. It then runs editing::SmoothPipes on map::FlowPath, clears the picks
 * whatever the outcome, and on success refreshes the main window through PipeListBoxClick.
 */
#include "editing/forms/SmoothPipesForm.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "base/Cp1252.h"
#include "editing/JoinAndConnect.h"
#include "editing/NetworkEdits.h"
#include "map/PickState.h"
#include "model/Globals.h"
#include "ui/main/MainForm.h"
#include "ui/platform/NamedWidget.h"
#include "ui/platform/QtText.h"
#include "ui/platform/WindowPlacement.h"

namespace corvane::ui {

TCV_SmoothPipesForm* CV_SmoothPipesForm = nullptr;

namespace {

// The trailing spaces separate the caption from the pipe name appended in pickPosition.
// ResetSelectionBitBtnClick restores these bare captions.
const QString kUpCaption = QStringLiteral("Upstream pipe:   ");
const QString kDwCaption = QStringLiteral("Downstream pipe: ");

QLabel* label(QWidget* parent, const char* name, const QString& text) {
    return named(new QLabel(text, parent), name);
}

} // namespace

TCV_SmoothPipesForm::TCV_SmoothPipesForm(TCV_MainForm* main) : QDialog(main), m_main(main) {
    setObjectName(QStringLiteral("CV_SmoothPipesForm"));
    setWindowTitle(QStringLiteral("Smooth pipe profiles"));
    keepOnScreen(this);
    setModal(false);
    resize(414, 160);
    Label1 = label(this, "Label1", QStringLiteral("a) Select a flow path and show it"));
    Label4 = label(this, "Label4", QStringLiteral("b) Select the \"water depth in pipe\" option"));
    Label2 = label(this, "Label2",
                   QStringLiteral("c) Click upstream pipe then downstream pipe between which smoothing is to occur"));
    Label3 = label(this, "Label3", QStringLiteral("Both pipes are excluded from the smoothing"));
    UpSmoothLabel = label(this, "UpSmoothLabel", QStringLiteral("Upstream pipe:"));
    DwSmoothLabel = label(this, "DwSmoothLabel", QStringLiteral("Downstream pipe:"));
    Label2->setWordWrap(true);
    ResetSelectionBitBtn = named(new QPushButton(QStringLiteral("Reset the selection"), this), "ResetSelectionBitBtn");
    SmoothSlopeBitBtn = named(new QPushButton(QStringLiteral("Smooth the pipe slope"), this), "SmoothSlopeBitBtn");
    auto* layout = new QGridLayout(this);
    layout->addWidget(Label1, 0, 0, 1, 2);
    layout->addWidget(Label4, 1, 0, 1, 2);
    layout->addWidget(Label2, 2, 0, 1, 2);
    layout->addWidget(Label3, 3, 0, 1, 2);
    layout->addWidget(UpSmoothLabel, 4, 0);
    layout->addWidget(ResetSelectionBitBtn, 4, 1);
    layout->addWidget(DwSmoothLabel, 5, 0);
    layout->addWidget(SmoothSlopeBitBtn, 5, 1);
    connect(ResetSelectionBitBtn, &QPushButton::clicked, this, &TCV_SmoothPipesForm::ResetSelectionBitBtnClick);
    connect(SmoothSlopeBitBtn, &QPushButton::clicked, this, [this] { SmoothSlopeBitBtnClick(SmoothSlopeBitBtn); });
    // Every pick from the main window's profile lands in pickPosition through this hook, with the
    // flow-path position of the picked pipe.
    main->toolHooks().smoothPipePicked = [this](int position) { pickPosition(position); };
}

TCV_SmoothPipesForm::~TCV_SmoothPipesForm() {
    // The main window may be going already (its children go last): only
    // the mode is cleared, so that its picks no longer reach this window.
    map::SmoothMode = false;
}

void TCV_SmoothPipesForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TCV_SmoothPipesForm::closeEvent(QCloseEvent* event) {
    FormClose();
    QDialog::closeEvent(event);
}

void TCV_SmoothPipesForm::FormShow() {
    // -1 marks "not picked". Every show starts with no picks, although the labels keep the names
    // they last showed.
    editing::SmoothUpPosition = -1;
    editing::SmoothDownPosition = -1;
    map::SmoothMode = true;
}

void TCV_SmoothPipesForm::FormClose() { map::SmoothMode = false; }

void TCV_SmoothPipesForm::ResetSelectionBitBtnClick() {
    editing::SmoothUpPosition = -1;
    editing::SmoothDownPosition = -1;
    DwSmoothLabel->setText(kDwCaption);
    UpSmoothLabel->setText(kUpCaption);
}

void TCV_SmoothPipesForm::pickPosition(int k) {
    // Positions outside map::FlowPath, and pipe indices outside model::PipeLayout, are dropped
    // silently without changing either pick.
    if (k < 0 || static_cast<std::size_t>(k) >= map::FlowPath.size()) return;
    const std::int32_t pipe = map::FlowPath[static_cast<std::size_t>(k)];
    if (pipe < 0 || static_cast<std::size_t>(pipe) >= model::PipeLayout.size()) return;
    const QString name = toQ(model::PipeLayout[static_cast<std::size_t>(pipe)].PipeName.utf8());
    // The first pick fills the upstream slot. Every later pick overwrites the downstream one, so
    // picks at positions 3, 7 and 9 leave up = 3 and down = 9.
    if (editing::SmoothUpPosition < 0) {
        editing::SmoothUpPosition = k;
        UpSmoothLabel->setText(kUpCaption + name);
    } else {
        editing::SmoothDownPosition = k;
        DwSmoothLabel->setText(kDwCaption + name);
    }
}

void TCV_SmoothPipesForm::SmoothSlopeBitBtnClick(const QObject* Sender) {
    // Both picks are required, and a missing one only informs the user. Nothing is loaded or
    // reset.
    if (editing::SmoothUpPosition < 0 || editing::SmoothDownPosition < 0) {
        m_main->messageSink().inform(editing::kMissingSmoothPickMessage);
        return;
    }
    // If the inputs cannot be loaded, the method stops here and the picks are kept.
    if (!m_main->loadInputsBeforeEdit()) return;
    // An empty result means the smoothing was done. Otherwise the result holds the refusal text in
    // CP-1252, which is converted to UTF-8 before it is shown.
    const auto refusal = editing::SmoothPipes(map::FlowPath, editing::SmoothUpPosition, editing::SmoothDownPosition);
    // Each smoothing, done or refused, needs two new picks.
    ResetSelectionBitBtnClick();
    if (refusal) {
        m_main->messageSink().inform(base::cp1252ToUtf8(*refusal));
        return;
    }
    // The profile is redrawn only after a successful smoothing, with the button passed on as the
    // sender.
    m_main->PipeListBoxClick(Sender);
}

} // namespace corvane::ui
