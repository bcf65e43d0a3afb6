#pragma once
// The dark "Carbon" look: Fusion with a dark palette and a style sheet.
class QApplication;

namespace corvane::ui {

// Applies the style; when it cannot be applied the program keeps the default
// look and reports nothing. Returns whether it was applied.
bool applyCarbonStyle(QApplication& app);

} // namespace corvane::ui
