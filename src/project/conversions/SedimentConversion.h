#pragma once
// The sediment file and the sediment cross-sections ("Convert sediment data").
//
// The sediment file gives the depth of the sediment bed per pipe: a header
// line, then one line per pipe with its name and its depth, and units rows
// whose first cell contains "units" and whose second cell names the unit of
// the rows after them. For every pipe with a bed the conversion builds a
// table of the free section above it (PipeSedShapeType, 101 cuts for the
// circle, the rectangle and the trapezoid; for a custom section a copy of its
// table), cut at the bed (CutShapeAtSediment), and points the pipe to it with
// SedShapeNo; the water hydraulics use this table in place of the pipe's own
// section. The section is the one the hydraulics use without sediment: the
// circle of the pipe's diameter for a circular pipe, a pipe without a shape
// name, and a pipe whose custom section has no table (any pipe other than a
// gravity pipe); Width x Height for the rectangle; the trapezoid of top width
// Width, height Height and bottom width Width - Height/2.
//
// The conversion writes the sediment tables (".ssh"), the pipes (".net"), the
// network information log (".pn1", the lines it held and the new ones, each
// once) and the project file, whose HydraulicsStamp is 0. A file whose first
// line is empty leaves the project as it was.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/MessageSink.h"
#include "model/PipeRecords.h"
#include "model/TableRecords.h"
#include "project/BuilderUi.h"
#include "project/InputText.h"

namespace corvane::project {

inline constexpr std::string_view kNetworkBeforeSedimentMessage =
    "A network file must be defined and existing before loading a sediment depth file";
inline constexpr std::string_view kNoSedimentDataMessage = "There is no data in the sediment data file";

// The cuts of an analytic sediment table: 0 to 100.
inline constexpr std::uint16_t kSedimentTopCut = 100;

// The unit words of the sediment depth (those of the node file's lengths).
std::span<const UnitWord> sedimentDepthUnits();

// The information lines.
std::string sedimentPipeNotInNetworkLine(std::string_view pipeName);
std::string negativeSedimentLine(std::string_view pipeName);
std::string sedimentFillsSectionLine(std::string_view pipeName, double depth, double sectionHeight);

// The section a pipe's sediment table describes.
enum class SedimentSection { Circular, Rectangular, Trapezoidal, CustomTable };
SedimentSection sedimentSectionOf(const model::PipeLayoutType& pipe,
                                  const std::vector<model::PipeShapeType>& customTables);

// The table of the whole section of `pipe` (index `index`), before the cut:
// Po_n, Height and Width of the pipe, nCuts the index of the top cut, and per
// cut its level above the invert, surface width, area and wetted perimeter.
model::PipeSedShapeType uncutSedimentTable(const model::PipeLayoutType& pipe, std::uint32_t index,
                                           const std::vector<model::PipeShapeType>& customTables);

// Cuts `table` at the bed depth `s` (m above the invert): the first cut above
// the bed is c; the bed surface replaces cut c - 1 (its width interpolated, no
// area, the bed as its perimeter); cut c holds the free strip between the bed
// and its level (a trapezoid); SedVol the area of the bed; the cuts below the
// bed are emptied and the areas and perimeters above cut c are reduced by
// what the bed took. A depth that is not above 0, or not below the top cut's
// level, leaves the table as it is and returns false; a bed below the first
// cut of a table that starts above the invert takes nothing (SedVol 0).
bool cutTableAtSediment(model::PipeSedShapeType& table, double s);

// The routines on the global model.
// CutShapeAtSediment: cuts the table SedShapeNo of the pipe at its SedimentDepth.
void CutShapeAtSediment(std::uint32_t pipe);
// BuildSedimentShapes: a table for every pipe with a bed, in pipe order, with
// SedShapeNo of its pipe, nSedShapes and HydraulicsStamp 0. A bed that leaves
// less than 5 % of the section's height free (engine::sedimentLeavesSection)
// is refused: its depth becomes 0, with an information line naming the pipe,
// the bed and the height.
void BuildSedimentShapes();
// The sediment table of pipe `pipe` after an editing tool stored the pipe:
// when the pipe has a bed and its table is not the one BuildSedimentShapes
// builds from the pipe as it is (its shape, width or height changed), the
// table is built again as BuildSedimentShapes builds it, so that the edited
// network runs as its export converted with the same sediment file does. The
// new table takes the place of the pipe's own; a pipe without a table of its
// own (one it shares with the other piece of a split pipe) gets one added
// (nSedShapes counts it). A bed that leaves less than 5 % of the new section
// free is refused as the conversion refuses it: the depth becomes 0 and the
// information line is returned. Every other pipe and table stays as it is.
std::optional<std::string> rebuildEditedSedimentTable(std::uint32_t pipe);
// ReadSedimentFile: the depths of the file named by SedimentFileName (every
// other pipe's depth 0), then BuildSedimentShapes. Information lines go to
// NetworkInfoLog, each once. False, after the message, when the first line is
// empty (nothing changed). An error of the file system propagates as
// base::FileError.
bool ReadSedimentFile(base::MessageSink& sink);

// The command (TCV_BuildInputForm.ConvertSedDataBitBtnClick). With `reload`
// the file named by SedimentFileName is converted without a file dialog.
ConversionResult ConvertSedimentFile(BuilderUi& ui, bool reload);

} // namespace corvane::project
