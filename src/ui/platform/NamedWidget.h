#pragma once
// A control with its given name as objectName, so that tests find it.
#include <QString>

namespace corvane::ui {

template <class W>
W* named(W* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

} // namespace corvane::ui
