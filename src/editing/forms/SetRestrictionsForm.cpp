/*
 * Modal dialog for marking each network pipe type as preferring an equal split (0) or taking no
 * water (1). The non-spontaneous show event runs FormShow, which loads the network when needed,
 * rebuilds m_types from editing::autoDivideTypes, lists the types, and shows the first row's
 * preference. Radio clicks write the choice into m_types at the current row, and the auto-find
 * button hands m_types to editing::autoFindDivisions. m_types is rebuilt on every show, so the
 * choices live only in this list between shows.
 */
#include "editing/forms/SetRestrictionsForm.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "base/Cp1252.h"
#include "model/Globals.h"
#include "project/ProjectFiles.h"
#include "ui/platform/NamedWidget.h"
#include "ui/platform/WaitCursor.h"
#include "ui/platform/WindowPlacement.h"

namespace corvane::ui {

TCV_SetRestrictionsForm* CV_SetRestrictionsForm = nullptr;

TCV_SetRestrictionsForm::TCV_SetRestrictionsForm(base::MessageSink& sink, QWidget* parent)
    : QDialog(parent), m_sink(sink) {
    setObjectName(QStringLiteral("CV_SetRestrictionsForm"));
    setWindowTitle(QStringLiteral("CV_SetRestrictionsForm"));
    keepOnScreen(this);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    Label1 = named(new QLabel(QStringLiteral("Pipe types in the network"), this), "Label1");
    ListBox1 = named(new QListWidget(this), "ListBox1");
    RadioGroup1 = named(new QGroupBox(QStringLiteral("Set the selected pipe type as"), this), "RadioGroup1");
    auto* radios = new QVBoxLayout(RadioGroup1);
    RadioGroup1Item0 = named(
        new QRadioButton(QStringLiteral("Prefered equal split of water to all pipes (default for loading network)"),
                         RadioGroup1),
        "RadioGroup1Item0");
    RadioGroup1Item1 = named(new QRadioButton(QStringLiteral("Prefered taking no water (normally closed - if no pipe "
                                                             "open, then water is shared between the pipes)"),
                                              RadioGroup1),
                             "RadioGroup1Item1");
    radios->addWidget(RadioGroup1Item0);
    radios->addWidget(RadioGroup1Item1);
    AutoFindDivisionsBitBtn =
        named(new QPushButton(QStringLiteral("Auto-find flow divisions"), this), "AutoFindDivisionsBitBtn");
    BitBtn1 = named(new QPushButton(QStringLiteral("&Close"), this), "BitBtn1");
    layout->addWidget(Label1);
    layout->addWidget(ListBox1);
    layout->addWidget(RadioGroup1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(AutoFindDivisionsBitBtn);
    buttons->addWidget(BitBtn1);
    layout->addLayout(buttons);
    connect(ListBox1, &QListWidget::itemClicked, this, &TCV_SetRestrictionsForm::ListBox1Click);
    connect(RadioGroup1Item0, &QRadioButton::clicked, this, &TCV_SetRestrictionsForm::RadioGroup1Click);
    connect(RadioGroup1Item1, &QRadioButton::clicked, this, &TCV_SetRestrictionsForm::RadioGroup1Click);
    connect(AutoFindDivisionsBitBtn, &QPushButton::clicked, this,
            &TCV_SetRestrictionsForm::AutoFindDivisionsBitBtnClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TCV_SetRestrictionsForm::BitBtn1Click);
}

int TCV_SetRestrictionsForm::showModal() {
    adjustSize();
    return exec();
}

void TCV_SetRestrictionsForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events, such as the window being restored, skip FormShow. The list and any
    // unsaved choices in m_types stay as they are.
    if (event->spontaneous()) return;
    FormShow();
    if (whenShown) QTimer::singleShot(0, this, [this] { whenShown(*this); });
}

// Item 1 is tested first; -1 means neither button is checked.
int TCV_SetRestrictionsForm::radioIndex() const {
    if (RadioGroup1Item1->isChecked()) return 1;
    if (RadioGroup1Item0->isChecked()) return 0;
    return -1;
}

void TCV_SetRestrictionsForm::FormShow() {
    // The types come from the loaded network, so loading must happen before autoDivideTypes.
    if (!model::NetworkLoaded) project::Loadconvertednetwork(m_sink, m_loaderUi);
    m_types = editing::autoDivideTypes();
    ListBox1->clear();
    for (const auto& t : m_types) ListBox1->addItem(QString::fromStdString(base::cp1252ToUtf8(t.PipeTypeLong)));
    // An empty list gets no current row, and ListBox1Click then checks item 0 by default.
    ListBox1->setCurrentRow(m_types.empty() ? -1 : 0);
    ListBox1Click();
}

void TCV_SetRestrictionsForm::ListBox1Click() {
    const int row = ListBox1->currentRow();
    // Any preference other than 1 shows as item 0; for example, a PrefDivider of 2 displays as
    // "equal split".
    const int pref = row >= 0 && static_cast<std::size_t>(row) < m_types.size()
                         ? m_types[static_cast<std::size_t>(row)].PrefDivider
                         : 0;
    (pref == 1 ? RadioGroup1Item1 : RadioGroup1Item0)->setChecked(true);
}

void TCV_SetRestrictionsForm::RadioGroup1Click() {
    const int row = ListBox1->currentRow();
    const int index = radioIndex();
    // With no current row or no checked radio, nothing is stored.
    if (row < 0 || static_cast<std::size_t>(row) >= m_types.size() || index < 0) return;
    // radioIndex is 0 or 1 here, so the cast stores exactly that value.
    m_types[static_cast<std::size_t>(row)].PrefDivider = static_cast<std::uint8_t>(index);
}

void TCV_SetRestrictionsForm::AutoFindDivisionsBitBtnClick() {
    // The wait cursor stays until this scope ends, which covers the whole auto-find run.
    const WaitCursor wait;
    editing::autoFindDivisions(m_types, m_sink);
}

// Closing rejects the dialog; the choices remain in m_types only until the next show rebuilds it.
void TCV_SetRestrictionsForm::BitBtn1Click() { reject(); }

} // namespace corvane::ui
