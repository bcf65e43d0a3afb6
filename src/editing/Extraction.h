#pragma once
// The upstream tools' writers: the extraction of the marked upstream network
// and of the rest of the network from the project's own input text files, the
// modified flow file (the marked part's inflows scaled by a factor) and the
// modified matter file (default concentrations for the marked part). Each
// works on the CalcDone marks that MarkUpstreamPipes has just set and builds
// whole file texts (UTF-8, CR LF, TAB separated); the file side checks the
// chosen paths and puts the files in place together.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/MessageSink.h"
#include "editing/ModifiedNetworkExport.h"
#include "model/Globals.h"
#include "project/BuilderUi.h"

namespace corvane::editing {

// ---- Extraction -------------------------------------------------------------------------
// The eight output files in the order they are asked for.
enum ExtractFile : std::size_t {
    kUpNetwork,
    kUpFlow,
    kUpMatter,
    kUpRestriction,
    kOutNetwork,
    kOutFlow,
    kOutMatter,
    kOutRestriction,
    kExtractFileCount
};
struct ExtractFileDialog {
    const char* defaultName;
    const char* filter;
    const char* title;
};
extern const std::array<ExtractFileDialog, kExtractFileCount> kExtractDialogs;

// The project's input files as lines (Windows-1252, as the readers decode
// them); matter and restriction are absent when the project has no such file.
struct ExtractionInput {
    std::string networkFile; // for the messages
    std::vector<std::string> network;
    std::vector<std::string> flow;
    std::optional<std::vector<std::string>> matter;
    std::optional<std::vector<std::string>> restriction;
};
// Reads the files the project record names. Throws base::FileError.
ExtractionInput readExtractionInput();

// The texts of the files asked for (`wanted`), in UTF-8; the others stay
// empty. Each pipe's network line is found by its name in the reader's name
// column; the units row is taken by the reader's rule. Returns a message
// naming the pipes that have no line (nothing is then to be written).
struct ExtractionTexts {
    std::array<std::optional<std::string>, kExtractFileCount> texts;
    std::optional<std::string> refusal;
};
ExtractionTexts ExtractThem(const model::ModelData& m, std::uint32_t nPipes, const ExtractionInput& in,
                            const std::array<bool, kExtractFileCount>& wanted);

// Whether file k is asked for: the matter and restriction files only when
// the project has them.
bool extractFileApplies(std::size_t k, const ExtractionInput& in);

// ---- Shared by the three tools --------------------------------------------------------------
inline constexpr const char* kFileExistsQuestion = "The file already exists. Do you want to over-write it?";
inline constexpr const char* kEditedExtractMessage =
    "The network in memory has been edited: its pipes no longer match the lines of the project's input files. "
    "Export the modified network first (Tools, \"Export network, flow, restrictions, chemicals\") and build a "
    "project from it.";

// The one guarded writer of every export: checks the chosen files, a path that
// is one of the project's own files (its input text files, its parameter and
// project files) is refused with a message (false, nothing written); for an
// existing file `question` is asked (Yes and No, `defaultAnswer` preselected)
// and a No drops that file with a message naming it. Then the remaining files
// are put in place together. False when nothing was written because of a
// refusal, No to every file or an error (reported to `sink`).
bool writeChosenFiles(std::vector<ExportFile> files, base::MessageSink& sink, const char* question = kFileExistsQuestion,
                      base::MsgButton defaultAnswer = base::kMbNone);
// The same with a question that names the file.
bool writeChosenFiles(std::vector<ExportFile> files, base::MessageSink& sink,
                      const std::function<std::string(const std::string&)>& questionFor,
                      base::MsgButton defaultAnswer = base::kMbNone);
// "The file "PATH" was not written."
std::string notWrittenMessage(const std::string& path);

// The fixed-point text of `v` with `decimals` decimals, except that a
// non-zero value left with fewer than 4 significant digits takes 6.
void appendKeptValue(std::string& out, double v, int decimals, char sep);

// ---- Modified upstream flow ---------------------------------------------------------------
// The flow file with the inflows of the nodes whose lowest-index starting
// pipe is marked multiplied by `factor`; `skipped` receives the pipes whose
// upstream node is no node of the network.
std::string modifiedFlowText(const ExportSource& s, double factor, std::vector<std::string>* skipped = nullptr);
// The proposed path: the flow file's folder, its name, "_New upstream of_" and the pipe.
std::string proposedFlowPath(const std::string& pipeText);

// ---- Modified upstream quality --------------------------------------------------------------
inline constexpr std::size_t kQualityRows = 22;
inline constexpr std::size_t kWaterRows = 16;
struct QualityRow {
    const char* item;       // the check-list item
    const char* entry;      // the parameter entry of the first value ("" for the COD sum)
    int decimals;           // of the first value
    const char* keyword;
    const char* unit;
    base::DelphiBool model::PipeVarType::*suppressedBy;
};
extern const std::array<QualityRow, kQualityRows> kQualityRowTable;
// The first value of row k from the parameter set (row 0 the sum of the 14 COD fractions).
double qualityFirstValue(const model::ParSetRecordT& par, std::size_t k);

// The matter file: loaded compounds of every node with inflow, and the ticked
// rows' `values` as default lines for the marked nodes that lack them.
std::string ModifyMatter(const ExportSource& s, const std::array<bool, kQualityRows>& ticks,
                         const std::array<double, kQualityRows>& values, std::vector<std::string>* skipped = nullptr);
// The proposed path beside the project's matter file, or beside its flow file.
std::string proposedMatterPath(const std::string& pipeText);
// "The value in row r of the water|gas components is not a valid numerical value. ..."
std::string invalidQualityValueMessage(std::size_t k);
std::string invalidFactorMessage(const std::string& text);

// The message naming pipes skipped because their upstream node is unknown.
std::string skippedPipesMessage(const std::vector<std::string>& pipes);

// Loads what the modification writers read (network, flows, matter, nodes) as
// the export of the modified network does. False after a message.
bool loadForModification(base::MessageSink& sink, project::LoaderUi& ui);

} // namespace corvane::editing
