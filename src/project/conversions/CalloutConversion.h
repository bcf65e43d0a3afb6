#pragma once
// The callout files and their conversions ("Convert (x,y) callouts", "Convert
// node callouts", "Convert gas eq. callouts").
//
// Callouts are labels on the network map and in the GIS export. Each kind has
// its own tab-separated text file: a header line whose content is ignored but
// which must not be empty, then one callout per line, its cells positional:
//   x,y callouts:             x, y, label text, red, green, blue
//   node callouts:            node name, text, red, green, blue
//   gas-equilibrium callouts: node name, gases shown ("h2s", "mm", "ch4"), red, green, blue
// Cells are not trimmed and commas in texts stay; in the numeric cells a
// comma reads as the decimal point. x and y are scaled by the x,y unit of the
// data files and rounded to whole numbers, colours rounded to whole numbers
// and kept as their low 8 bits (halves to the even neighbour in both). A
// colour is used when all three of its cells hold text. A name is found among
// the nodes without regard to letter case, the first node of that name
// winning; a name the network does not hold is logged once in the network
// information log. An empty line adds nothing.
//
// A conversion writes its kind's ".cal" file (x,y callouts: the callouts and
// one spare all-zero record), the project file and, for the node kinds, the
// network information log (".pn1": its lines as they stand followed by the
// new ones); the gas-equilibrium kind also rewrites the pipes (".net"). A file
// with an empty header line is reported and the callouts held in memory are
// written, the count set to their number. Each kind is replaced only when its
// conversion succeeds: a file that cannot be read or written leaves the
// project as it was, on disk and in memory.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/MessageSink.h"
#include "project/BuilderUi.h"

namespace corvane::project {

enum class CalloutKind { XY, Node, GasEq };

inline constexpr std::string_view kNetworkBeforeCalloutsMessage =
    "A network file must be defined and existing before loading callouts";
inline constexpr std::string_view kNoXYCalloutDataMessage = "There is no data in the x,y-coordinate file";
inline constexpr std::string_view kNoNodeCalloutDataMessage = "There is no data in the node callout data file";
inline constexpr std::string_view kNoGasEqCalloutDataMessage =
    "There is no data in the gas equilibrium callout data file";
inline constexpr std::string_view kCalloutCoordinateMessage =
    "There is an error in the values for longitude and latitude of the callouts data file";
inline constexpr std::string_view kCalloutColourMessage =
    "There is an error in the values for color coding of the callouts - each entry must be a byte value (0..255)";

// The most callouts of a kind the project record can count.
inline constexpr std::size_t kMaxCallouts = 65535;
// The message of a file with more callouts than that.
std::string tooManyCalloutsMessage();

// The not-in-network lines of the node kinds.
std::string nodeCalloutNotInNetworkLine(std::string_view name);
std::string gasEqCalloutNotInNetworkLine(std::string_view name);

// A numeric cell of a callout file ("," read as "."): `valid` when the whole
// cell is a number; otherwise `value` is the number its leading characters
// form (0 when they form none).
struct CalloutNumber {
    double value = 0;
    bool valid = false;
};
CalloutNumber calloutNumber(std::string_view cell);
// A coordinate: the number times the x,y unit factor, rounded to a whole
// number (halves to the even neighbour).
double calloutCoordinate(double number, double unitsXY);
// A colour: the number rounded to a whole number (halves to the even
// neighbour), its low 8 bits (300 gives 44, -1 gives 255); a number that is
// not finite gives 0.
std::uint8_t calloutColourByte(double number);

// The readers: each reads the text file its field of the project record names
// into its array and count (the x,y array ends with the spare element); the
// node kinds look the names up in NodeFixed and log to NetworkInfoLog.
// Messages go to `sink`. False, after the kind's message, when the header
// line is empty: the array and the count stay as they were. An error of the
// file system propagates as base::FileError.
bool ReadXYCalloutsFile(base::MessageSink& sink);
bool ReadNodeCalloutsFile(base::MessageSink& sink);
bool ReadGasEqCalloutsFile(base::MessageSink& sink);

// The record-file name part of a kind: "_xyCallouts", "_NodeCallouts",
// "_GasEqCallouts".
std::string_view calloutTag(CalloutKind kind);

// The commands (TCV_BuildInputForm.ConvertXYcalloutsBitBtnClick,
// ConvertNodeCalloutsBitBtnClick, ConvertGasEqNodesBitBtnClick). With `reload`
// the file named in the project record is converted without a file dialog.
ConversionResult ConvertCalloutFile(BuilderUi& ui, CalloutKind kind, bool reload);

} // namespace corvane::project
