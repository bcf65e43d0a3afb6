#pragma once
// Presses a window's edit button twice: first with no memory for the edit's
// arrays (one message, the network as it was, no hourglass left), then with
// memory, which must do the edit without a message. Returns the pipe count
// before the presses.
#include <QApplication>
#include <QPushButton>
#include <cstddef>

#include <gtest/gtest.h>

#include "base/RecordingMessageSink.h"
#include "editing/NetworkEdits.h"
#include "editing/forms/EditMemory.h"
#include "model/Globals.h"

namespace corvane::testing {

inline std::size_t pressWithoutThenWithMemory(QPushButton* button, base::RecordingMessageSink& sink) {
    SCOPED_TRACE(button->objectName().toStdString());
    const std::size_t pipes = model::PipeLayout.size();
    sink.clear();
    editing::FailReservationAt = 0;
    button->click();
    EXPECT_EQ(sink.entries().size(), 1u);
    if (!sink.entries().empty()) {
        EXPECT_EQ(sink.entries()[0].text, ui::kNoMemoryForEditMessage);
    }
    EXPECT_EQ(model::PipeLayout.size(), pipes);
    EXPECT_TRUE(editing::checkNetworkInvariants(model::liveModel()).empty());
    EXPECT_FALSE(QApplication::overrideCursor());
    sink.clear();
    button->click();
    EXPECT_TRUE(sink.entries().empty()) << sink.entries().front().text;
    return pipes;
}

} // namespace corvane::testing
