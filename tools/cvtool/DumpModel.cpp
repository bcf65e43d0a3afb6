// Dump kinds of the model's record files: the network (".net"), the nodes
// (".nof", ".nov"), the project file (".cvp"), "General.dat", the calculation
// order (".ord"), the callouts (".cal") and the air flows ("GasFlow.pix").
// Output layout: see RecordDump.h.
#include <cstdint>
#include <iostream>
#include <string>

#include "base/Errors.h"
#include "base/FileIO.h"
#include "base/Numbers.h"
#include "base/Paths.h"
#include "base/RecordFile.h"
#include "cvtool/Command.h"
#include "cvtool/RecordDump.h"
#include "model/RecordFields.h"

namespace cvtool {
namespace {

using namespace corvane;

// This prints one row per PipeLayoutType record of the file, laid out by dumpRecordFile.
int dumpNet(const Args& args) {
    expectCount(args, 1, "dump net FILE");
    return dumpRecordFile<model::PipeLayoutType>(args[0]);
}

int dumpNof(const Args& args) {
    expectCount(args, 1, "dump nof FILE");
    return dumpRecordFile<model::NodeFixedType>(args[0]);
}

// ".nov": node by node, each node's steps in order; the columns "node" and
// "step" say which record a row is.
int dumpNov(const Args& argsIn) {
    Args args = argsIn;
    std::string stepsText;
    // --steps is required because a ".nov" file holds no step count, and rows cannot be assigned
    // to nodes without one.
    if (!takeOption(args, "--steps", stepsText)) throw UsageError("usage: cvtool dump nov FILE --steps N");
    expectCount(args, 1, "dump nov FILE --steps N");
    long long steps = 0;
    // The number must parse as a whole number of at least 1. Zero would make the record count per
    // node zero, and it is used as a divisor below.
    if (!base::parseInteger(stepsText, steps) || steps < 1)
        throw UsageError("--steps needs a whole number of at least 1, not '" + stepsText + "'");
    const std::string& path = args[0];
    const auto recs = base::readRecordFile<model::NodeVariedType>(path);
    // Record k belongs to node k / perNode and step k % perNode. For example, with --steps 3,
    // record 7 is node 2, step 1.
    const std::size_t perNode = static_cast<std::size_t>(steps);
    // A record count that is no multiple of the steps means a wrong --steps or a cut file. The
    // error quotes the file's size in bytes and the record size so the two can be compared.
    if (recs.size() % perNode != 0)
        throw base::FileError(path, "size " + std::to_string(base::fileSize(path)) + " bytes is not a multiple of " +
                                        std::to_string(perNode) + " steps of the record size " +
                                        std::to_string(sizeof(model::NodeVariedType)));
    const auto fields = model::fieldsOf<model::NodeVariedType>();
    printHeader(std::cout, fields, {"node", "step"});
    for (std::size_t k = 0; k < recs.size(); ++k)
        printRow(std::cout, fields, &recs[k], {std::to_string(k / perNode), std::to_string(k % perNode)});
    return 0;
}

int dumpCvp(const Args& args) {
    expectCount(args, 1, "dump cvp FILE");
    // The project file holds one ProjectSetupRecordT, printed one field per line by
    // dumpSingleRecord.
    return dumpSingleRecord<model::ProjectSetupRecordT>(args[0]);
}

int dumpGen(const Args& args) {
    expectCount(args, 1, "dump gen FILE");
    return dumpSingleRecord<model::CurrentProjectRecordT>(args[0]);
}

// ".ord": one Cardinal per pipe, the pipe indexes in calculation order.
int dumpOrd(const Args& args) {
    expectCount(args, 1, "dump ord FILE");
    // Each uint32_t is one pipe index. Row i gives the pipe that is i-th in calculation order.
    const auto order = base::readRecordFile<std::uint32_t>(args[0]);
    std::cout << "index\tCalcOrder\n";
    for (std::size_t i = 0; i < order.size(); ++i) std::cout << i << '\t' << order[i] << '\n';
    return 0;
}

// ".cal": the kind from --kind, or from the name part the conversions give it.
int dumpCal(const Args& argsIn) {
    Args args = argsIn;
    std::string kind;
    // --kind is optional here. When it is not given, kind stays empty and is taken from the file's
    // name below.
    takeOption(args, "--kind", kind);
    expectCount(args, 1, "dump cal FILE [--kind xy|node|gaseq]");
    const std::string& path = args[0];
    const std::string name = base::fileNameOfPath(path);
    // The three name parts are tested in order and later matches overwrite earlier ones. A name
    // holding both "_xyCallouts" and "_GasEqCallouts" is read as gaseq.
    if (kind.empty()) {
        if (name.find("_xyCallouts") != std::string::npos) kind = "xy";
        if (name.find("_NodeCallouts") != std::string::npos) kind = "node";
        if (name.find("_GasEqCallouts") != std::string::npos) kind = "gaseq";
    }
    if (kind == "xy") return dumpRecordFile<model::XYcalloutsType>(path);
    if (kind == "node") return dumpRecordFile<model::NodeCalloutsType>(path);
    if (kind == "gaseq") return dumpRecordFile<model::GasEqCalloutsType>(path);
    // This is reached when no kind was given and none is in the name, or when --kind holds a word
    // other than xy, node or gaseq.
    throw UsageError("the kind of '" + name +
                     "' is not in its name (_xyCallouts, _NodeCallouts, _GasEqCallouts): give --kind xy|node|gaseq");
}

// "GasFlow.pix": pipe by pipe, N + 1 records each (the project's N steps and
// the slot after them); the columns "pipe" and "step" say which record a row is.
int dumpPix(const Args& argsIn) {
    Args args = argsIn;
    std::string stepsText;
    if (!takeOption(args, "--steps", stepsText)) throw UsageError("usage: cvtool dump pix FILE --steps N");
    expectCount(args, 1, "dump pix FILE --steps N");
    long long steps = 0;
    if (!base::parseInteger(stepsText, steps) || steps < 1)
        throw UsageError("--steps needs a whole number of at least 1, not '" + stepsText + "'");
    const std::string& path = args[0];
    const auto recs = base::readRecordFile<model::PipeLoadedParType>(path);
    // Each pipe holds its N steps plus one slot after them. With --steps 4 that is 5 records per
    // pipe, so record 12 is pipe 2, step 2.
    const std::size_t perPipe = static_cast<std::size_t>(steps) + 1;
    // A record count that is no multiple of N + 1 means --steps does not match the project that
    // wrote the file.
    if (recs.size() % perPipe != 0)
        throw base::FileError(path, "size " + std::to_string(base::fileSize(path)) + " bytes is not a multiple of " +
                                        std::to_string(perPipe) + " records of the record size " +
                                        std::to_string(sizeof(model::PipeLoadedParType)));
    const auto fields = model::fieldsOf<model::PipeLoadedParType>();
    printHeader(std::cout, fields, {"pipe", "step"});
    for (std::size_t k = 0; k < recs.size(); ++k)
        printRow(std::cout, fields, &recs[k], {std::to_string(k / perPipe), std::to_string(k % perPipe)});
    return 0;
}

const DumpRegistration kNet({"net", "dump net FILE", "pipes of a \".net\" file (PipeLayoutType), one row each",
                             dumpNet});
const DumpRegistration kNof({"nof", "dump nof FILE", "nodes of a \".nof\" file (NodeFixedType), one row each",
                             dumpNof});
const DumpRegistration kNov({"nov", "dump nov FILE --steps N",
                             "node states of a \".nov\" file (NodeVariedType), N steps per node", dumpNov});
const DumpRegistration kCvp({"cvp", "dump cvp FILE", "the project file (ProjectSetupRecord), one field per line",
                             dumpCvp});
const DumpRegistration kGen({"gen", "dump gen FILE", "\"General.dat\" (CurrentProjectRecord), one field per line",
                             dumpGen});
const DumpRegistration kOrd({"ord", "dump ord FILE", "the calculation order of an \".ord\" file, one pipe per row",
                             dumpOrd});
const DumpRegistration kCal({"cal", "dump cal FILE [--kind xy|node|gaseq]",
                             "callouts of a \".cal\" file (XYcalloutsType, NodeCalloutsType or GasEqCalloutsType, "
                             "by --kind or by the file's name part _xyCallouts, _NodeCallouts, _GasEqCallouts)",
                             dumpCal});
const DumpRegistration kPix({"pix", "dump pix FILE --steps N",
                             "air flows of \"GasFlow.pix\" (PipeLoadedParType), N + 1 records per pipe for a "
                             "project of N steps",
                             dumpPix});

} // namespace
} // namespace cvtool
