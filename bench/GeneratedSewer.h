#pragma once
// The sewer network and the diurnal flows of the whole-run benchmarks: a
// tree of gravity sewers with pumping stations, and a flow at every node of
// the converted network.
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "GeneratedProject.h"
#include "model/Globals.h"

namespace benchsupport {

using namespace corvane;

// A tree of sewers grown from the outfall: every node gets one to three
// pipes ending at it until the network holds `pipes` pipes, 20 to 80 m long
// at slopes of 0.3 to 1.5 %, circular, 0.25 m upstream growing to 1.6 m at
// the outfall with the number of pipes above, crowns matched at the manholes
// with drops of up to 2 cm. One pipe in two hundred is a pumping station
// instead: a wet-well chamber (2 x 3 m, 1.5 m of water) and a rising main
// 2 m uphill (50 stations in 10,000 pipes). Node N0 is the outfall.
inline std::string generatedSewerLinkFile(int pipes) {
    std::mt19937 rng(20240611u);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    struct Pipe {
        int up, dw;
        double length, slope;
        enum class Kind { Gravity, Chamber, RisingMain } kind;
        double size = 0, upZ = 0, dwZ = 0;
    };
    struct Node {
        double x, y;
    };
    std::vector<Pipe> list;
    std::vector<Node> nodes{{0, 0}};
    std::vector<int> open{0};
    std::vector<int> startingAt{-1}; // the pipe leaving each node
    std::size_t next = 0;
    const auto addNode = [&](int from, double length) {
        const double angle = 6.283185307179586 * unit(rng);
        nodes.push_back({nodes[static_cast<std::size_t>(from)].x + length * std::cos(angle),
                         nodes[static_cast<std::size_t>(from)].y + length * std::sin(angle)});
        startingAt.push_back(-1);
        return static_cast<int>(nodes.size() - 1);
    };
    while (static_cast<int>(list.size()) < pipes && next < open.size()) {
        const int node = open[next++];
        const double pick = unit(rng);
        const int count = list.empty() ? 1 : (pick < 0.45 ? 1 : (pick < 0.9 ? 2 : 3));
        for (int c = 0; c < count && static_cast<int>(list.size()) < pipes; ++c) {
            const double length = 20 + 60 * unit(rng);
            const bool station = list.size() % 200 == 57 && static_cast<int>(list.size()) + 2 <= pipes;
            if (station) {
                const int wetWell = addNode(node, length);
                list.push_back({wetWell, node, length, -2.0 / length, Pipe::Kind::RisingMain});
                startingAt[static_cast<std::size_t>(wetWell)] = static_cast<int>(list.size() - 1);
                const int inlet = addNode(wetWell, 5);
                list.push_back({inlet, wetWell, 5, 0.002, Pipe::Kind::Chamber});
                startingAt[static_cast<std::size_t>(inlet)] = static_cast<int>(list.size() - 1);
                open.push_back(inlet);
            } else {
                const int up = addNode(node, length);
                list.push_back({up, node, length, 0.003 + 0.012 * unit(rng), Pipe::Kind::Gravity});
                startingAt[static_cast<std::size_t>(up)] = static_cast<int>(list.size() - 1);
                open.push_back(up);
            }
        }
    }
    // Pipes above each pipe (children come after their parent), for the size.
    std::vector<std::vector<std::size_t>> endingAt(nodes.size());
    for (std::size_t i = 0; i < list.size(); ++i) endingAt[static_cast<std::size_t>(list[i].dw)].push_back(i);
    std::vector<double> above(list.size(), 1);
    for (std::size_t i = list.size(); i-- > 0;)
        for (const std::size_t u : endingAt[static_cast<std::size_t>(list[i].up)]) above[i] += above[u];
    for (std::size_t i = 0; i < list.size(); ++i) {
        Pipe& p = list[i];
        p.size = p.kind == Pipe::Kind::Chamber ? 3.0
                 : p.kind == Pipe::Kind::RisingMain
                     ? std::min(0.6, 0.1 * std::round(1.5 * std::pow(above[i], 0.2)))
                     : std::min(1.6, 0.05 * std::round(5.0 * std::pow(above[i], 0.22)));
        const int joins = startingAt[static_cast<std::size_t>(p.dw)];
        p.dwZ = 10.0;
        if (joins >= 0) {
            const Pipe& q = list[static_cast<std::size_t>(joins)];
            p.dwZ = q.upZ + (q.size - p.size) + (p.kind == Pipe::Kind::Gravity ? 0.02 * unit(rng) : 0.0);
        }
        p.upZ = p.dwZ + p.slope * p.length;
    }

    std::string text =
        "Asset ID\tUs_node_id\tDs_node_id\tLink type\tMaterial\tShape\tDiameter\tWidth\tHeight\tRoughness\tGradient\t"
        "Length\tUs_invert\tDs_invert\tUs_node_x\tUs_node_y\tDs_node_x\tDs_node_y\tChamber_water_depth\r\n"
        "Units:\t\t\t\t\t\tm\tm\tm\tSand-mm\t%\tm\tm\tm\tm\tm\tm\tm\tm\r\n";
    const char* materials[] = {"CONC", "PVC", "VCP", "CONC"};
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Pipe& p = list[i];
        const Node& u = nodes[static_cast<std::size_t>(p.up)];
        const Node& d = nodes[static_cast<std::size_t>(p.dw)];
        const std::string size = benchsupport::number(p.size);
        std::string row = "P" + std::to_string(i) + "\tN" + std::to_string(p.up) + "\tN" + std::to_string(p.dw);
        switch (p.kind) {
        case Pipe::Kind::Gravity:
            row += std::string("\tConduit\t") + materials[i % 4] + "\tCircular\t" + size + "\t" + size + "\t" + size;
            break;
        case Pipe::Kind::Chamber: row += "\tPump station\tCONC\tRectangular\t\t2\t3"; break;
        case Pipe::Kind::RisingMain: row += "\tRising main\tPVC\tCircular\t" + size + "\t" + size + "\t" + size; break;
        }
        row += "\t1.5\t" + benchsupport::number(100 * p.slope) + "\t" + benchsupport::number(p.length) + "\t" +
               benchsupport::number(p.upZ) + "\t" + benchsupport::number(p.dwZ) + "\t" + benchsupport::number(u.x) +
               "\t" + benchsupport::number(u.y) + "\t" + benchsupport::number(d.x) + "\t" +
               benchsupport::number(d.y) + (p.kind == Pipe::Kind::Chamber ? "\t1.5" : "\t") + "\r\n";
        text += row;
    }
    return text;
}

inline std::string stepHeader(int steps) {
    std::string h;
    for (int k = 0; k < steps; ++k) h += "\t" + benchsupport::number(24.0 * k / steps);
    return h;
}

// A diurnal pattern at every node of the converted network, in L/s: low at
// night, two peaks by day.
inline std::string generatedFlowFile(int steps) {
    std::string text = "Node\tAverage" + stepHeader(steps) + "\tKind\r\nUnits\tL/s\r\n";
    for (std::size_t n = 0; n < model::NodeFixed.size(); ++n) {
        const double base = 0.02 + static_cast<double>(n % 7) * 0.007;
        text += std::string(model::NodeFixed[n].Name.view()) + "\t" + benchsupport::number(base);
        for (int k = 0; k < steps; ++k) {
            const double hour = 24.0 * k / steps;
            const double pattern = 1.0 + 0.6 * std::sin((hour - 9) * 3.141592653589793 / 12);
            text += "\t" + benchsupport::number(base * pattern);
        }
        text += "\tResidential\r\n";
    }
    return text;
}

} // namespace benchsupport
