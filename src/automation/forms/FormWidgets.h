#pragma once
// The labels and buttons of the scenario windows: a control with its given
// name as objectName, buttons that are no default button of their window.
#include <QLabel>
#include <QPushButton>

namespace corvane::ui {

inline QLabel* makeNamedLabel(const char* name, const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

inline QPushButton* makeNamedButton(const char* name, const QString& text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

} // namespace corvane::ui
