#pragma once
// The smaller records of the model: custom cross-sections with and without
// sediment, pipe materials, map callouts, dosing points, tracers, and the work
// records of the ventilation link and the editing tools. The records without
// dynamic arrays are written whole into record files (".nsh", ".ssh", ".pma",
// the three ".cal" files, the ventilation run register), so their layout is a
// file format. DosingType and SplitPipesList live only in memory.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/RecordFile.h"
#include "base/ShortStr.h"

namespace corvane::model {

// Levels (cuts) of a tabulated cross-section.
inline constexpr std::size_t kShapeCuts = 101;

// One custom cross-section, tabulated at up to 101 cuts from the invert upward
// (".nsh" file), 3768 bytes. Only cuts 0 to nCuts - 1 are meaningful.
struct PipeShapeType {
    // for a shape read from a file of its own, that file's name; else empty
    base::ShortStr<255> ShapeFileName{};
    // for a shape of the common shape file, its name (as PipeLayoutType.PipeShape); else empty
    base::ShortStr<255> ShapeName{};
    base::DelphiBool SedimentShape{};                // the table describes a section cut at a sediment level
    std::array<std::uint8_t, 1> m_gap513{};
    std::uint16_t nCuts{};                           // number of valid cuts: 0 to nCuts - 1 (at most 101)
    std::array<std::uint8_t, 4> m_gap516{};
    double Height{};                                 // section height, m
    double Width{};                                  // section width, m
    std::array<double, 101> Aw{};                    // wetted area at cut k, m2
    std::array<double, 101> Pw{};                    // wetted perimeter at cut k, m
    std::array<double, 101> Hw{};                    // water level of cut k above the invert, m
    std::array<double, 101> Bw{};                    // water-surface width at cut k, m

    void validate(base::RecordCheck& c) const;
};
static_assert(sizeof(PipeShapeType) == 3768);
static_assert(offsetof(PipeShapeType, ShapeFileName) == 0);
static_assert(offsetof(PipeShapeType, ShapeName) == 256);
static_assert(offsetof(PipeShapeType, SedimentShape) == 512);
static_assert(offsetof(PipeShapeType, m_gap513) == 513);
static_assert(offsetof(PipeShapeType, nCuts) == 514);
static_assert(offsetof(PipeShapeType, m_gap516) == 516);
static_assert(offsetof(PipeShapeType, Height) == 520);
static_assert(offsetof(PipeShapeType, Width) == 528);
static_assert(offsetof(PipeShapeType, Aw) == 536);
static_assert(offsetof(PipeShapeType, Pw) == 1344);
static_assert(offsetof(PipeShapeType, Hw) == 2152);
static_assert(offsetof(PipeShapeType, Bw) == 2960);

// The cross-section of one pipe above its sediment (".ssh" file), 3264 bytes.
// Here nCuts is the index of the last cut: cuts 0 to nCuts are meaningful.
struct PipeSedShapeType {
    std::uint32_t Po_n{};                            // index of the pipe the table belongs to
    std::uint16_t nCuts{};                           // index of the last valid cut (100)
    std::array<std::uint8_t, 2> m_gap6{};
    double Height{};                                 // the pipe's section height, m
    double Width{};                                  // the pipe's section width, m
    std::array<double, 101> Aw{};                    // wetted area at cut k, m2
    std::array<double, 101> Pw{};                    // wetted perimeter at cut k, m
    std::array<double, 101> Hw{};                    // water level of cut k, m
    std::array<double, 101> Bw{};                    // water-surface width at cut k, m
    double SedVol{};                                 // sediment volume of the pipe

    void validate(base::RecordCheck& c) const;
};
static_assert(sizeof(PipeSedShapeType) == 3264);
static_assert(offsetof(PipeSedShapeType, Po_n) == 0);
static_assert(offsetof(PipeSedShapeType, nCuts) == 4);
static_assert(offsetof(PipeSedShapeType, m_gap6) == 6);
static_assert(offsetof(PipeSedShapeType, Height) == 8);
static_assert(offsetof(PipeSedShapeType, Width) == 16);
static_assert(offsetof(PipeSedShapeType, Aw) == 24);
static_assert(offsetof(PipeSedShapeType, Pw) == 832);
static_assert(offsetof(PipeSedShapeType, Hw) == 1640);
static_assert(offsetof(PipeSedShapeType, Bw) == 2448);
static_assert(offsetof(PipeSedShapeType, SedVol) == 3256);

// One pipe material (".pma" file), 120 bytes.
struct PipeMaterialTypes {
    base::ShortStr<50> name{};                       // material name, matched against PipeLayoutType.PipeMaterial
    base::ShortStr<50> ID{};                         // material identifier
    std::array<std::uint8_t, 2> m_gap102{};
    double kSand{};                                  // equivalent sand roughness, m
    base::DelphiBool Corrodible{};                   // the material corrodes
    base::DelphiBool MaterialInNet{};                // some pipe of the network uses the material
    std::array<std::uint8_t, 6> m_gap114{};

    void validate(base::RecordCheck& c) const;
};
static_assert(sizeof(PipeMaterialTypes) == 120);
static_assert(offsetof(PipeMaterialTypes, name) == 0);
static_assert(offsetof(PipeMaterialTypes, ID) == 51);
static_assert(offsetof(PipeMaterialTypes, m_gap102) == 102);
static_assert(offsetof(PipeMaterialTypes, kSand) == 104);
static_assert(offsetof(PipeMaterialTypes, Corrodible) == 112);
static_assert(offsetof(PipeMaterialTypes, MaterialInNet) == 113);
static_assert(offsetof(PipeMaterialTypes, m_gap114) == 114);

// A map label at a coordinate (the ".cal" file named "_xyCallouts"), 72 bytes.
struct XYcalloutsType {
    double y{};                                      // y of the label, m (y comes before x)
    double x{};                                      // x of the label, m
    base::ShortStr<50> xyLabel{};                    // label text
    std::array<std::uint8_t, 3> RGB{};               // label colour: red, green, blue
    base::DelphiBool UseRGB{};                       // the colour is given; otherwise the default colour applies
    std::array<std::uint8_t, 1> m_gap71{};

    void validate(base::RecordCheck& c) const;
};
static_assert(sizeof(XYcalloutsType) == 72);
static_assert(offsetof(XYcalloutsType, y) == 0);
static_assert(offsetof(XYcalloutsType, x) == 8);
static_assert(offsetof(XYcalloutsType, xyLabel) == 16);
static_assert(offsetof(XYcalloutsType, RGB) == 67);
static_assert(offsetof(XYcalloutsType, UseRGB) == 70);
static_assert(offsetof(XYcalloutsType, m_gap71) == 71);

// A map label at a node (the ".cal" file named "_NodeCallouts"), 316 bytes.
struct NodeCalloutsType {
    base::ShortStr<50> NodeName{};                   // node the label belongs to
    base::ShortStr<255> NodeText{};                  // label text
    std::array<std::uint8_t, 1> m_gap307{};
    std::uint32_t PositionInNodeFile{};              // index of the node in NodeFixed
    std::array<std::uint8_t, 3> RGB{};               // label colour: red, green, blue
    base::DelphiBool UseRGB{};                       // the colour is given

    void validate(base::RecordCheck& c) const;
};
static_assert(sizeof(NodeCalloutsType) == 316);
static_assert(offsetof(NodeCalloutsType, NodeName) == 0);
static_assert(offsetof(NodeCalloutsType, NodeText) == 51);
static_assert(offsetof(NodeCalloutsType, m_gap307) == 307);
static_assert(offsetof(NodeCalloutsType, PositionInNodeFile) == 308);
static_assert(offsetof(NodeCalloutsType, RGB) == 312);
static_assert(offsetof(NodeCalloutsType, UseRGB) == 315);

// A map label at a gas-equilibrium node (the ".cal" file named
// "_GasEqCallouts"), 316 bytes: the layout of NodeCalloutsType with the node's
// type text in place of the label text.
struct GasEqCalloutsType {
    base::ShortStr<50> NodeName{};                   // node the label belongs to
    base::ShortStr<255> NodeType{};                  // the gas-equilibrium type text of the node
    std::array<std::uint8_t, 1> m_gap307{};
    std::uint32_t PositionInNodeFile{};              // index of the node in NodeFixed
    std::array<std::uint8_t, 3> RGB{};               // label colour: red, green, blue
    base::DelphiBool UseRGB{};                       // the colour is given

    void validate(base::RecordCheck& c) const;
};
static_assert(sizeof(GasEqCalloutsType) == 316);
static_assert(offsetof(GasEqCalloutsType, NodeName) == 0);
static_assert(offsetof(GasEqCalloutsType, NodeType) == 51);
static_assert(offsetof(GasEqCalloutsType, m_gap307) == 307);
static_assert(offsetof(GasEqCalloutsType, PositionInNodeFile) == 308);
static_assert(offsetof(GasEqCalloutsType, RGB) == 312);
static_assert(offsetof(GasEqCalloutsType, UseRGB) == 315);

// The chemicals dosed at one dosing point (memory only; kept on disk as the
// text dosing plan). Every series holds one amount per time step; the means
// are values of their own (the dosing file's average column), not computed.
struct DosingType {
    std::uint32_t n = 0;          // index of the pipe at whose start the dose is added
    base::DelphiBool FlowProp{};  // amounts given per m3 of water (flow-proportional)
    std::vector<double> Fe2;      // ferrous iron
    std::vector<double> Fe3;      // ferric iron
    std::vector<double> NO3;      // nitrate
    std::vector<double> O2;       // oxygen
    std::vector<double> H2O2;     // hydrogen peroxide
    std::vector<double> OCl;      // hypochlorite
    std::vector<double> MgOH2;    // magnesium hydroxide
    std::vector<double> dBase;    // base
    std::vector<double> TracerW;  // water tracer
    std::vector<double> TracerG;  // gas tracer
    double Fe2Mean = 0;
    double Fe3Mean = 0;
    double NO3Mean = 0;
    double O2Mean = 0;
    double H2O2Mean = 0;
    double OClMean = 0;
    double MgOH2Mean = 0;
    double dBaseMean = 0;
    double TracerWMean = 0;
    double TracerGMean = 0;
};

// Calls f(series, mean) for the ten series of a dosing point with their
// means, in the order of the dosing plan: Fe2, Fe3, NO3, O2, H2O2, OCl,
// MgOH2, dBase, TracerW, TracerG.
template <class Point, class F>
void forEachDosingSeries(Point& p, F&& f) {
    f(p.Fe2, p.Fe2Mean);
    f(p.Fe3, p.Fe3Mean);
    f(p.NO3, p.NO3Mean);
    f(p.O2, p.O2Mean);
    f(p.H2O2, p.H2O2Mean);
    f(p.OCl, p.OClMean);
    f(p.MgOH2, p.MgOH2Mean);
    f(p.dBase, p.dBaseMean);
    f(p.TracerW, p.TracerWMean);
    f(p.TracerG, p.TracerGMean);
}

// One tracer substance, 320 bytes (embedded in the parameter set; the tracer
// file of the parameter editor holds a list of them).
struct TracerType {
    base::ShortStr<255> Name{};                      // tracer name
    // which unit HenrysConst is given in (a choice of the tracer dialog)
    std::uint8_t HenrysConstUnit{};
    std::array<std::uint8_t, 7> m_gap257{};
    double HenrysConst{};                            // Henry's constant
    double HenrysKappa{};                            // temperature coefficient of Henry's constant
    double MolarWeight{};                            // molar weight, g/mol
    double DiffWater{};                              // diffusivity in water
    double DiffGas{};                                // diffusivity in air
    double FirstW{};                                 // first-order decay rate in water
    double FirstG{};                                 // first-order decay rate in air

    void validate(base::RecordCheck& c) const;
};
static_assert(sizeof(TracerType) == 320);
static_assert(offsetof(TracerType, Name) == 0);
static_assert(offsetof(TracerType, HenrysConstUnit) == 256);
static_assert(offsetof(TracerType, m_gap257) == 257);
static_assert(offsetof(TracerType, HenrysConst) == 264);
static_assert(offsetof(TracerType, HenrysKappa) == 272);
static_assert(offsetof(TracerType, MolarWeight) == 280);
static_assert(offsetof(TracerType, DiffWater) == 288);
static_assert(offsetof(TracerType, DiffGas) == 296);
static_assert(offsetof(TracerType, FirstW) == 304);
static_assert(offsetof(TracerType, FirstG) == 312);

// One drop structure of the ventilation export, 264 bytes.
struct DropConfigType {
    std::uint8_t DropType{};                         // kind of drop structure (as PipeLayoutType.DropConfigType)
    std::array<std::uint8_t, 3> m_gap1{};
    std::uint32_t PipeID{};                          // index of the pipe with the drop
    base::ShortStr<50> PipeNameUpstr{};              // name of the pipe upstream of the drop
    base::ShortStr<50> PipeNameDrop{};               // name of the drop shaft pipe
    base::ShortStr<50> PipeNameReturn{};             // name of the air-return pipe
    base::ShortStr<50> DropNodeName{};               // name of the node with the drop
    std::array<std::uint8_t, 4> m_gap212{};
    double DropPlength{};                            // length of the drop shaft, m
    double DropPdiameter{};                          // diameter of the drop shaft, m
    double DropPk_dry{};                             // roughness of the drop shaft, m
    double ReturnPlength{};                          // length of the air-return pipe, m
    double ReturnPdiameter{};                        // diameter of the air-return pipe, m
    double ReturnPk_dry{};                           // roughness of the air-return pipe, m

    void validate(base::RecordCheck& c) const;
};
static_assert(sizeof(DropConfigType) == 264);
static_assert(offsetof(DropConfigType, DropType) == 0);
static_assert(offsetof(DropConfigType, m_gap1) == 1);
static_assert(offsetof(DropConfigType, PipeID) == 4);
static_assert(offsetof(DropConfigType, PipeNameUpstr) == 8);
static_assert(offsetof(DropConfigType, PipeNameDrop) == 59);
static_assert(offsetof(DropConfigType, PipeNameReturn) == 110);
static_assert(offsetof(DropConfigType, DropNodeName) == 161);
static_assert(offsetof(DropConfigType, m_gap212) == 212);
static_assert(offsetof(DropConfigType, DropPlength) == 216);
static_assert(offsetof(DropConfigType, DropPdiameter) == 224);
static_assert(offsetof(DropConfigType, DropPk_dry) == 232);
static_assert(offsetof(DropConfigType, ReturnPlength) == 240);
static_assert(offsetof(DropConfigType, ReturnPdiameter) == 248);
static_assert(offsetof(DropConfigType, ReturnPk_dry) == 256);

// One entry of the ventilation run register "bkSentFileRecord.bks", 536 bytes.
struct BriskoSentToCloudRecord {
    base::ShortStr<255> SentName{};                  // input file handed to Brisko
    std::int32_t SentTime{};                         // its file date
    base::ShortStr<255> ReceivedName{};              // output file returned by Brisko
    std::int32_t ReceivedTime{};                     // its file date
    base::DelphiBool DoScaling{};                    // the returned air flows are scaled
    std::array<std::uint8_t, 7> m_gap521{};
    double Scale{};                                  // the scale factor

    void validate(base::RecordCheck& c) const;
};
static_assert(sizeof(BriskoSentToCloudRecord) == 536);
static_assert(offsetof(BriskoSentToCloudRecord, SentName) == 0);
static_assert(offsetof(BriskoSentToCloudRecord, SentTime) == 256);
static_assert(offsetof(BriskoSentToCloudRecord, ReceivedName) == 260);
static_assert(offsetof(BriskoSentToCloudRecord, ReceivedTime) == 516);
static_assert(offsetof(BriskoSentToCloudRecord, DoScaling) == 520);
static_assert(offsetof(BriskoSentToCloudRecord, m_gap521) == 521);
static_assert(offsetof(BriskoSentToCloudRecord, Scale) == 528);

// One pipe type of the automatic flow division, 12 bytes.
struct PipeTypesAutoDevide {
    base::ShortStr<10> PipeTypeLong{};               // the long type text
    std::uint8_t PrefDivider{};                      // 0 equal split, 1 normally closed

    void validate(base::RecordCheck& c) const;
};
static_assert(sizeof(PipeTypesAutoDevide) == 12);
static_assert(offsetof(PipeTypesAutoDevide, PipeTypeLong) == 0);
static_assert(offsetof(PipeTypesAutoDevide, PrefDivider) == 11);

// One pipe queued by the delete-pipes tool, 20 bytes.
struct DeletePipesList {
    std::uint32_t n{};                               // pipe index
    std::int32_t NetGravPSvalueindex{};              // the pipe's arrow in the map series of gravity pipes
    std::int32_t NetForcePSvalueindex{};             // the pipe's arrow in the map series of force mains
    std::int32_t NetChamberPSvalueindex{};           // the pipe's arrow in the map series of chambers
    base::DelphiBool Deleted{};                      // the pipe has been deleted
    std::array<std::uint8_t, 3> m_gap17{};

    void validate(base::RecordCheck& c) const;
};
static_assert(sizeof(DeletePipesList) == 20);
static_assert(offsetof(DeletePipesList, n) == 0);
static_assert(offsetof(DeletePipesList, NetGravPSvalueindex) == 4);
static_assert(offsetof(DeletePipesList, NetForcePSvalueindex) == 8);
static_assert(offsetof(DeletePipesList, NetChamberPSvalueindex) == 12);
static_assert(offsetof(DeletePipesList, Deleted) == 16);
static_assert(offsetof(DeletePipesList, m_gap17) == 17);

// One pipe to split by the insert-node tool (memory only).
struct SplitPipesList {
    std::int32_t PipeNo = 0;
    std::vector<std::int32_t> NewNodesNumb;          // indexes of the new nodes
    std::vector<base::ShortStr<50>> NewNodesName;    // their names
    std::int32_t NetGravPSvalueindex = 0;            // the pipe's arrows in the map series
    std::int32_t NetForcePSvalueindex = 0;
    std::int32_t NetChamberPSvalueindex = 0;
};

} // namespace corvane::model
