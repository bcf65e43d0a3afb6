#pragma once
// The network records: one pipe (link), one node, and the state of one node in
// one time step. The ".net", ".nof" and ".nov" files are these records written
// whole and back to back, so every offset, width and gap below is a file format.
// Numbers are little-endian; strings are Str(n) in Windows-1252; indexes run
// from 0 with -1 for none; units are SI.
#include <array>
#include <cstddef>
#include <cstdint>

#include "base/RecordFile.h"
#include "base/ShortStr.h"

namespace corvane::model {

// One pipe or link (".net" file), 1208 bytes.
struct PipeLayoutType {
    base::ShortStr<50> PipeName{};                   // the pipe's name (asset identifier of the link file)
    base::ShortStr<50> UpNodeName{};                 // name of the upstream node
    base::ShortStr<50> DwNodeName{};                 // name of the downstream node
    // cross-section shape: a standard shape or the name of a custom cross-section
    base::ShortStr<50> PipeShape{};
    // the pipe's own index in PipeLayout; -1 until its creator sets it
    std::int32_t PipeID{};
    std::int32_t UpNodeIDno{};                       // index in NodeFixed of the upstream node; -1 none
    std::int32_t DwNodeIDno{};                       // index in NodeFixed of the downstream node; -1 none
    // pipe kind: "G" gravity pipe, "P" force main, "C" chamber ("T" treatment element as read)
    base::ShortStr<1> PipeType{};
    base::ShortStr<25> PipeTypeLong{};               // the link-type text as read
    base::ShortStr<25> PipeMaterial{};               // material name (matches PipeMaterialTypes.name)
    base::ShortStr<25> DropConfig{};                 // drop-structure text as read
    std::uint8_t DropConfigType{};                   // drop structure: 0 fall, 1 plunge, 2 vortex, 3 helix
    base::DelphiBool IsEndPipe{};                    // the pipe has no downstream pipe
    base::DelphiBool IsDivider{};                    // the upstream node divides the flow among several pipes
    std::array<std::uint8_t, 5> m_gap299{};
    double UpX{};                                    // x of the upstream end, m
    double UpY{};                                    // y of the upstream end, m
    double UpZ{};                                    // invert level of the upstream end, m
    double DwX{};                                    // x of the downstream end, m
    double DwY{};                                    // y of the downstream end, m
    double DwZ{};                                    // invert level of the downstream end, m
    double Di{};                                     // internal diameter, m
    double Width{};                                  // section width, m
    double Height{};                                 // section height, m
    double Qfull{};                                  // full-pipe flow capacity, m3/s
    double Vwfull{};                                 // full-pipe velocity, m/s
    double k_wet{};                                  // wall roughness below the water line, m
    double k_dry{};                                  // wall roughness above the water line, m
    double Length{};                                 // pipe length, m
    double Slope{};                                  // slope, m/m
    double HDownDrop{};                              // height of the drop from the outlet into a downstream pipe, m
    // step up from the outlet into a downstream pipe, m, negative; 0 none
    double HUpStep{};
    double EqAlk{};                                  // alkalinity of the wall material (corrosion model)
    double sigmaConc{};                              // concrete density (corrosion model), g/m3
    double SedimentDepth{};                          // sediment depth in the pipe, m
    double Chamber_y{};                              // water depth of a chamber, m
    double Chamber_KLa{};                            // reaeration rate constant of a chamber
    double SOSfactor{};                              // per-pipe multiplier of the process model
    // pipe-specific sulfide rate constant (link-file column "k_sulfide")
    double kH2S{};
    double Age{};                                    // age of the pipe (date-time; link-file column "age")
    base::DelphiBool Corrodible{};                   // the wall can corrode
    std::array<std::uint8_t, 3> m_gap505{};
    // pipes ending at the upstream node; first UpStrPipeNo valid, rest -1
    std::array<std::int32_t, 21> UpStrPipes{};
    // pipes starting at the downstream node; first DwStrPipeNo valid, rest -1
    std::array<std::int32_t, 21> DwStrPipes{};
    std::uint8_t UpStrPipeNo{};                      // valid entries of UpStrPipes (at most 21)
    std::uint8_t DwStrPipeNo{};                      // valid entries of DwStrPipes (at most 21)
    std::array<std::uint8_t, 2> m_gap678{};
    std::int32_t HDownDropToPipe{};                  // the downstream pipe over which HDownDrop was found; -1 none
    // the downstream pipe chosen for the junction energy loss; -1 none
    std::int32_t EnergyLossToPipe{};
    base::DelphiBool FMdischarge{};                  // a force main discharging into a pipe of another kind
    std::array<std::uint8_t, 3> m_gap689{};
    // upstream pipes falling into this pipe over a drop, from the front; -1 ends
    std::array<std::int32_t, 21> HasUpstrDrop{};
    // upstream pipes whose junction angle is at the same position of AngelToUpstrPipe; -1 ends
    std::array<std::int32_t, 21> HasUpstreamAngel{};
    std::array<std::uint8_t, 4> m_gap860{};
    // junction angle to the upstream pipe at the same position, rad; -1.0 unused
    std::array<double, 21> AngelToUpstrPipe{};
    std::uint32_t ShapeNo{};                         // index in PipeShapes of the custom cross-section
    std::uint32_t SedShapeNo{};                      // index in PipeSedShapes of the section cut at the sediment
    // The "Loaded" flags: the value came from the input file.
    base::DelphiBool PipeNameLoaded{};
    base::DelphiBool UpNodeStrLoaded{};
    base::DelphiBool DownNodeStrLoaded{};
    base::DelphiBool SlopeLoaded{};
    base::DelphiBool DiLoaded{};
    base::DelphiBool LinkDiLoaded{};
    base::DelphiBool LinkInvertLoaded{};
    base::DelphiBool WidthLoaded{};
    base::DelphiBool HeightLoaded{};
    base::DelphiBool PipeShapeLoaded{};
    base::DelphiBool PipeTypeLoaded{};
    base::DelphiBool kLoaded{};
    base::DelphiBool LengthLoaded{};
    base::DelphiBool CorrodibleLoaded{};
    base::DelphiBool EqAlkLoaded{};
    base::DelphiBool ChamberYLoaded{};
    base::DelphiBool ChamberKLaLoaded{};
    base::DelphiBool AgeLoaded{};
    base::DelphiBool SOSfactorLoaded{};
    base::DelphiBool kH2SLoaded{};
    base::DelphiBool FlowDividerLoaded{};
    base::DelphiBool UpZLoaded{};
    base::DelphiBool DwZLoaded{};
    base::DelphiBool UpXLoaded{};
    base::DelphiBool UpYLoaded{};
    base::DelphiBool DwXLoaded{};
    base::DelphiBool DwYLoaded{};
    base::DelphiBool DropConfigLoaded{};
    std::array<std::uint8_t, 4> m_gap1068{};
    // share of the node's flow this pipe takes at a division (1.0 = all)
    double FlowQdivider{};
    std::uint32_t CountFlowDividing{};               // number of pipes sharing the flow at the division
    std::array<std::int32_t, 21> DivPipes{};         // pipes sharing the division, from the front; -1 ends
    double FlowRestriction{};                        // flow restriction of the pipe
    double Hweir{};                                  // weir height, m
    // The modification flags: the value was changed by the editing tools.
    base::DelphiBool ModDi{};
    base::DelphiBool ModWidth{};
    base::DelphiBool ModHeight{};
    base::DelphiBool ModLength{};
    base::DelphiBool ModSlope{};
    base::DelphiBool ModShape{};
    base::DelphiBool ModMaterial{};
    base::DelphiBool ModRoughness{};
    base::DelphiBool ModEqAlk{};
    base::DelphiBool ModUpZ{};
    base::DelphiBool ModUpX{};
    base::DelphiBool ModUpY{};
    base::DelphiBool ModDwZ{};
    base::DelphiBool ModDwX{};
    base::DelphiBool ModDwY{};
    base::DelphiBool ModEdited{};
    std::uint8_t FlowRestrictionMode{};              // restriction mode: 0 none, 1 or 2
    base::DelphiBool GooseNeckAdded{};               // the pipe is an added goose-neck vent
    std::array<std::uint8_t, 6> m_gap1202{};

    void validate(base::RecordCheck& c) const;
};
static_assert(sizeof(PipeLayoutType) == 1208);
static_assert(offsetof(PipeLayoutType, PipeName) == 0);
static_assert(offsetof(PipeLayoutType, UpNodeName) == 51);
static_assert(offsetof(PipeLayoutType, DwNodeName) == 102);
static_assert(offsetof(PipeLayoutType, PipeShape) == 153);
static_assert(offsetof(PipeLayoutType, PipeID) == 204);
static_assert(offsetof(PipeLayoutType, UpNodeIDno) == 208);
static_assert(offsetof(PipeLayoutType, DwNodeIDno) == 212);
static_assert(offsetof(PipeLayoutType, PipeType) == 216);
static_assert(offsetof(PipeLayoutType, PipeTypeLong) == 218);
static_assert(offsetof(PipeLayoutType, PipeMaterial) == 244);
static_assert(offsetof(PipeLayoutType, DropConfig) == 270);
static_assert(offsetof(PipeLayoutType, DropConfigType) == 296);
static_assert(offsetof(PipeLayoutType, IsEndPipe) == 297);
static_assert(offsetof(PipeLayoutType, IsDivider) == 298);
static_assert(offsetof(PipeLayoutType, m_gap299) == 299);
static_assert(offsetof(PipeLayoutType, UpX) == 304);
static_assert(offsetof(PipeLayoutType, UpY) == 312);
static_assert(offsetof(PipeLayoutType, UpZ) == 320);
static_assert(offsetof(PipeLayoutType, DwX) == 328);
static_assert(offsetof(PipeLayoutType, DwY) == 336);
static_assert(offsetof(PipeLayoutType, DwZ) == 344);
static_assert(offsetof(PipeLayoutType, Di) == 352);
static_assert(offsetof(PipeLayoutType, Width) == 360);
static_assert(offsetof(PipeLayoutType, Height) == 368);
static_assert(offsetof(PipeLayoutType, Qfull) == 376);
static_assert(offsetof(PipeLayoutType, Vwfull) == 384);
static_assert(offsetof(PipeLayoutType, k_wet) == 392);
static_assert(offsetof(PipeLayoutType, k_dry) == 400);
static_assert(offsetof(PipeLayoutType, Length) == 408);
static_assert(offsetof(PipeLayoutType, Slope) == 416);
static_assert(offsetof(PipeLayoutType, HDownDrop) == 424);
static_assert(offsetof(PipeLayoutType, HUpStep) == 432);
static_assert(offsetof(PipeLayoutType, EqAlk) == 440);
static_assert(offsetof(PipeLayoutType, sigmaConc) == 448);
static_assert(offsetof(PipeLayoutType, SedimentDepth) == 456);
static_assert(offsetof(PipeLayoutType, Chamber_y) == 464);
static_assert(offsetof(PipeLayoutType, Chamber_KLa) == 472);
static_assert(offsetof(PipeLayoutType, SOSfactor) == 480);
static_assert(offsetof(PipeLayoutType, kH2S) == 488);
static_assert(offsetof(PipeLayoutType, Age) == 496);
static_assert(offsetof(PipeLayoutType, Corrodible) == 504);
static_assert(offsetof(PipeLayoutType, m_gap505) == 505);
static_assert(offsetof(PipeLayoutType, UpStrPipes) == 508);
static_assert(offsetof(PipeLayoutType, DwStrPipes) == 592);
static_assert(offsetof(PipeLayoutType, UpStrPipeNo) == 676);
static_assert(offsetof(PipeLayoutType, DwStrPipeNo) == 677);
static_assert(offsetof(PipeLayoutType, m_gap678) == 678);
static_assert(offsetof(PipeLayoutType, HDownDropToPipe) == 680);
static_assert(offsetof(PipeLayoutType, EnergyLossToPipe) == 684);
static_assert(offsetof(PipeLayoutType, FMdischarge) == 688);
static_assert(offsetof(PipeLayoutType, m_gap689) == 689);
static_assert(offsetof(PipeLayoutType, HasUpstrDrop) == 692);
static_assert(offsetof(PipeLayoutType, HasUpstreamAngel) == 776);
static_assert(offsetof(PipeLayoutType, m_gap860) == 860);
static_assert(offsetof(PipeLayoutType, AngelToUpstrPipe) == 864);
static_assert(offsetof(PipeLayoutType, ShapeNo) == 1032);
static_assert(offsetof(PipeLayoutType, SedShapeNo) == 1036);
static_assert(offsetof(PipeLayoutType, PipeNameLoaded) == 1040);
static_assert(offsetof(PipeLayoutType, UpNodeStrLoaded) == 1041);
static_assert(offsetof(PipeLayoutType, DownNodeStrLoaded) == 1042);
static_assert(offsetof(PipeLayoutType, SlopeLoaded) == 1043);
static_assert(offsetof(PipeLayoutType, DiLoaded) == 1044);
static_assert(offsetof(PipeLayoutType, LinkDiLoaded) == 1045);
static_assert(offsetof(PipeLayoutType, LinkInvertLoaded) == 1046);
static_assert(offsetof(PipeLayoutType, WidthLoaded) == 1047);
static_assert(offsetof(PipeLayoutType, HeightLoaded) == 1048);
static_assert(offsetof(PipeLayoutType, PipeShapeLoaded) == 1049);
static_assert(offsetof(PipeLayoutType, PipeTypeLoaded) == 1050);
static_assert(offsetof(PipeLayoutType, kLoaded) == 1051);
static_assert(offsetof(PipeLayoutType, LengthLoaded) == 1052);
static_assert(offsetof(PipeLayoutType, CorrodibleLoaded) == 1053);
static_assert(offsetof(PipeLayoutType, EqAlkLoaded) == 1054);
static_assert(offsetof(PipeLayoutType, ChamberYLoaded) == 1055);
static_assert(offsetof(PipeLayoutType, ChamberKLaLoaded) == 1056);
static_assert(offsetof(PipeLayoutType, AgeLoaded) == 1057);
static_assert(offsetof(PipeLayoutType, SOSfactorLoaded) == 1058);
static_assert(offsetof(PipeLayoutType, kH2SLoaded) == 1059);
static_assert(offsetof(PipeLayoutType, FlowDividerLoaded) == 1060);
static_assert(offsetof(PipeLayoutType, UpZLoaded) == 1061);
static_assert(offsetof(PipeLayoutType, DwZLoaded) == 1062);
static_assert(offsetof(PipeLayoutType, UpXLoaded) == 1063);
static_assert(offsetof(PipeLayoutType, UpYLoaded) == 1064);
static_assert(offsetof(PipeLayoutType, DwXLoaded) == 1065);
static_assert(offsetof(PipeLayoutType, DwYLoaded) == 1066);
static_assert(offsetof(PipeLayoutType, DropConfigLoaded) == 1067);
static_assert(offsetof(PipeLayoutType, m_gap1068) == 1068);
static_assert(offsetof(PipeLayoutType, FlowQdivider) == 1072);
static_assert(offsetof(PipeLayoutType, CountFlowDividing) == 1080);
static_assert(offsetof(PipeLayoutType, DivPipes) == 1084);
static_assert(offsetof(PipeLayoutType, FlowRestriction) == 1168);
static_assert(offsetof(PipeLayoutType, Hweir) == 1176);
static_assert(offsetof(PipeLayoutType, ModDi) == 1184);
static_assert(offsetof(PipeLayoutType, ModWidth) == 1185);
static_assert(offsetof(PipeLayoutType, ModHeight) == 1186);
static_assert(offsetof(PipeLayoutType, ModLength) == 1187);
static_assert(offsetof(PipeLayoutType, ModSlope) == 1188);
static_assert(offsetof(PipeLayoutType, ModShape) == 1189);
static_assert(offsetof(PipeLayoutType, ModMaterial) == 1190);
static_assert(offsetof(PipeLayoutType, ModRoughness) == 1191);
static_assert(offsetof(PipeLayoutType, ModEqAlk) == 1192);
static_assert(offsetof(PipeLayoutType, ModUpZ) == 1193);
static_assert(offsetof(PipeLayoutType, ModUpX) == 1194);
static_assert(offsetof(PipeLayoutType, ModUpY) == 1195);
static_assert(offsetof(PipeLayoutType, ModDwZ) == 1196);
static_assert(offsetof(PipeLayoutType, ModDwX) == 1197);
static_assert(offsetof(PipeLayoutType, ModDwY) == 1198);
static_assert(offsetof(PipeLayoutType, ModEdited) == 1199);
static_assert(offsetof(PipeLayoutType, FlowRestrictionMode) == 1200);
static_assert(offsetof(PipeLayoutType, GooseNeckAdded) == 1201);
static_assert(offsetof(PipeLayoutType, m_gap1202) == 1202);

// One node (".nof" file), 336 bytes.
struct NodeFixedType {
    base::ShortStr<50> Name{};                       // node name
    std::array<std::uint8_t, 1> m_gap51{};
    std::uint32_t ID{};                              // the node's index in NodeFixed
    double X{};                                      // x, m
    double Y{};                                      // y, m
    double Zinv{};                                   // invert level in use, m
    double ZinvOrig{};                               // invert level as built from the pipes, m
    double Zroof{};                                  // roof level, m
    double GooseDi{};                                // diameter of a goose-neck vent at the node, m
    base::DelphiBool DoneIt{};                       // work flag of the graph walks
    base::DelphiBool ZinvLoaded{};                   // invert level came from the node file
    base::DelphiBool ZwaterLoaded{};                 // water level came from the node file
    base::DelphiBool ZroofLoaded{};                  // roof level came from the node file
    base::DelphiBool GooseDiLoaded{};                // goose-neck diameter came from the node file
    std::array<std::uint8_t, 3> m_gap109{};
    double Avent{};                                  // area of the orifice at the node's vent, m2
    double Zvent{};                                  // elevation of the vent, m
    double ZventMin{};                               // highest crown level of the pipes entering the node, m
    double Cdvent{};                                 // orifice loss coefficient of the vent
    double Patm{};                                   // atmospheric pressure above the node's vent, Pa
    std::uint8_t VentType{};                         // ventilation-link node type (0..6, 10)
    std::uint8_t VentTypeOld{};                      // the vent type before the last change
    base::DelphiBool BreakNode{};                    // the node breaks an air-flow net
    base::DelphiBool EditedNode{};                   // the node's vent data were edited
    base::DelphiBool BKloaded{};                     // vent data were loaded back from Brisko
    base::DelphiBool Corrodible{};                   // the chamber wall can corrode
    std::array<std::uint8_t, 2> m_gap158{};
    double Vtot{};                                   // chamber volume, m3
    double width{};                                  // chamber width, m
    double length{};                                 // chamber length, m
    base::ShortStr<50> Shape{};                      // chamber shape text as read
    base::ShortStr<50> Material{};                   // chamber material text as read
    std::uint8_t NodeShape{};                        // chamber shape: 0 circular, 1 rectangular
    base::DelphiBool AddedNode{};                    // the node was added by a tool rather than read
    std::array<std::int32_t, 10> OverlapNodes{};     // other nodes at the same position; -1 unused
    double QwAv{};                                   // mean inflow given at the node, m3/s

    void validate(base::RecordCheck& c) const;
};
static_assert(sizeof(NodeFixedType) == 336);
static_assert(offsetof(NodeFixedType, Name) == 0);
static_assert(offsetof(NodeFixedType, m_gap51) == 51);
static_assert(offsetof(NodeFixedType, ID) == 52);
static_assert(offsetof(NodeFixedType, X) == 56);
static_assert(offsetof(NodeFixedType, Y) == 64);
static_assert(offsetof(NodeFixedType, Zinv) == 72);
static_assert(offsetof(NodeFixedType, ZinvOrig) == 80);
static_assert(offsetof(NodeFixedType, Zroof) == 88);
static_assert(offsetof(NodeFixedType, GooseDi) == 96);
static_assert(offsetof(NodeFixedType, DoneIt) == 104);
static_assert(offsetof(NodeFixedType, ZinvLoaded) == 105);
static_assert(offsetof(NodeFixedType, ZwaterLoaded) == 106);
static_assert(offsetof(NodeFixedType, ZroofLoaded) == 107);
static_assert(offsetof(NodeFixedType, GooseDiLoaded) == 108);
static_assert(offsetof(NodeFixedType, m_gap109) == 109);
static_assert(offsetof(NodeFixedType, Avent) == 112);
static_assert(offsetof(NodeFixedType, Zvent) == 120);
static_assert(offsetof(NodeFixedType, ZventMin) == 128);
static_assert(offsetof(NodeFixedType, Cdvent) == 136);
static_assert(offsetof(NodeFixedType, Patm) == 144);
static_assert(offsetof(NodeFixedType, VentType) == 152);
static_assert(offsetof(NodeFixedType, VentTypeOld) == 153);
static_assert(offsetof(NodeFixedType, BreakNode) == 154);
static_assert(offsetof(NodeFixedType, EditedNode) == 155);
static_assert(offsetof(NodeFixedType, BKloaded) == 156);
static_assert(offsetof(NodeFixedType, Corrodible) == 157);
static_assert(offsetof(NodeFixedType, m_gap158) == 158);
static_assert(offsetof(NodeFixedType, Vtot) == 160);
static_assert(offsetof(NodeFixedType, width) == 168);
static_assert(offsetof(NodeFixedType, length) == 176);
static_assert(offsetof(NodeFixedType, Shape) == 184);
static_assert(offsetof(NodeFixedType, Material) == 235);
static_assert(offsetof(NodeFixedType, NodeShape) == 286);
static_assert(offsetof(NodeFixedType, AddedNode) == 287);
static_assert(offsetof(NodeFixedType, OverlapNodes) == 288);
static_assert(offsetof(NodeFixedType, QwAv) == 328);

// The state of one node in one time step (".nov" file: node by node, each
// node's steps in order), 784 bytes.
struct NodeVariedType {
    std::uint32_t ID{};                              // the node's index (copied from NodeFixed)
    std::array<std::uint8_t, 4> m_gap4{};
    // Concentrations, in the units of the default-concentration parameters.
    double SF{};
    double SA{};
    double SMM{};
    double SH2{};
    double SCH4{};
    double SO{};
    double SNO3{};
    double SNO2{};
    double SSO4{};
    double SH2Sdisw{};
    double SH2O2{};
    double SOCl{};
    double SMg{};
    double STracer{};
    double XHw{};
    double XHsulf{};
    double XHferm{};
    double XMA{};
    double XMH{};
    double XSf{};
    double XSm{};
    double XSs{};
    double XSi{};
    double XFeS{};
    double XS0{};
    double XFeOH3{};
    double XFePO4{};
    double XFeOH2{};
    double XFeLost{};
    double XMgOH2{};
    // Partial pressures in the air, atm (fractions of an atmosphere).
    double pO2g{};
    double pH2Sg{};
    double pMMg{};
    double pCH4g{};
    double pCO2g{};
    double pNH3g{};
    double pTracerg{};
    double HnCO2tot{};                               // total carbonate, mol/L
    double pH{};                                     // pH
    double SurfaceCorrosion{};                       // corrosion at the node
    double O2Transfered{};                           // oxygen transferred at the node
    double QwToNode{};                               // water flow into the node, m3/s
    double QwFrNode{};                               // water flow out of the node, m3/s
    double QwIntake{};                               // inflow given at the node for this step, m3/s
    double QgToNode{};                               // air flow into the node, m3/s
    double QgFrNode{};                               // air flow out of the node, m3/s
    double QgIntake{};                               // air drawn into the node from outside, m3/s
    base::DelphiBool DoneIt{};                       // the node has been mixed in this step
    std::array<std::uint8_t, 3> m_gap385{};
    std::array<std::int32_t, 21> QgToNodePipes{};    // pipes whose air flows into the node; -1 unused
    std::array<std::int32_t, 21> QgFrNodePipes{};    // pipes whose air flows out of the node; -1 unused
    std::uint8_t nQgTo{};                            // valid entries of QgToNodePipes
    std::uint8_t nQgFr{};                            // valid entries of QgFrNodePipes
    std::array<std::uint8_t, 2> m_gap558{};
    std::array<std::int32_t, 21> QwToNodePipes{};    // pipes whose water flows into the node
    std::array<std::int32_t, 21> QwFrNodePipes{};    // pipes whose water flows out of the node
    std::uint8_t nQwTo{};                            // valid entries of QwToNodePipes
    std::uint8_t nQwFr{};                            // valid entries of QwFrNodePipes
    std::array<std::uint8_t, 6> m_gap730{};
    double BK_p{};                                   // air pressure at the node computed by Brisko
    double BK_QgVent{};                              // vent air flow computed by Brisko
    double Zwater{};                                 // water level at the node, m
    double Vwat{};                                   // water volume at the node, m3
    double GooseQg{};                                // air flow through the node's goose-neck vent
    double NodeKLa{};                                // reaeration rate constant at the node (node file)

    void validate(base::RecordCheck& c) const;
};
static_assert(sizeof(NodeVariedType) == 784);
static_assert(offsetof(NodeVariedType, ID) == 0);
static_assert(offsetof(NodeVariedType, m_gap4) == 4);
static_assert(offsetof(NodeVariedType, SF) == 8);
static_assert(offsetof(NodeVariedType, SA) == 16);
static_assert(offsetof(NodeVariedType, SMM) == 24);
static_assert(offsetof(NodeVariedType, SH2) == 32);
static_assert(offsetof(NodeVariedType, SCH4) == 40);
static_assert(offsetof(NodeVariedType, SO) == 48);
static_assert(offsetof(NodeVariedType, SNO3) == 56);
static_assert(offsetof(NodeVariedType, SNO2) == 64);
static_assert(offsetof(NodeVariedType, SSO4) == 72);
static_assert(offsetof(NodeVariedType, SH2Sdisw) == 80);
static_assert(offsetof(NodeVariedType, SH2O2) == 88);
static_assert(offsetof(NodeVariedType, SOCl) == 96);
static_assert(offsetof(NodeVariedType, SMg) == 104);
static_assert(offsetof(NodeVariedType, STracer) == 112);
static_assert(offsetof(NodeVariedType, XHw) == 120);
static_assert(offsetof(NodeVariedType, XHsulf) == 128);
static_assert(offsetof(NodeVariedType, XHferm) == 136);
static_assert(offsetof(NodeVariedType, XMA) == 144);
static_assert(offsetof(NodeVariedType, XMH) == 152);
static_assert(offsetof(NodeVariedType, XSf) == 160);
static_assert(offsetof(NodeVariedType, XSm) == 168);
static_assert(offsetof(NodeVariedType, XSs) == 176);
static_assert(offsetof(NodeVariedType, XSi) == 184);
static_assert(offsetof(NodeVariedType, XFeS) == 192);
static_assert(offsetof(NodeVariedType, XS0) == 200);
static_assert(offsetof(NodeVariedType, XFeOH3) == 208);
static_assert(offsetof(NodeVariedType, XFePO4) == 216);
static_assert(offsetof(NodeVariedType, XFeOH2) == 224);
static_assert(offsetof(NodeVariedType, XFeLost) == 232);
static_assert(offsetof(NodeVariedType, XMgOH2) == 240);
static_assert(offsetof(NodeVariedType, pO2g) == 248);
static_assert(offsetof(NodeVariedType, pH2Sg) == 256);
static_assert(offsetof(NodeVariedType, pMMg) == 264);
static_assert(offsetof(NodeVariedType, pCH4g) == 272);
static_assert(offsetof(NodeVariedType, pCO2g) == 280);
static_assert(offsetof(NodeVariedType, pNH3g) == 288);
static_assert(offsetof(NodeVariedType, pTracerg) == 296);
static_assert(offsetof(NodeVariedType, HnCO2tot) == 304);
static_assert(offsetof(NodeVariedType, pH) == 312);
static_assert(offsetof(NodeVariedType, SurfaceCorrosion) == 320);
static_assert(offsetof(NodeVariedType, O2Transfered) == 328);
static_assert(offsetof(NodeVariedType, QwToNode) == 336);
static_assert(offsetof(NodeVariedType, QwFrNode) == 344);
static_assert(offsetof(NodeVariedType, QwIntake) == 352);
static_assert(offsetof(NodeVariedType, QgToNode) == 360);
static_assert(offsetof(NodeVariedType, QgFrNode) == 368);
static_assert(offsetof(NodeVariedType, QgIntake) == 376);
static_assert(offsetof(NodeVariedType, DoneIt) == 384);
static_assert(offsetof(NodeVariedType, m_gap385) == 385);
static_assert(offsetof(NodeVariedType, QgToNodePipes) == 388);
static_assert(offsetof(NodeVariedType, QgFrNodePipes) == 472);
static_assert(offsetof(NodeVariedType, nQgTo) == 556);
static_assert(offsetof(NodeVariedType, nQgFr) == 557);
static_assert(offsetof(NodeVariedType, m_gap558) == 558);
static_assert(offsetof(NodeVariedType, QwToNodePipes) == 560);
static_assert(offsetof(NodeVariedType, QwFrNodePipes) == 644);
static_assert(offsetof(NodeVariedType, nQwTo) == 728);
static_assert(offsetof(NodeVariedType, nQwFr) == 729);
static_assert(offsetof(NodeVariedType, m_gap730) == 730);
static_assert(offsetof(NodeVariedType, BK_p) == 736);
static_assert(offsetof(NodeVariedType, BK_QgVent) == 744);
static_assert(offsetof(NodeVariedType, Zwater) == 752);
static_assert(offsetof(NodeVariedType, Vwat) == 760);
static_assert(offsetof(NodeVariedType, GooseQg) == 768);
static_assert(offsetof(NodeVariedType, NodeKLa) == 776);

} // namespace corvane::model
