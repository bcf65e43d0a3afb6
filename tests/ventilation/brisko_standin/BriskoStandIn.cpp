// A stand-in for Brisko, the ventilation-model program, for tests: it takes
// Brisko's command line, checks the input file strictly and writes an output
// file in Brisko's form. It computes nothing physical. Standard library only.
//
// Command line, options in any order, values with "." or ",":
//   --inputfile F --outputfile F --patm P --pventb P --tatm T --rhatm H --t T --rh H [> LOG]
// A file name after a leading "\" is a bare name under "input/" (input) or
// "output/" (output) of the working folder. The pair ">" LOG writes a log
// into the working folder.
//
// Output, one row per input row i (1 = the first row after the headings),
// names copied byte for byte, values by one echo rule:
//   q_pipe = the row's Dry_CrossArea cell, u = its Uw cell, q_vent = its Avent
//   cell, p_up = patm - i, p_dn = patm - i - 0.5, u_err = 0.0001 i,
//   and a column "standin_note" that readers ignore.
// The file is written under a temporary name and renamed.
//
// The environment variable BRISKO_STANDIN changes the behaviour:
//   wait=S     wait S seconds before writing
//   slow       write the output in place in twelve pieces, 0.25 s apart: a
//              watcher that looks once a second sees it grow for 3 s
//   none       write nothing and end with 0
//   fail=N     write nothing and end with N
//   drop=NAME  leave the column NAME out of the output
// A bad input ends with 3 and "file:line:reason" on standard error (and in the log).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::vector<std::string> kHeadings = {
    "asset_id",       "us_node_id",    "ds_node_id",    "link_type",    "conduit_material", "shape",
    "diameter",       "conduit_width", "conduit_height", "Manning",     "gradient",         "conduit_length",
    "us_invert",      "ds_invert",     "Dry_CrossArea", "Dry_Perimeter", "Wet_CrossArea",   "Water_width",
    "d",              "Uw",            "roughness",     "Zvent",        "Avent",            "Cdvent",
    "Patm",           "partition",     "drop_structure"};
const std::vector<std::string> kDropTexts = {"Modified upstr pipe", "fall", "plunge", "vortex", "helix",
                                             "Air return pipe"};

std::ofstream logFile;

void say(const std::string& text) {
    std::cerr << text << '\n';
    if (logFile.is_open()) logFile << text << '\n';
}

[[noreturn]] void refuse(const std::string& file, std::size_t line, const std::string& reason) {
    say(file + ":" + std::to_string(line) + ":" + reason);
    std::exit(3);
}

std::vector<std::string> split(const std::string& line) {
    std::vector<std::string> cells;
    std::size_t at = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', at);
        cells.push_back(line.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
        if (tab == std::string::npos) return cells;
        at = tab + 1;
    }
}

// A number as Brisko's input writes it: sign, digits, "." and digits, exponent.
bool isNumber(const std::string& s) {
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    std::size_t digits = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < s.size() && (s[i] == 'E' || s[i] == 'e')) {
        ++i;
        if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
        std::size_t exp = 0;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++exp;
        if (exp == 0) return false;
    }
    return i == s.size();
}

double value(const std::string& option, std::string text) {
    for (char& c : text)
        if (c == ',') c = '.';
    if (!isNumber(text)) {
        say("brisko: the value '" + text + "' of " + option + " is no number");
        std::exit(2);
    }
    return std::strtod(text.c_str(), nullptr);
}

std::string numberText(double x) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.12g", x);
    return buf;
}

std::string resolved(const std::string& path, const char* folder) {
    if (!path.empty() && path[0] == '\\') return (fs::path(folder) / path.substr(1)).string();
    return path;
}

} // namespace

int main(int argc, char** argv) {
    std::map<std::string, std::string> options;
    std::string logName;
    for (int a = 1; a < argc; ++a) {
        const std::string word = argv[a];
        if (a + 1 >= argc) {
            say("brisko: " + word + " has no value");
            return 2;
        }
        const std::string next = argv[++a];
        if (word == ">") logName = next;
        else if (word.rfind("--", 0) == 0) options[word] = next;
        else {
            say("brisko: unknown argument " + word);
            return 2;
        }
    }
    if (!logName.empty()) logFile.open(logName, std::ios::binary);
    for (const char* need : {"--inputfile", "--outputfile", "--patm", "--pventb", "--tatm", "--rhatm", "--t", "--rh"})
        if (options.find(need) == options.end()) {
            say(std::string("brisko: ") + need + " is missing");
            return 2;
        }
    for (const auto& [option, text] : options)
        if (option != "--inputfile" && option != "--outputfile") value(option, text);
    const double patm = value("--patm", options["--patm"]);
    const std::string input = resolved(options["--inputfile"], "input");
    const std::string output = resolved(options["--outputfile"], "output");
    const std::string inputName = fs::path(input).filename().string();

    if (!fs::exists(fs::path(input).parent_path() / "Hydraulics.txt"))
        say("brisko: warning: Hydraulics.txt is missing in the input folder");

    std::ifstream in(input, std::ios::binary);
    if (!in) refuse(inputName, 0, "the input file cannot be opened");
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();

    // Lines end in CR LF, the last one too.
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t lf = text.find('\n', at);
        if (lf == std::string::npos) refuse(inputName, lines.size() + 1, "the line does not end in CR LF");
        if (lf == at || text[lf - 1] != '\r') refuse(inputName, lines.size() + 1, "the line does not end in CR LF");
        lines.push_back(text.substr(at, lf - 1 - at));
        at = lf + 1;
    }
    if (lines.empty()) refuse(inputName, 1, "the heading line is missing");
    const std::vector<std::string> heads = split(lines[0]);
    if (heads.size() != kHeadings.size()) refuse(inputName, 1, "the heading line has " + std::to_string(heads.size()) + " cells, not 27");
    for (std::size_t c = 0; c < kHeadings.size(); ++c)
        if (heads[c] != kHeadings[c]) refuse(inputName, 1, "heading " + std::to_string(c + 1) + " is '" + heads[c] + "', not '" + kHeadings[c] + "'");

    std::vector<std::vector<std::string>> rows;
    int tripletAt = 0; // 0: outside a drop structure; 1, 2: the drop and return row expected
    for (std::size_t l = 1; l < lines.size(); ++l) {
        const std::size_t lineNo = l + 1;
        std::vector<std::string> cells = split(lines[l]);
        if (cells.size() != 27) refuse(inputName, lineNo, std::to_string(cells.size()) + " cells, not 27");
        for (std::size_t c = 6; c < 25; ++c)
            if (!isNumber(cells[c])) refuse(inputName, lineNo, "column " + std::to_string(c + 1) + " (" + kHeadings[c] + ") '" + cells[c] + "' is no number with '.'");
        if (!cells[25].empty()) refuse(inputName, lineNo, "column 26 (partition) is not empty");
        const std::string& drop = cells[26];
        std::size_t kind = kDropTexts.size();
        for (std::size_t k = 0; k < kDropTexts.size(); ++k)
            if (drop == kDropTexts[k]) kind = k;
        if (!drop.empty() && kind == kDropTexts.size()) refuse(inputName, lineNo, "column 27 (drop_structure) '" + drop + "' is unknown");
        const int expected = drop.empty() ? 0 : kind == 0 ? 0 : kind == 5 ? 2 : 1;
        if (expected != tripletAt || (drop.empty() && tripletAt != 0))
            refuse(inputName, lineNo, "the rows of a drop structure are not whole");
        tripletAt = drop.empty() ? 0 : kind == 0 ? 1 : kind == 5 ? 0 : 2;
        rows.push_back(std::move(cells));
    }
    if (tripletAt != 0) refuse(inputName, lines.size(), "the rows of a drop structure are not whole");

    const char* mode = std::getenv("BRISKO_STANDIN");
    const std::string behaviour = mode == nullptr ? "" : mode;
    if (behaviour == "none") return 0;
    if (behaviour.rfind("fail=", 0) == 0) return std::atoi(behaviour.c_str() + 5);
    if (behaviour.rfind("wait=", 0) == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<long>(1000 * std::atof(behaviour.c_str() + 5))));
    const std::string dropped = behaviour.rfind("drop=", 0) == 0 ? behaviour.substr(5) : "";

    const std::vector<std::string> outHeads = {"asset_id", "us_node_id", "ds_node_id", "q_pipe", "u",
                                               "q_vent",   "p_up",       "p_dn",       "u_err",  "standin_note"};
    std::string out;
    auto line = [&](const std::vector<std::string>& cells) {
        bool first = true;
        for (std::size_t c = 0; c < cells.size(); ++c) {
            if (outHeads[c] == dropped) continue;
            if (!first) out += '\t';
            out += cells[c];
            first = false;
        }
        out += '\n';
    };
    line(outHeads);
    for (std::size_t i = 1; i <= rows.size(); ++i) {
        const auto& r = rows[i - 1];
        const double d = static_cast<double>(i);
        line({r[0], r[1], r[2], r[14], r[19], r[22], numberText(patm - d), numberText(patm - d - 0.5),
              numberText(0.0001 * d), "stand-in"});
    }
    if (behaviour == "slow") {
        // Many short pauses rather than one long one: the file changes between
        // any two looks a second apart, wherever those fall, as long as this
        // process gets to run at all within a second.
        constexpr std::size_t kPieces = 12;
        std::ofstream o(output, std::ios::binary);
        for (std::size_t k = 0; k < kPieces; ++k) {
            if (k > 0) std::this_thread::sleep_for(std::chrono::milliseconds(250));
            o << out.substr(out.size() * k / kPieces, out.size() * (k + 1) / kPieces - out.size() * k / kPieces)
              << std::flush;
        }
    } else {
        const std::string tmp = output + ".standin-tmp";
        {
            std::ofstream o(tmp, std::ios::binary);
            o << out;
            if (!o) {
                say("brisko: the output file " + output + " cannot be written");
                return 4;
            }
        }
        std::error_code ec;
        fs::rename(tmp, output, ec);
        if (ec) {
            say("brisko: the output file " + output + " cannot be written");
            return 4;
        }
    }
    if (logFile.is_open()) logFile << "brisko: " << rows.size() << " rows of " << inputName << " written to " << output << '\n';
    return 0;
}
