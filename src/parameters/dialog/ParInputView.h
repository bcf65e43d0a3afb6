#pragma once
// What the parameter dialog shows, as texts: the cells of its 36 grids, the
// switches, the kCorr override, the Henry's-unit choice, the COD total and the
// tracer list. The window copies its controls into this before a command and
// back out of it afterwards, so every command works on the same texts the
// user sees. Texts are UTF-8.
#include <array>
#include <string>
#include <vector>

#include "parameters/dialog/GridMap.h"

namespace corvane::parameters {

// The cells of one grid, addressed (column, row) from 0 as on the screen.
class TextGrid {
public:
    TextGrid() = default;
    TextGrid(int rows, int columns);

    int rowCount() const { return static_cast<int>(m_cells.size()); }
    int columnCount() const { return m_columns; }
    std::string& cell(int column, int row);
    const std::string& cell(int column, int row) const;

private:
    int m_columns = 0;
    std::vector<std::vector<std::string>> m_cells; // [row][column]
};

struct ParInputView {
    ParInputView();

    TextGrid& grid(GridNumber number);
    const TextGrid& grid(GridNumber number) const;

    // HenrysUnitRadioGroup: the chosen item, -1 for none.
    int henryUnit = -1;
    // Override_kCorrCheckBox and Override_kCorrEdit.
    bool overrideKCorr = false;
    std::string overrideKCorrText = "1";
    // DoCH4CheckBox and DopHCheckBox.
    bool doCH4 = false;
    bool dopH = true;
    // Label2 and CODtotEdit on the "Default COD" tab.
    std::string codTotalCaption;
    std::string codTotalText;
    // The items of TracerComboBox.
    std::vector<std::string> tracerNames;

private:
    std::array<TextGrid, kGridNumberCount + 1> m_grids; // by grid number; [0] unused
};

} // namespace corvane::parameters
