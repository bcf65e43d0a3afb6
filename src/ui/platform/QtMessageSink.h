/*
 * Implements the base message interface for the Qt windows, keeping the parent widget given at
 * construction in m_parent for message() to use.
 */
#pragma once
// MessageSink on modal QMessageBox dialogs.
#include <QWidget>

#include "base/MessageSink.h"

namespace corvane::ui {

class QtMessageSink : public base::MessageSink {
public:
    explicit QtMessageSink(QWidget* parent = nullptr) : m_parent(parent) {}
    base::MsgButton message(base::MsgKind kind, const std::string& text, unsigned buttons,
                            base::MsgButton defaultButton) override;

private:
    QWidget* m_parent;
};

} // namespace corvane::ui
