/*
 * Builds the fixed help dialog on distributions. Three word-wrapped labels are stacked above a
 * right-aligned Close button, and the first label is set in bold as a heading. Closing is its only
 * behaviour.
 */
#include "ui/parameters/HelpOnDistributionsForm.h"
#include "ui/platform/WindowPlacement.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvane::ui {

// This stays null until start-up assigns it. Callers such as the parameter dialog check it before
// use.
TCV_HelpOnDistributionsForm* CV_HelpOnDistributionsForm = nullptr;

namespace {

// Word wrap lets the long notes break at the dialog's width instead of widening it.
QLabel* makeLabel(QWidget* parent, const char* name, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    return label;
}

} // namespace

TCV_HelpOnDistributionsForm::TCV_HelpOnDistributionsForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CV_HelpOnDistributionsForm"));
    setWindowTitle(QStringLiteral("Some help on distributions"));
    keepOnScreen(this);
    Label1 = makeLabel(this, "Label1", QStringLiteral("Using distributions, note following: "));
    // The label's own font is copied and only its weight is changed, so family and size follow the
    // label.
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    Label2 = makeLabel(this, "Label2",
                       QStringLiteral("For LogNormal distributions the LOG of the value is normal distributed. You give "
                                      "in the non-logaritmized median of that distribution. The standard deviation is "
                                      "the standard deviation of the logaritmized destribution"));
    Label3 = makeLabel(this, "Label3",
                       QStringLiteral("Using the linear distribution, the value of the StdDev has no meaning. Here the "
                                      "value is calcualted as Value = Min+(Max-Min)*Random"));
    // The ampersand makes Alt+C the button's mnemonic.
    BitBtn1 = new QPushButton(QStringLiteral("&Close"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Label2);
    layout->addWidget(Label3);
    // The stretch keeps the labels at the top when the dialog is taller than they need.
    layout->addStretch(1);
    auto* buttons = new QHBoxLayout;
    // The stretch before the button pushes it to the right edge.
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    layout->addLayout(buttons);
    // Sets the starting size of 398 by 193. The layout's minimum size can still enlarge it.
    resize(398, 193);
    connect(BitBtn1, &QPushButton::clicked, this, &TCV_HelpOnDistributionsForm::BitBtn1Click);
}

// The window is only closed, so the same instance can be shown again later.
void TCV_HelpOnDistributionsForm::BitBtn1Click() { close(); }

} // namespace corvane::ui
