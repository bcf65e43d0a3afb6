#pragma once
// The check and repair of a network just read from the link file: it completes
// missing coordinates and invert levels from the neighbouring pipes, derives
// lengths and slopes, fills sizes from neighbours or defaults, bounds the
// roughness, and reports what it found as 15 check codes per pipe
// (PipeCheckCodes, the ".prb" file), problem lines in NetworkProblemLog and
// information lines in NetworkInfoLog. Afterwards every pipe has a positive
// length, size and roughness, a shape and a material, and its slope follows its
// invert levels. Nothing it finds stops the conversion.
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "model/Globals.h"

namespace corvane::project {

// The system's beep; the check sounds it for a pipe of which no end coordinate
// is known.
class Beeper {
public:
    virtual ~Beeper() = default;
    virtual void beep() = 0;
};

// The positions of the check codes in a pipe's row of PipeCheckCodes.
enum CheckCode : std::size_t {
    kCodeReversePair = 1,      // index of a pipe between the same nodes in the opposite direction (0 none)
    kCodeEndPipe = 2,          // 1: one of several end pipes
    kCodePipeType = 3,         // 1: kind none of P, G, C (repaired to G)
    kCodeSlope = 4,            // 5: slope missing, 6: length 0
    kCodeSameNodes = 5,        // 1: upstream and downstream node are the same
    kCodeDiameter = 6,         // 1: diameter given but <= 0, 2: no size given (circular)
    kCodeRoughness = 7,        // 1: roughness given but <= 0, 2: roughness missing
    kCodeLength = 9,           // 1: length missing, 2: given but <= 0
    kCodeLevel = 11,           // 1: upstream level missing, 2: downstream level missing
    kCodeWidth = 12,           // 1: width given but <= 0, 2: missing (not circular)
    kCodeHeight = 13,          // 1: height given but <= 0, 2: missing (not circular)
    kCodeIdenticalNodes = 14,  // 1: identical nodes (or a custom shape not found)
};

// Checks and repairs the pipes PipeLayout[0 .. nPipes) in place. Uses the
// settings DefaultSlope, DefaultRoughness, MaxRoughness, DefaultPipeMaterial
// and DefaultPipeShape of the parameter set and ConcreteCodes.
void CheckNetwork(Beeper& beeper);

// The checks of the network's topology, steps of CheckNetwork that also serve
// the re-derivation of an edited network: the identical-nodes and
// reverse-pair codes of every pipe, and IsEndPipe (no pipe starts at the
// pipe's downstream node). Codes are only set, never cleared. Returns the
// number of end pipes.
std::size_t markNodePairsAndEndPipes(std::span<model::PipeLayoutType> pipes, std::span<model::PipeCheckCodesRow> codes);

// The slope of a pipe from its invert levels and length, as the check leaves
// every pipe (0 without length); a positive slope below 1e-5 is rounding
// noise of the levels, which are then rounded to 4 decimals first.
void setSlopeFromLevels(model::PipeLayoutType& p);

// The message refusing a network with trapezoidal links whose bottom width,
// Width - Height / 2, is negative (sides that would cross below the invert),
// naming up to ten of them; empty when there is none. A bottom width of 0 is
// a V channel and valid.
std::string negativeBottomWidthMessage();

// Whether a trapezoidal link's bottom width, Width - Height / 2, is negative.
bool negativeBottomWidth(const model::PipeLayoutType& p);

// The smallest roughness the check leaves a pipe, m: below it the friction
// laws of the full-flow capacity and the engine have no value.
inline constexpr double kSmallestRoughness = 1e-4;

// A roughness setting as the check applies it. A DefaultRoughness or
// MaxRoughness below kSmallestRoughness (the settings dialog and the
// parameter text file store any number, 0 included) would give the pipes a
// roughness nothing can compute with; the check takes the setting's factory
// value (0.0014 m, 0.01 m) instead, and says so in one problem line
// (`problem`, Windows-1252, empty when the stored value is used).
struct RoughnessSetting {
    double value = 0;
    std::string problem;
};
RoughnessSetting usableDefaultRoughness();
RoughnessSetting usableMaxRoughness();

// The values of one pipe typed into an editing window, and the network
// around it, for checkTypedPipe.
struct TypedPipeValues {
    bool shape = false;     // the shape
    bool sizes = false;     // the width or the height (and with them the diameter)
    bool material = false;
    bool roughness = false;
    bool length = false;
};

// The link reader's and the check's rules for the values of one pipe that were
// typed, and for no other: what a conversion of the pipe's export (which
// writes every column but the diameter) makes of them, with the problem lines
// it writes (Windows-1252). The shape is shortened as the reader shortens it
// and defaults when empty; the material decides the pipe's corrodibility (and
// the alkalinity of a corrodible pipe); a length not above 0 becomes the
// distance of the ends (1 m when they coincide); sizes not above 0 are taken
// from the others given, from the pipes at the pipe's nodes in `network`
// (the pipe's own index `self` left out; npos for a new pipe), or 1 m, and a
// circular pipe is as wide and high as its diameter; a roughness not above 0
// or below 0.1 mm takes DefaultRoughness, one above MaxRoughness that (each
// as usableDefaultRoughness and usableMaxRoughness give it, with the problem
// line of a setting replaced by its factory value).
std::vector<std::string> checkTypedPipe(model::PipeLayoutType& p, const TypedPipeValues& typed,
                                        std::span<const model::PipeLayoutType> network, std::size_t self);

// The content of the ".prb" file: the 15 codes of every pipe, pipe by pipe, as
// unsigned 32-bit little-endian numbers.
std::string checkCodeFileBytes();

// The two repairs that complete a pipe from the pipes at its nodes (steps of
// CheckNetwork, exposed so that tests can hold them against a transcription
// of their passes): missing invert levels, then missing sizes, of the pipes
// PipeLayout[0 .. n).
void completeMissingLevels(std::size_t n);
void completeMissingSizes(std::size_t n);

} // namespace corvane::project
