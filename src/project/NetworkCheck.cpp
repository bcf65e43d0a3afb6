#include "project/NetworkCheck.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <cmath>
#include <cstring>
#include <map>
#include <span>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/Cp1252.h"
#include "base/FileIO.h"
#include "base/Numbers.h"
#include "engine/hydraulics/Sections.h"
#include "model/Globals.h"
#include "model/ParSetDefaults.h"
#include "model/ParSetRecord.h"
#include "model/SortedNameList.h"
#include "project/InputText.h"
#include "project/LinkReader.h"
#include "project/PipeMaterials.h"

namespace corvane::project {

namespace {

using model::PipeLayoutType;

// Log lines are kept to 255 characters.
constexpr std::size_t kMaxLineLength = 255;

void problem(const std::string& line) { appendNetworkProblem(line); }
void info(const std::string& line) { appendNetworkInfo(line); }

std::string fmt(double x, int precision, int decimals) {
    return base::formatF(x, precision, decimals, base::decimalSeparator());
}

std::string fold(const base::ShortStr<50>& name) { return model::SortedNameList::foldCase(name.view()); }

double horizontalDistance(double x1, double y1, double x2, double y2) { return std::hypot(x2 - x1, y2 - y1); }

// One end of a pipe at a node.
struct PipeEnd {
    std::size_t pipe;
    bool upstream; // the pipe's upstream end (else its downstream end)
};

// The pipe ends at every node, in pipe index order with the upstream end of a
// pipe before its downstream end: searching this list gives the same first
// match as a scan over all pipes in index order.
using NodeEnds = std::unordered_map<std::string, std::vector<PipeEnd>>;

NodeEnds buildNodeEnds(std::size_t n, bool caseSensitive) {
    NodeEnds ends;
    const auto& pipes = model::PipeLayout;
    for (std::size_t i = 0; i < n; ++i) {
        ends[caseSensitive ? pipes[i].UpNodeName.str() : fold(pipes[i].UpNodeName)].push_back({i, true});
        ends[caseSensitive ? pipes[i].DwNodeName.str() : fold(pipes[i].DwNodeName)].push_back({i, false});
    }
    return ends;
}

const std::vector<PipeEnd>& endsAt(const NodeEnds& ends, const std::string& key) {
    static const std::vector<PipeEnd> kNone;
    const auto it = ends.find(key);
    return it == ends.end() ? kNone : it->second;
}

// An unambiguous key of an ordered pair of node names.
std::string pairKey(const std::string& a, const std::string& b) { return std::to_string(a.size()) + ':' + a + b; }

// ---- Node ids and the relaxation in pass order ----------------------------------------

// Every node name folded once and given a dense id; the pipe ends at every
// node in pipe index order, the upstream end of a pipe before its downstream
// end (the order of a scan over all pipes).
class NodeIndex {
public:
    explicit NodeIndex(std::size_t n) : up(n), dw(n) {
        std::unordered_map<std::string, std::uint32_t> ids;
        ids.reserve(2 * n);
        const auto id = [&](const base::ShortStr<50>& name) {
            return ids.emplace(fold(name), static_cast<std::uint32_t>(ids.size())).first->second;
        };
        const auto& pipes = model::PipeLayout;
        for (std::size_t i = 0; i < n; ++i) {
            up[i] = id(pipes[i].UpNodeName);
            dw[i] = id(pipes[i].DwNodeName);
        }
        // The ends of all nodes in one array, node after node.
        m_first.assign(ids.size() + 1, 0);
        for (std::size_t i = 0; i < n; ++i) ++m_first[up[i] + 1], ++m_first[dw[i] + 1];
        for (std::size_t k = 1; k < m_first.size(); ++k) m_first[k] += m_first[k - 1];
        m_ends.resize(2 * n);
        std::vector<std::size_t> next(m_first.begin(), m_first.end() - 1);
        for (std::size_t i = 0; i < n; ++i) {
            m_ends[next[up[i]]++] = {i, true};
            m_ends[next[dw[i]]++] = {i, false};
        }
    }
    std::span<const PipeEnd> endsAt(std::uint32_t node) const {
        return {m_ends.data() + m_first[node], m_first[node + 1] - m_first[node]};
    }

    std::vector<std::uint32_t> up, dw; // node id of each pipe's ends

private:
    std::vector<std::size_t> m_first;
    std::vector<PipeEnd> m_ends;
};

// The repairs below complete a pipe from the pipes at its nodes, pass after
// pass over all pipes in index order until a pass changes nothing; a pipe sees
// what lower-indexed pipes changed earlier in the same pass, and what higher
// ones changed only in the next pass. A pipe whose neighbours did not change
// since it was last visited changes nothing when visited again, so only the
// pipes next to a change are visited: the same values in linear time, where a
// value handed on one pipe per pass would take passes over the whole network.
class PassQueue {
public:
    explicit PassQueue(std::size_t n) : m_now(n, 0), m_next(n, 0) {
        for (std::size_t i = 0; i < n; ++i) push(m_current, m_now, i);
    }
    bool passPending() const { return !m_current.empty(); }
    bool takeNext(std::size_t& i) {
        if (m_current.empty()) return false;
        std::pop_heap(m_current.begin(), m_current.end(), std::greater<>());
        i = m_current.back();
        m_current.pop_back();
        m_now[i] = 0;
        return true;
    }
    // A pipe next to a change made by pipe `by`: visited later in this pass
    // when its index is higher, else in the next pass.
    void touch(std::size_t pipe, std::size_t by) {
        if (pipe > by)
            push(m_current, m_now, pipe);
        else
            touchNextPass(pipe);
    }
    void touchNextPass(std::size_t pipe) { push(m_following, m_next, pipe); }
    void startNextPass() {
        m_current.swap(m_following);
        m_now.swap(m_next);
        m_following.clear();
    }

private:
    static void push(std::vector<std::size_t>& heap, std::vector<char>& queued, std::size_t i) {
        if (queued[i]) return;
        queued[i] = 1;
        heap.push_back(i);
        std::push_heap(heap.begin(), heap.end(), std::greater<>());
    }
    std::vector<std::size_t> m_current, m_following;
    std::vector<char> m_now, m_next;
};

void touchEndsAt(PassQueue& queue, std::span<const PipeEnd> atNode, std::size_t by, bool nextPass) {
    for (const PipeEnd& e : atNode)
        if (e.pipe != by) nextPass ? queue.touchNextPass(e.pipe) : queue.touch(e.pipe, by);
}

// ---- Step 4: coordinates ---------------------------------------------------------

// The value and flag of one coordinate of one end.
struct Coordinate {
    double PipeLayoutType::*value;
    base::DelphiBool PipeLayoutType::*loaded;
};
constexpr Coordinate kUpX{&PipeLayoutType::UpX, &PipeLayoutType::UpXLoaded};
constexpr Coordinate kUpY{&PipeLayoutType::UpY, &PipeLayoutType::UpYLoaded};
constexpr Coordinate kDwX{&PipeLayoutType::DwX, &PipeLayoutType::DwXLoaded};
constexpr Coordinate kDwY{&PipeLayoutType::DwY, &PipeLayoutType::DwYLoaded};

// Copies a missing coordinate of pipe i's end at `node` from the first other
// pipe in index order that has the node at one of its ends with that
// coordinate given. `upCoord`/`dwCoord` are the coordinate at a pipe's
// upstream and downstream end (x or y).
void copyCoordinate(std::size_t i, const Coordinate& own, std::span<const PipeEnd> atNode, const Coordinate& upCoord,
                    const Coordinate& dwCoord) {
    auto& pipes = model::PipeLayout;
    PipeLayoutType& p = pipes[i];
    if (p.*own.loaded) return;
    for (const PipeEnd& e : atNode) {
        if (e.pipe == i) continue;
        const PipeLayoutType& o = pipes[e.pipe];
        const Coordinate& c = e.upstream ? upCoord : dwCoord;
        if (o.*c.loaded) {
            p.*own.value = o.*c.value;
            p.*own.loaded = true;
            return;
        }
    }
}

void completeCoordinates(std::size_t n, const NodeIndex& idx, Beeper& beeper) {
    auto& pipes = model::PipeLayout;
    for (std::size_t i = 0; i < n; ++i) {
        PipeLayoutType& p = pipes[i];
        const auto& atUp = idx.endsAt(idx.up[i]);
        const auto& atDw = idx.endsAt(idx.dw[i]);
        copyCoordinate(i, kUpX, atUp, kUpX, kDwX);
        copyCoordinate(i, kUpY, atUp, kUpY, kDwY);
        copyCoordinate(i, kDwX, atDw, kUpX, kDwX);
        copyCoordinate(i, kDwY, atDw, kUpY, kDwY);

        const bool upX = p.UpXLoaded, upY = p.UpYLoaded, dwX = p.DwXLoaded, dwY = p.DwYLoaded;
        const double L = p.Length > 0 ? p.Length : 10.0;
        // The other coordinate's offset is part of the pipe's length: the end is
        // placed along the remaining horizontal distance, never farther away than L.
        auto along = [L](double offset) { return std::sqrt(std::max(L * L - offset * offset, 0.0)); };
        if (!upX && !upY && dwX && dwY) {
            p.UpX = p.DwX - L;
            p.UpY = p.DwY;
            p.ModUpX = true;
            p.ModUpY = true;
        } else if (!upX && upY && dwX && dwY) {
            p.UpX = p.DwX - along(p.UpY - p.DwY);
            p.ModUpX = true;
        } else if (upX && !upY && dwX && dwY) {
            p.UpY = p.DwY - along(p.UpX - p.DwX);
            p.ModUpY = true;
        } else if (upX && upY && !dwX && !dwY) {
            p.DwX = p.UpX + L;
            p.DwY = p.UpY;
            p.ModDwX = true;
            p.ModDwY = true;
        } else if (upX && upY && !dwX && dwY) {
            p.DwX = p.UpX + along(p.UpY - p.DwY);
            p.ModDwX = true;
        } else if (upX && upY && dwX && !dwY) {
            p.DwY = p.UpY + along(p.UpX - p.DwX);
            p.ModDwY = true;
        } else if (!upX && !upY && !dwX && !dwY) {
            beeper.beep();
        }
    }
}

// ---- Step 6: invert levels ---------------------------------------------------------

// A missing level of an end from the levels of the other pipes' ends at its
// node: an upstream end's level is taken as it is, a downstream end's level
// when none is set yet or when it is lower. True when the level was set.
bool levelFromNode(std::size_t i, std::span<const PipeEnd> atNode, double& level, base::DelphiBool& loaded) {
    const auto& pipes = model::PipeLayout;
    for (const PipeEnd& e : atNode) {
        if (e.pipe == i) continue;
        const PipeLayoutType& o = pipes[e.pipe];
        if (e.upstream && o.UpZLoaded) {
            level = o.UpZ;
            loaded = true;
        } else if (!e.upstream && o.DwZLoaded) {
            if (!loaded) {
                level = o.DwZ;
                loaded = true;
            } else if (o.DwZ < level) {
                level = o.DwZ;
            }
        }
    }
    return loaded;
}

void completeLevels(std::size_t n, const NodeIndex& idx) {
    auto& pipes = model::PipeLayout;
    PassQueue queue(n);
    std::vector<std::size_t> visited;
    // Each pass sets at least one flag that stays set, so there are at most
    // as many passes as flags.
    const std::size_t maxPasses = 4 * n + 2;
    for (std::size_t pass = 0; pass < maxPasses && queue.passPending(); ++pass) {
        visited.clear();
        std::size_t i = 0;
        while (queue.takeNext(i)) {
            visited.push_back(i);
            PipeLayoutType& p = pipes[i];
            if (!p.UpZLoaded && levelFromNode(i, idx.endsAt(idx.up[i]), p.UpZ, p.UpZLoaded))
                touchEndsAt(queue, idx.endsAt(idx.up[i]), i, false);
            if (!p.DwZLoaded && levelFromNode(i, idx.endsAt(idx.dw[i]), p.DwZ, p.DwZLoaded))
                touchEndsAt(queue, idx.endsAt(idx.dw[i]), i, false);
        }
        // The levels from the pipe's own slope, after the node pass.
        for (const std::size_t k : visited) {
            PipeLayoutType& p = pipes[k];
            if (p.Length <= 0) p.Length = 1.0;
            if (!p.UpZLoaded && p.DwZLoaded && p.LengthLoaded && p.SlopeLoaded) {
                p.UpZ = p.DwZ + p.Length * p.Slope;
                p.UpZLoaded = true;
                touchEndsAt(queue, idx.endsAt(idx.up[k]), k, true);
            }
            if (!p.DwZLoaded && p.UpZLoaded && p.LengthLoaded && p.SlopeLoaded) {
                p.DwZ = p.UpZ - p.Length * p.Slope;
                p.DwZLoaded = true;
                touchEndsAt(queue, idx.endsAt(idx.dw[k]), k, true);
            }
            if (!p.SlopeLoaded && p.UpZLoaded && p.DwZLoaded && p.LengthLoaded) {
                p.Slope = p.Length > 0 ? (p.UpZ - p.DwZ) / p.Length : 0.0;
                p.SlopeLoaded = true;
            }
        }
        queue.startNextPass();
    }
}

// ---- Step 8: per-pipe checks and size completion ----------------------------------

// Codes 6 (circular pipes), 12 and 13 (other shapes) of the sizes given.
void sizeCodes(const PipeLayoutType& p, model::PipeCheckCodesRow& codes) {
    if (base::asciiLower(p.PipeShape.view()) == "circ") {
        if (p.DiLoaded && p.Di <= 0) codes[kCodeDiameter] = 1;
        if (!p.DiLoaded && !p.WidthLoaded && !p.HeightLoaded) codes[kCodeDiameter] = 2;
    } else {
        if (p.WidthLoaded)
            codes[kCodeWidth] = p.Width <= 0 ? 1 : 0;
        else
            codes[kCodeWidth] = 2;
        if (p.HeightLoaded)
            codes[kCodeHeight] = p.Height <= 0 ? 1 : 0;
        else
            codes[kCodeHeight] = 2;
    }
}

// The sizes not given from those given.
void sizesFromOneAnother(PipeLayoutType& p) {
    if (!p.DiLoaded) {
        if (p.WidthLoaded)
            p.Di = p.Width;
        else if (p.HeightLoaded)
            p.Di = p.Height;
    }
    if (!p.WidthLoaded && p.DiLoaded) p.Width = p.Di;
    if (!p.HeightLoaded && p.DiLoaded) p.Height = p.Di;
    if (!p.HeightLoaded && p.WidthLoaded) p.Height = p.Width;
    if (!p.WidthLoaded && p.HeightLoaded) p.Width = p.Height;
    if (p.WidthLoaded || p.HeightLoaded) {
        if (p.Width <= 0 && p.Height <= 0) {
            p.Width = p.Di;
            p.Height = p.Di;
        }
        if (p.Height <= 0 && p.Width > 0) p.Height = p.Width;
        if (p.Width <= 0 && p.Height > 0) p.Width = p.Height;
    }
    if (p.LinkDiLoaded) {
        p.Width = p.Di;
        p.Height = p.Di;
    }
}

// Code 7 of the roughness.
void roughnessCode(const PipeLayoutType& p, model::PipeCheckCodesRow& codes) {
    if (p.kLoaded) {
        if (p.k_wet <= 0) codes[kCodeRoughness] = 1;
    } else {
        codes[kCodeRoughness] = 2;
    }
}

void checkPipe(PipeLayoutType& p, model::PipeCheckCodesRow& codes, std::size_t endPipeCount) {
    if (p.IsEndPipe && endPipeCount > 1) codes[kCodeEndPipe] = 1;
    const std::string_view type = p.PipeType.view();
    if (type != "P" && type != "G" && type != "C") codes[kCodePipeType] = 1;
    if (!p.SlopeLoaded) codes[kCodeSlope] = 5;
    if (p.Length == 0) codes[kCodeSlope] = 6;
    if (fold(p.UpNodeName) == fold(p.DwNodeName)) codes[kCodeSameNodes] = 1;
    sizeCodes(p, codes);
    sizesFromOneAnother(p);
    roughnessCode(p, codes);
    if (!p.UpZLoaded) codes[kCodeLevel] = 1;
    if (!p.DwZLoaded) codes[kCodeLevel] = 2;
}

// ---- Step 10: the message pass -----------------------------------------------------

// The line of one of a pipe's own codes (entries 3, 4, 6, 7, 9, 11, 12, 13 and
// the identical nodes of 14), with the values the pipe holds; empty when the
// code gives none.
std::string codeLine(const PipeLayoutType& p, std::size_t entry, std::uint32_t code) {
    const std::string name = p.PipeName.str();
    switch (entry) {
    case kCodeIdenticalNodes:
        if (code == 1) return "The upstream node and downstream node of " + name + " are identical";
        break;
    case kCodePipeType:
        if (code == 1)
            return "The pipetype of " + name +
                   " is invalid. Pipetypes containing the strings force, pres, pump, pmp are force mains; grav, slui, "
                   "weir, gate are gravity pipes;  spec are special structures. The pipetype was changed to gravity "
                   "sewer.";
        break;
    case kCodeSlope:
        if (code == 5)
            return "The slope and pipe length of " + name +
                   " is missing. The slope was calculated from upstream and downstream elevantation and position";
        break;
    case kCodeDiameter:
        if (code == 1) return "The diameter of " + name + " is " + fmt(p.Di, 8, 3) + " m. It must be larger than zero.";
        if (code == 2) return "The diameter, width and height of " + name + " is missing.";
        break;
    case kCodeRoughness:
        if (code == 1)
            return "The roughness of " + name + " is " + fmt(p.k_wet, 8, 6) +
                   ". It must be larger than zero. The rougness was set to its default value.";
        if (code == 2) return "The roughness of " + name + " is missing. The rougness was set to its default value.";
        break;
    case kCodeLength:
        if (code == 1)
            return "The Length of " + name +
                   " is missing. It is set to the geometric distance between the two nodes, namely " +
                   fmt(p.Length, 6, 2) + " m.";
        if (code == 2)
            return "The Length of " + name +
                   " is given as zero or negative. It is set to the geometric distance between the two nodes, "
                   "namely " +
                   fmt(p.Length, 6, 2) + " m.";
        break;
    case kCodeLevel:
        if (code == 1) return "The upstream node level of pipe " + name + " is missing.";
        if (code == 2) return "The downstream node level of pipe " + name + " is missing.";
        break;
    case kCodeWidth:
        if (code == 1) return "The width of " + name + " was zero or negative. It is modified to " + fmt(p.Width, 8, 3) + " m";
        if (code == 2)
            return "The width of " + name +
                   " is missing. The pipe is not circular and should hence have a width. Width and height are assumed "
                   "equal to the diameter.";
        break;
    case kCodeHeight:
        if (code == 1)
            return "The height of " + name + " was zero or negative. It is modified to " + fmt(p.Height, 8, 3) + " m";
        if (code == 2)
            return "The height of " + name +
                   " is missing. The pipe is not circular and should hence have a width. Width and height are assumed "
                   "equal to the diameter.";
        break;
    default: break;
    }
    return {};
}

void problemOfCode(const PipeLayoutType& p, std::size_t entry, std::uint32_t code) {
    if (const std::string line = codeLine(p, entry, code); !line.empty()) problem(line);
}

void reportPipe(std::size_t i, std::size_t endPipeCount) {
    auto& pipes = model::PipeLayout;
    PipeLayoutType& p = pipes[i];
    const model::PipeCheckCodesRow& codes = model::PipeCheckCodes[i];
    const std::string name = p.PipeName.str();

    problemOfCode(p, kCodeIdenticalNodes, codes[kCodeIdenticalNodes]);
    if (codes[kCodeReversePair] != 0)
        problem("The pipe " + name + " and " + pipes[codes[kCodeReversePair]].PipeName.str() +
                " have each others Upstream Nodes as Downstream Nodes.");
    if (codes[kCodeEndPipe] == 1)
        info("There are " + std::to_string(endPipeCount) + " end of pipes (outlets). The pipe " + name +
             " is a end of a separate system");
    for (const std::size_t entry : {kCodePipeType, kCodeSlope, kCodeDiameter, kCodeRoughness, kCodeLength, kCodeLevel,
                                    kCodeWidth, kCodeHeight})
        problemOfCode(p, entry, codes[entry]);

    // Repairs.
    if (codes[kCodePipeType] == 1) p.PipeType.assign("G");
    if (codes[kCodeSlope] == 5 && (!p.UpZLoaded || !p.DwZLoaded)) p.ModSlope = true;
    setSlopeFromLevels(p);
}

// ---- Step 11: one node, different coordinates --------------------------------------

// The ends not yet named in a line of step 11 at every node, counted by their
// exact coordinates (the bits of x and y). A pipe whose ends both lie exactly
// where every other such end at their node lies can form no line, so it is
// passed over without a look at each pipe of its nodes: a node that many pipes
// share at one point (a file with its rows repeated) would otherwise cost the
// square of their number.
class UnnamedEndsAtNodes {
public:
    explicit UnnamedEndsAtNodes(std::size_t n) {
        const auto& pipes = model::PipeLayout;
        for (std::size_t i = 0; i < n; ++i) change(pipes[i], +1);
    }
    // Pipe `p` is named: its ends no longer count.
    void remove(const PipeLayoutType& p) { change(p, -1); }
    // Whether every counted end at both nodes of `p`, `p`'s own apart, lies
    // exactly at `p`'s coordinates for that node.
    bool allAtOwnPoints(const PipeLayoutType& p) const {
        return othersElsewhere(p, p.UpNodeName.str(), p.UpX, p.UpY) == 0 &&
               othersElsewhere(p, p.DwNodeName.str(), p.DwX, p.DwY) == 0;
    }

private:
    using Point = std::pair<std::uint64_t, std::uint64_t>;
    struct Node {
        std::ptrdiff_t ends = 0;
        std::map<Point, std::ptrdiff_t> at;
    };
    static Point point(double x, double y) { return {std::bit_cast<std::uint64_t>(x), std::bit_cast<std::uint64_t>(y)}; }
    void change(const PipeLayoutType& p, std::ptrdiff_t by) {
        for (const auto& [name, x, y] : {std::tuple{p.UpNodeName.str(), p.UpX, p.UpY},
                                         std::tuple{p.DwNodeName.str(), p.DwX, p.DwY}}) {
            Node& node = m_nodes[name];
            node.ends += by;
            node.at[point(x, y)] += by;
        }
    }
    // The counted ends at `name` away from (x, y), `p`'s own not counted.
    std::ptrdiff_t othersElsewhere(const PipeLayoutType& p, const std::string& name, double x, double y) const {
        const auto it = m_nodes.find(name);
        if (it == m_nodes.end()) return 0;
        const Point here = point(x, y);
        const auto at = it->second.at.find(here);
        std::ptrdiff_t elsewhere = it->second.ends - (at == it->second.at.end() ? 0 : at->second);
        if (p.UpNodeName.str() == name && point(p.UpX, p.UpY) != here) --elsewhere;
        if (p.DwNodeName.str() == name && point(p.DwX, p.DwY) != here) --elsewhere;
        return elsewhere;
    }
    std::unordered_map<std::string, Node> m_nodes;
};

void reportInconsistentCoordinates(std::size_t n) {
    auto& pipes = model::PipeLayout;
    const NodeEnds ends = buildNodeEnds(n, /*caseSensitive=*/true);
    std::vector<bool> named(n, false);
    UnnamedEndsAtNodes unnamed(n);
    std::map<std::string, std::string> lines; // sorted by folded text; an equal text is not added twice

    for (std::size_t a = 0; a < n; ++a) {
        if (named[a]) continue;
        const PipeLayoutType& pa = pipes[a];
        // Every distance a pair with a could show is 0 (or not a number).
        if (unnamed.allAtOwnPoints(pa)) continue;
        // The pipes that share a node name with a, in index order.
        std::vector<std::size_t> partners;
        for (const PipeEnd& e : endsAt(ends, pa.UpNodeName.str())) partners.push_back(e.pipe);
        for (const PipeEnd& e : endsAt(ends, pa.DwNodeName.str())) partners.push_back(e.pipe);
        std::sort(partners.begin(), partners.end());
        partners.erase(std::unique(partners.begin(), partners.end()), partners.end());

        for (const std::size_t b : partners) {
            if (named[a]) break;
            if (b == a || named[b]) continue;
            const PipeLayoutType& pb = pipes[b];
            std::string line;
            const double upUp = horizontalDistance(pa.UpX, pa.UpY, pb.UpX, pb.UpY);
            const double dwDw = horizontalDistance(pa.DwX, pa.DwY, pb.DwX, pb.DwY);
            const double upDw = horizontalDistance(pa.UpX, pa.UpY, pb.DwX, pb.DwY);
            const double dwUp = horizontalDistance(pa.DwX, pa.DwY, pb.UpX, pb.UpY);
            auto sameNode = [&](const base::ShortStr<50>& node, double d) {
                return pa.PipeName.str() + " and " + pb.PipeName.str() +
                       " have different coordinates for the same node: " + node.str() + " - the distance is " +
                       fmt(d, 15, 2) + " m";
            };
            if (pa.UpNodeName == pb.UpNodeName && upUp > 0.1)
                line = sameNode(pa.UpNodeName, upUp);
            else if (pa.DwNodeName == pb.DwNodeName && dwDw > 0.1)
                line = sameNode(pa.DwNodeName, dwDw);
            else if (pa.UpNodeName == pb.DwNodeName && upDw > 0.1)
                line = sameNode(pa.UpNodeName, upDw);
            else if (pa.DwNodeName == pb.UpNodeName && dwUp > 0.1)
                line = pa.PipeName.str() + " and " + pb.PipeName.str() + " have different coordinates for the node " +
                       pa.DwNodeName.str() + " - the distance is " + fmt(dwUp, 15, 2) + " m";
            if (line.empty()) continue;
            named[a] = true;
            named[b] = true;
            unnamed.remove(pa);
            unnamed.remove(pb);
            line = std::string(cutTo(line, kMaxLineLength));
            lines.emplace(model::SortedNameList::foldCase(line), line);
        }
    }
    if (lines.empty()) return;
    problem("There are issues with the same node having different coordinates. This causes severe errors in the "
            "simulations. The pipes are:");
    for (const auto& [key, line] : lines) problem(line);
}

// ---- Step 12: sizes from neighbours --------------------------------------------------

// The sums of the positive sizes of the pipes at a pipe's nodes.
struct NeighbourSizes {
    double sumDi = 0, sumWidth = 0, sumHeight = 0;
    int nDi = 0, nWidth = 0, nHeight = 0;
    void add(const PipeLayoutType& o) {
        if (o.Di > 0) sumDi += o.Di, ++nDi;
        if (o.Width > 0) sumWidth += o.Width, ++nWidth;
        if (o.Height > 0) sumHeight += o.Height, ++nHeight;
    }
};

// Fills a zero Di, Width and Height of `p` with the mean of the positive
// values `sizes` summed. True when it filled anything.
bool fillZeroSizes(PipeLayoutType& p, const NeighbourSizes& sizes) {
    const auto& [sumDi, sumWidth, sumHeight, nDi, nWidth, nHeight] = sizes;
    bool filled = false;
    if (p.Di == 0 && nDi > 0) {
        p.Di = sumDi / nDi;
        p.ModDi = true;
        filled = true;
    }
    if (p.Width == 0 && nWidth > 0) {
        p.Width = sumWidth / nWidth;
        p.ModWidth = true;
        filled = true;
    }
    if (p.Height == 0 && nHeight > 0) {
        p.Height = sumHeight / nHeight;
        p.ModHeight = true;
        filled = true;
    }
    return filled;
}

// Fills a zero Di, Width and Height of pipe i with the mean of the positive
// values of the other pipes at its two nodes (each counted once per node, so a
// pipe at both nodes counts twice). True when it filled anything.
bool sizesFromNeighbours(std::size_t i, const NodeIndex& idx, std::vector<std::size_t>& neighbours) {
    auto& pipes = model::PipeLayout;
    PipeLayoutType& p = pipes[i];
    if (p.Di != 0 && p.Width != 0 && p.Height != 0) return false;
    NeighbourSizes sizes;
    for (const std::uint32_t node : {idx.up[i], idx.dw[i]}) {
        neighbours.clear();
        for (const PipeEnd& e : idx.endsAt(node))
            if (e.pipe != i) neighbours.push_back(e.pipe);
        neighbours.erase(std::unique(neighbours.begin(), neighbours.end()), neighbours.end());
        for (const std::size_t j : neighbours) sizes.add(pipes[j]);
    }
    return fillZeroSizes(p, sizes);
}

void completeSizes(std::size_t n, const NodeIndex& idx) {
    PassQueue queue(n);
    std::vector<std::size_t> neighbours;
    // Each pass that fills something turns a zero size positive.
    for (std::size_t pass = 0; pass < 3 * n + 1 && queue.passPending(); ++pass) {
        std::size_t i = 0;
        while (queue.takeNext(i))
            if (sizesFromNeighbours(i, idx, neighbours)) {
                touchEndsAt(queue, idx.endsAt(idx.up[i]), i, false);
                touchEndsAt(queue, idx.endsAt(idx.dw[i]), i, false);
            }
        queue.startNextPass();
    }
}

// ---- Step 13: defaults -----------------------------------------------------------------

void defaultShape(PipeLayoutType& p) {
    if (!p.PipeShape.empty()) return;
    p.PipeShape.assign(cutTo(model::ParSetRecord.DefaultPipeShape.view(), 50));
    p.ModShape = true;
}

void defaultMaterial(PipeLayoutType& p) {
    if (!p.PipeMaterial.empty()) return;
    p.PipeMaterial.assign(cutTo(model::ParSetRecord.DefaultPipeMaterial.view(), 25));
    p.ModMaterial = true;
    if (isConcreteCode(p.PipeMaterial.view())) p.Corrodible = true;
}

// Sizes not above 0 become 1 m; a circular pipe is as wide and high as its diameter.
void defaultSizes(PipeLayoutType& p) {
    if (p.Di <= 0) {
        p.Di = 1.0;
        p.ModDi = true;
    }
    if (p.Width <= 0) {
        p.Width = 1.0;
        p.ModWidth = true;
    }
    if (p.Height <= 0) {
        p.Height = 1.0;
        p.ModHeight = true;
    }
    if (base::asciiLower(p.PipeShape.view()) == "circ") {
        p.Width = p.Di;
        p.Height = p.Di;
    }
}

// The roughness bounds of one check: the two settings as the check applies
// them, and whether a pipe took one that replaces its stored setting.
struct RoughnessBounds {
    RoughnessSetting defaults = usableDefaultRoughness();
    RoughnessSetting maximum = usableMaxRoughness();
    bool defaultReplaced = false;
    bool maximumReplaced = false;

    // The problem lines of the replaced settings a pipe took.
    std::vector<std::string> problems() const {
        std::vector<std::string> lines;
        if (defaultReplaced) lines.push_back(defaults.problem);
        if (maximumReplaced) lines.push_back(maximum.problem);
        return lines;
    }
};

// A roughness below 0.1 mm becomes the default, one above the maximum the
// maximum. A stored maximum below 0.1 mm would bound every pipe: its factory
// value bounds them instead.
void boundRoughness(PipeLayoutType& p, RoughnessBounds& bounds) {
    if (p.k_wet < kSmallestRoughness) {
        p.k_wet = bounds.defaults.value;
        p.ModRoughness = true;
        if (!bounds.defaults.problem.empty()) bounds.defaultReplaced = true;
    }
    if (!bounds.maximum.problem.empty() && p.k_wet > model::ParSetRecord.MaxRoughness) bounds.maximumReplaced = true;
    if (p.k_wet > bounds.maximum.value) {
        p.k_wet = bounds.maximum.value;
        p.ModRoughness = true;
    }
}

// The alkalinity of a corrodible pipe: 0.2 when not given or below 0.05.
void corrodibleAlkalinity(PipeLayoutType& p) {
    if (!p.Corrodible) return;
    if (!p.EqAlkLoaded) {
        p.EqAlk = 0.2;
    } else if (p.EqAlk < 0.05) {
        p.EqAlk = 0.2;
        p.ModEqAlk = true;
    }
}

void applyDefaults(PipeLayoutType& p, RoughnessBounds& roughness) {
    defaultShape(p);
    defaultMaterial(p);
    defaultSizes(p);
    boundRoughness(p, roughness);
    corrodibleAlkalinity(p);
}

// A roughness setting below the smallest roughness: its factory value, and the
// line that says so.
RoughnessSetting usableRoughness(double stored, double factory, std::string_view what, std::string_view key,
                                 std::string_view use) {
    // (Also a stored value that is no number.)
    if (stored >= kSmallestRoughness) return {stored, {}};
    const char sep = base::decimalSeparator();
    return {factory, "The " + std::string(what) + " of \"Default network and flow settings\" (" + std::string(key) +
                         ") is " + base::formatGeneral(stored, sep) + " m, less than the " +
                         base::formatGeneral(kSmallestRoughness, sep) + " m a pipe's roughness must reach; " +
                         std::string(use) + " its factory value " + base::formatGeneral(factory, sep) +
                         " m instead."};
}

} // namespace

RoughnessSetting usableDefaultRoughness() {
    return usableRoughness(model::ParSetRecord.DefaultRoughness, model::kFactoryDefaultRoughness,
                           "default pipe roughness", "DefaultRoughness", "the pipes take");
}

RoughnessSetting usableMaxRoughness() {
    return usableRoughness(model::ParSetRecord.MaxRoughness, model::kFactoryMaxRoughness,
                           "maximum allowable roughness", "MaxRoughness", "the pipes are bounded by");
}

void setSlopeFromLevels(PipeLayoutType& p) {
    auto slopeFromLevels = [&p] { return p.Length > 0 ? (p.UpZ - p.DwZ) / p.Length : 0.0; };
    p.Slope = slopeFromLevels();
    if (p.Slope > 0 && p.Slope < 1e-5) {
        // A slope that is only rounding noise of the levels.
        p.UpZ = base::roundTo(p.UpZ, 4);
        p.DwZ = base::roundTo(p.DwZ, 4);
        p.Slope = slopeFromLevels();
    }
}

std::size_t markNodePairsAndEndPipes(std::span<PipeLayoutType> pipes, std::span<model::PipeCheckCodesRow> codes) {
    const std::size_t n = std::min(pipes.size(), codes.size());
    // 1. Identical nodes.
    for (std::size_t i = 0; i < n; ++i)
        if (fold(pipes[i].UpNodeName) == fold(pipes[i].DwNodeName)) codes[i][kCodeIdenticalNodes] = 1;

    // 2. Reverse pairs: a pipe from B to A for a pipe from A to B, the node names
    //    compared as a pair.
    {
        std::unordered_map<std::string, std::vector<std::size_t>> byReversePair;
        for (std::size_t j = 0; j < n; ++j) {
            auto& list = byReversePair[pairKey(fold(pipes[j].DwNodeName), fold(pipes[j].UpNodeName))];
            if (list.size() < 2) list.push_back(j);
        }
        for (std::size_t i = 0; i < n; ++i) {
            const auto it = byReversePair.find(pairKey(fold(pipes[i].UpNodeName), fold(pipes[i].DwNodeName)));
            if (it == byReversePair.end()) continue;
            for (const std::size_t j : it->second) {
                if (j == i) continue; // a pipe whose two nodes are the same is no partner of itself
                codes[i][kCodeReversePair] = static_cast<std::uint32_t>(j);
                break;
            }
        }
    }

    // 3. End pipes.
    std::size_t endPipeCount = 0;
    {
        std::unordered_set<std::string> upstreamNodes;
        for (std::size_t j = 0; j < n; ++j) upstreamNodes.insert(fold(pipes[j].UpNodeName));
        for (std::size_t i = 0; i < n; ++i) {
            pipes[i].IsEndPipe = upstreamNodes.count(fold(pipes[i].DwNodeName)) == 0;
            if (pipes[i].IsEndPipe) ++endPipeCount;
        }
    }

    return endPipeCount;
}

void CheckNetwork(Beeper& beeper) {
    auto& pipes = model::PipeLayout;
    const std::size_t n = std::min<std::size_t>(model::ProjectSetupRecord.nPipes, pipes.size());
    if (n == 0) return;
    if (model::PipeCheckCodes.size() < n) model::PipeCheckCodes.resize(n);
    for (std::size_t i = 0; i < n; ++i) model::PipeCheckCodes[i].fill(0);
    if (ConcreteCodes.empty()) FillConcreteCodes();
    auto& codes = model::PipeCheckCodes;

    // 1 to 3. Identical nodes, reverse pairs, end pipes.
    const std::size_t endPipeCount = markNodePairsAndEndPipes(std::span<PipeLayoutType>(pipes.data(), n),
                                                              std::span<model::PipeCheckCodesRow>(codes.data(), n));

    const NodeIndex nodes(n);

    // 4. Coordinates.
    completeCoordinates(n, nodes, beeper);

    // 5. Lengths.
    for (std::size_t i = 0; i < n; ++i) {
        PipeLayoutType& p = pipes[i];
        if (!p.LengthLoaded)
            codes[i][kCodeLength] = 1;
        else if (p.Length <= 0)
            codes[i][kCodeLength] = 2;
        if (codes[i][kCodeLength] != 0) {
            p.Length = horizontalDistance(p.UpX, p.UpY, p.DwX, p.DwY);
            p.LengthLoaded = true;
        }
    }

    // 6. Invert levels, until a pass changes nothing.
    completeLevels(n, nodes);

    // 7. One-sided levels.
    const double defaultSlope = model::ParSetRecord.DefaultSlope;
    for (std::size_t i = 0; i < n; ++i) {
        PipeLayoutType& p = pipes[i];
        if (p.UpZLoaded && !p.DwZLoaded) {
            p.DwZ = p.UpZ - p.Length * defaultSlope;
            p.Slope = defaultSlope;
            p.ModDwZ = true;
            p.ModSlope = true;
            p.DwZLoaded = true;
        } else if (p.DwZLoaded && !p.UpZLoaded) {
            p.UpZ = p.DwZ + p.Length * defaultSlope;
            p.Slope = defaultSlope;
            p.ModUpZ = true;
            p.ModSlope = true;
            p.UpZLoaded = true;
        }
    }

    // 8. Per-pipe checks and size completion.
    for (std::size_t i = 0; i < n; ++i) checkPipe(pipes[i], codes[i], endPipeCount);

    // 9. Sulfide-oxidation factor.
    for (std::size_t i = 0; i < n; ++i)
        if (!pipes[i].SOSfactorLoaded) pipes[i].SOSfactor = 1.0;

    // 10. Message pass and repairs.
    for (std::size_t i = 0; i < n; ++i) reportPipe(i, endPipeCount);

    // 11. Inconsistent coordinates of one node.
    reportInconsistentCoordinates(n);
    for (auto& r : model::PipeResults) r.CalcDone = false;

    // 12. Sizes from neighbours, until a pass fills nothing.
    completeSizes(n, nodes);

    // 13. Defaults.
    RoughnessBounds roughness;
    for (std::size_t i = 0; i < n; ++i) applyDefaults(pipes[i], roughness);
    for (const std::string& line : roughness.problems()) problem(line);
}

std::vector<std::string> checkTypedPipe(PipeLayoutType& p, const TypedPipeValues& typed,
                                        std::span<const PipeLayoutType> network, std::size_t self) {
    // The pipe as the link reader reads its exported row: every typed value is
    // given; a size or a length counts only above 0; no diameter column.
    if (typed.shape) p.PipeShape.assign(linkShape(p.PipeShape.view()));
    if (typed.material) {
        if (ConcreteCodes.empty()) FillConcreteCodes();
        p.Corrodible = isConcreteCode(p.PipeMaterial.view());
    }
    if (typed.sizes) {
        p.Di = 0;
        p.DiLoaded = false;
        p.LinkDiLoaded = false;
        p.WidthLoaded = p.Width > 0;
        p.HeightLoaded = p.Height > 0;
    }
    if (typed.roughness) p.kLoaded = true;

    model::PipeCheckCodesRow codes{};
    if (typed.length) {
        if (!(p.Length > 0)) {
            codes[kCodeLength] = 1;
            p.Length = horizontalDistance(p.UpX, p.UpY, p.DwX, p.DwY);
        }
        p.LengthLoaded = true;
    }
    if (typed.sizes) {
        sizeCodes(p, codes);
        sizesFromOneAnother(p);
    }
    if (typed.roughness) roughnessCode(p, codes);
    std::vector<std::string> lines;
    for (const std::size_t entry : {kCodeDiameter, kCodeRoughness, kCodeLength, kCodeWidth, kCodeHeight})
        if (std::string line = codeLine(p, entry, codes[entry]); !line.empty())
            lines.push_back(std::string(cutTo(line, kMaxLineLength)));
    if (typed.length && p.Length <= 0) p.Length = 1.0;

    if (typed.sizes && (p.Di == 0 || p.Width == 0 || p.Height == 0)) {
        // The pipes at its nodes, each once per node.
        NeighbourSizes sizes;
        for (const auto* node : {&p.UpNodeName, &p.DwNodeName}) {
            const std::string key = fold(*node);
            for (std::size_t j = 0; j < network.size(); ++j)
                if (j != self && (fold(network[j].UpNodeName) == key || fold(network[j].DwNodeName) == key))
                    sizes.add(network[j]);
        }
        fillZeroSizes(p, sizes);
    }
    if (typed.shape) defaultShape(p);
    if (typed.material) defaultMaterial(p);
    if (typed.sizes || typed.shape) defaultSizes(p);
    if (typed.roughness) {
        RoughnessBounds roughness;
        boundRoughness(p, roughness);
        for (std::string& line : roughness.problems()) lines.push_back(std::move(line));
    }
    if (typed.material) {
        // Without an alkalinity given, the reader leaves 0 and the check gives a corrodible pipe 0.2.
        if (!p.EqAlkLoaded) p.EqAlk = 0;
        corrodibleAlkalinity(p);
    }
    return lines;
}

bool negativeBottomWidth(const PipeLayoutType& p) {
    return engine::sectionKindOf(p.PipeShape.view()) == engine::SectionKind::Trapezoidal && p.Width - p.Height / 2 < 0;
}

std::string negativeBottomWidthMessage() {
    constexpr std::size_t kNamed = 10;
    std::string names;
    std::size_t count = 0;
    const std::size_t n = std::min<std::size_t>(model::ProjectSetupRecord.nPipes, model::PipeLayout.size());
    for (std::size_t i = 0; i < n; ++i) {
        const PipeLayoutType& p = model::PipeLayout[i];
        if (!negativeBottomWidth(p)) continue;
        const double bottom = p.Width - p.Height / 2;
        if (++count > kNamed) continue;
        const auto metres = [](double x) { return base::formatG(x, 6, 0, base::decimalSeparator()) + " m"; };
        names += "\n" + p.PipeName.utf8() + ": top width " + metres(p.Width) + ", height " + metres(p.Height) +
                 ", bottom width " + metres(bottom);
    }
    if (count == 0) return {};
    std::string text = "The bottom width of a trapezoidal link, its top width less half its height, must not be "
                       "negative. " +
                       std::to_string(count) + (count == 1 ? " link has" : " links have") + " a negative one:" + names;
    if (count > kNamed) text += "\n(and " + std::to_string(count - kNamed) + " more)";
    return text + "\nCorrect the link file and convert it again.";
}

std::string checkCodeFileBytes() {
    const std::size_t n = std::min<std::size_t>(model::ProjectSetupRecord.nPipes, model::PipeCheckCodes.size());
    std::string bytes(n * sizeof(model::PipeCheckCodesRow), '\0');
    static_assert(sizeof(model::PipeCheckCodesRow) == 15 * 4);
    if (n > 0) std::memcpy(bytes.data(), model::PipeCheckCodes.data(), bytes.size());
    return bytes;
}

void completeMissingLevels(std::size_t n) { completeLevels(n, NodeIndex(n)); }

void completeMissingSizes(std::size_t n) { completeSizes(n, NodeIndex(n)); }

} // namespace corvane::project
