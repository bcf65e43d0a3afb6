/*
 * Builds the text model of the parameter dialog. TextGrid is a bounds-checked table of strings.
 * ParInputView creates one TextGrid for each grid number 1..36, shaped by gridShape, and then
 * fills in the texts that never depend on the parameter set. These are the column headers of the
 * 32 parameter grids and the row labels and units of the tracer, dissociation, solubility and
 * efficiency tables. Values are written later by ParameterDialog, which keeps two of these views
 * and compares them cell by cell.
 */
#include "parameters/dialog/ParInputView.h"

#include <stdexcept>
#include <string_view>

namespace corvane::parameters {

namespace {

// Row r (1..7) of the tracer grid takes element r - 1, in the same row order in which
// fillTracerGrid writes the values. The unit of row 2 is replaced by the Henry unit label whenever
// the tracer is filled.
constexpr std::string_view kTracerRowLabels[7] = {
    "Tracer molar weight",
    "Tracer Henry's constant (25°C)",
    "Temperature dependency of Henry's constant, kappa",
    "Tracer diffusion constant in water (25°C)",
    "Tracer diffusion constant in gas (25°C)",
    "Tracer 1st order removal rate constant, water (20°C)",
    "Tracer 1st order removal rate constant, gas (20°C)",
};
constexpr std::string_view kTracerRowUnits[7] = {"g/mol", "-", "K", "cm2/s", "cm2/s", "1/d", "1/d"};

// Labels of rows 1..8 of the dissociation grid. Their row order matches the rows used in
// kConstantCells.
constexpr std::string_view kAcidLabels[8] = {
    "Carbonic acid dissociation constants",
    "Acetic acid dissociation constant)",
    "Hydrogen sulfide dissociation constants",
    "Phosphate dissociation constants",
    "Ammonia dissociation constant)",
    "Amino groups dissociation constant)",
    "Sulfuric acid (2) (HSO4-) dissociation constant)",
    "Nitric acid (NO3-) dissociation constant)",
};

constexpr std::string_view kEfficiencyLabels[4] = {
    "Efficiency of XSf as sulfide formation substrate (0-1) (epsilonXSf*XSf in the sulfide formation rate equations)",
    "Efficiency of SF as sulfide formation substrate (0-1) (epsilonSF*SF in the sulfide formation rate equations)",
    "Efficiency of SA as sulfide formation substrate (0-1) (epsilonSA*SA in the sulfide formation rate equations)",
    "Efficiency of SH2 as sulfide formation substrate (0-1) (epsilonSA*SA in the sulfide formation rate equations)",
};

// Each cell written here must lie inside the shape that gridShape gave, or cell() throws
// out_of_range while the view is being constructed.
void writeFixedTexts(ParInputView& v) {
    for (const ParameterGrid& g : parameterGrids()) {
        TextGrid& cells = v.grid(g.number);
        for (int c = 0; c < kParameterColumns; ++c)
            cells.cell(c, 0) = std::string(kParameterColumnHeaders[static_cast<std::size_t>(c)]);
    }

    TextGrid& tracer = v.grid(kTracerGrid);
    tracer.cell(1, 0) = "Unit";
    tracer.cell(2, 0) = "Value";
    // Needs the tracer grid to have at least 8 rows and 3 columns.
    for (int r = 1; r <= 7; ++r) {
        tracer.cell(0, r) = std::string(kTracerRowLabels[r - 1]);
        tracer.cell(1, r) = std::string(kTracerRowUnits[r - 1]);
    }

    TextGrid& acids = v.grid(kDissociationGrid);
    const std::string_view acidHeaders[4] = {"Parameter", "pKa1)", "pKa2)", "pKa3)"};
    for (int c = 0; c < 4; ++c) acids.cell(c, 0) = std::string(acidHeaders[c]);
    for (int r = 1; r <= 8; ++r) {
        acids.cell(0, r) = std::string(kAcidLabels[r - 1]);
        // Columns 1..3 of each acid row start as "-". That is the text the read-back takes as
        // "keep the stored constant".
        for (int c = 1; c <= 3; ++c) acids.cell(c, r) = "-";
    }

    TextGrid& solubility = v.grid(kSolubilityGrid);
    solubility.cell(0, 0) = "Parameter";
    solubility.cell(1, 0) = "pKsp";
    solubility.cell(0, 1) = "Solubility product, Magnesium Hydroxide";

    TextGrid& efficiency = v.grid(kEfficiencyGrid);
    efficiency.cell(0, 0) = "Parameter";
    efficiency.cell(1, 0) = "Fraction";
    for (int r = 1; r <= 4; ++r) efficiency.cell(0, r) = std::string(kEfficiencyLabels[r - 1]);
}

} // namespace

// Every cell starts as an empty string. A default-constructed grid has no rows, so any cell access
// on it throws.
TextGrid::TextGrid(int rows, int columns)
    : m_columns(columns),
      m_cells(static_cast<std::size_t>(rows), std::vector<std::string>(static_cast<std::size_t>(columns))) {}

// Column comes first and row second, as on the screen, while storage is [row][column]. Any index
// outside the shape throws instead of growing the grid.
std::string& TextGrid::cell(int column, int row) {
    if (row < 0 || row >= rowCount() || column < 0 || column >= m_columns) throw std::out_of_range("grid cell");
    return m_cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

const std::string& TextGrid::cell(int column, int row) const {
    if (row < 0 || row >= rowCount() || column < 0 || column >= m_columns) throw std::out_of_range("grid cell");
    return m_cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

// Every grid gets its shape before writeFixedTexts runs, because writing a cell of an unshaped
// grid would throw.
ParInputView::ParInputView() {
    for (int n = 1; n <= kGridNumberCount; ++n) {
        const GridShape shape = gridShape(GridNumber{n});
        m_grids[static_cast<std::size_t>(n)] = TextGrid(shape.rows, shape.columns);
    }
    writeFixedTexts(*this);
}

// Grid number 0 throws even though slot 0 exists in the array.
TextGrid& ParInputView::grid(GridNumber number) {
    if (number.value < 1 || number.value > kGridNumberCount) throw std::out_of_range("grid number");
    return m_grids[static_cast<std::size_t>(number.value)];
}

const TextGrid& ParInputView::grid(GridNumber number) const {
    if (number.value < 1 || number.value > kGridNumberCount) throw std::out_of_range("grid number");
    return m_grids[static_cast<std::size_t>(number.value)];
}

} // namespace corvane::parameters
