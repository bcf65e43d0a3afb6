#pragma once
// Shared helpers of the link reader and network check tests: a clean model, a
// link file written from rows of cells, and pipes built field by field.
#include <cmath>
#include <string>
#include <vector>

#include "base/FileIO.h"
#include "base/Numbers.h"
#include "base/RecordingMessageSink.h"
#include "model/Globals.h"
#include "model/ParSetDefaults.h"
#include "model/ParSetRecord.h"
#include "model/ProjectSetupRecord.h"
#include "project/LinkReader.h"
#include "project/NetworkCheck.h"
#include "support/TempDir.h"

namespace corvane::linktest {

// The factory parameter set, an empty project and no network; "." as the
// decimal separator of messages.
inline void resetModel() {
    model::ParSetRecord = model::ParSetRecordT{};
    model::setFactoryParameterSet();
    model::ResetProjectRecord(true);
    model::ClearNetworkArrays();
    model::NetworkProblemLog.clear();
    model::NetworkProblemCount = 0;
    model::NetworkInfoLog.clear();
    model::NetworkInfoCount = 0;
    model::PipeResults.clear();
    base::setDecimalSeparator('.');
}

// Every link-unit factor of the parameter set, as an earlier units row leaves them.
inline void setLinkUnits(double factor) {
    auto& r = model::ParSetRecord;
    for (double* f : {&r.LinkUnitsDi, &r.LinkUnitsWidth, &r.LinkUnitsHeight, &r.LinkUnitsSlope, &r.LinkUnitsLength,
                      &r.LinkUnitsLinkInvert, &r.LinkUnitsLinkDi, &r.LinkUnitsUpZ, &r.LinkUnitsDwZ, &r.LinkUnitsUpMhZ,
                      &r.LinkUnitsDwMhZ, &r.LinkUnitsUpX, &r.LinkUnitsUpY, &r.LinkUnitsDwX, &r.LinkUnitsDwY,
                      &r.LinkUnitsEqAlk, &r.LinkUnitsChamberY, &r.LinkUnitsChamberKLa, &r.LinkUnitsAge})
        *f = factor;
}

using Row = std::vector<std::string>;

inline std::string joinRow(const Row& cells) {
    std::string line;
    for (std::size_t k = 0; k < cells.size(); ++k) {
        if (k) line += '\t';
        line += cells[k];
    }
    return line;
}

inline std::string joinRows(const std::vector<Row>& rows) {
    std::string text;
    for (const Row& r : rows) text += joinRow(r) + "\r\n";
    return text;
}

// The 17 mandatory columns in the order of the network export's header.
inline Row standardHeader() {
    return {"Asset ID",  "Us_node_id", "Ds_node_id", "Link type", "Material",  "Shape",     "Width",     "Height",   "Roughness",
            "Gradient",  "Length",     "Us_invert",  "Ds_invert", "Us_node_x", "Us_node_y", "Ds_node_x", "Ds_node_y"};
}

// A units row for the standard header: m everywhere, sand roughness in mm, slope in m/m.
inline Row standardUnits() {
    return {"Units:", "", "", "", "", "", "m", "m", "Sand-mm", "m/m", "m", "m", "m", "m", "m", "m", "m"};
}

// A valid data row of the standard header.
inline Row standardRow(const std::string& name, const std::string& up, const std::string& dw) {
    return {name, up, dw, "Conduit", "PVC", "Circular", "0.3", "0.3", "1.5", "0.01", "50", "10", "9.5", "0", "0", "50", "0"};
}

// Writes `text` as the link file, names it in the project record and reads it.
inline void readLinkText(const testing::TempDir& dir, const std::string& text, base::RecordingMessageSink& sink,
                         const std::string& fileName = "links.txt") {
    const std::string path = dir.file(fileName);
    base::writeFileAtomic(path, text);
    model::ProjectSetupRecord.NetworkFileName.assignUtf8(path);
    project::ReadLinkFile(sink);
}

inline std::vector<std::string> sinkTexts(const base::RecordingMessageSink& sink) {
    std::vector<std::string> out;
    for (const auto& e : sink.entries()) out.push_back(e.text);
    return out;
}

inline std::vector<std::string> problems() {
    return {model::NetworkProblemLog.begin(), model::NetworkProblemLog.begin() + model::NetworkProblemCount};
}
inline std::vector<std::string> infos() {
    return {model::NetworkInfoLog.begin(), model::NetworkInfoLog.begin() + model::NetworkInfoCount};
}

// A network of `n` default pipes, each named P<i> and between no nodes yet.
inline void makeNetwork(std::size_t n) {
    model::ClearNetworkArrays();
    model::ProjectSetupRecord.nPipes = static_cast<std::uint32_t>(n);
    model::AllocateNetworkArrays();
    for (std::size_t i = 0; i < n; ++i) {
        model::InitPipeLayout(static_cast<std::uint32_t>(i));
        model::PipeLayout[i].PipeID = static_cast<std::int32_t>(i);
    }
    model::ResetPipeLinks();
}

inline model::PipeLayoutType& pipeAt(std::size_t i) { return model::PipeLayout.at(i); }

// A complete, valid pipe: circular 0.3 m, sand roughness 1.5 mm, PVC, given
// nodes, ends and levels; its length is the distance of its ends.
inline void setPipe(std::size_t i, const std::string& name, const std::string& up, const std::string& dw, double upX,
                    double upY, double upZ, double dwX, double dwY, double dwZ) {
    auto& p = pipeAt(i);
    p.PipeName.assign(name);
    p.PipeNameLoaded = true;
    p.UpNodeName.assign(up);
    p.UpNodeStrLoaded = true;
    p.DwNodeName.assign(dw);
    p.DownNodeStrLoaded = true;
    p.PipeType.assign("G");
    p.PipeShape.assign("circ");
    p.PipeShapeLoaded = true;
    p.PipeMaterial.assign("PVC");
    p.Di = p.Width = p.Height = 0.3;
    p.DiLoaded = true;
    p.k_wet = 0.0015;
    p.kLoaded = true;
    p.UpX = upX;
    p.UpY = upY;
    p.UpZ = upZ;
    p.DwX = dwX;
    p.DwY = dwY;
    p.DwZ = dwZ;
    p.UpXLoaded = p.UpYLoaded = p.UpZLoaded = true;
    p.DwXLoaded = p.DwYLoaded = p.DwZLoaded = true;
    p.Length = std::hypot(dwX - upX, dwY - upY);
    p.LengthLoaded = p.Length > 0;
    p.Slope = p.Length > 0 ? (upZ - dwZ) / p.Length : 0;
    p.SlopeLoaded = true;
}

struct CountingBeeper : project::Beeper {
    int count = 0;
    void beep() override { ++count; }
};

inline std::uint32_t code(std::size_t pipeIndex, std::size_t entry) { return model::PipeCheckCodes.at(pipeIndex).at(entry); }

} // namespace corvane::linktest
