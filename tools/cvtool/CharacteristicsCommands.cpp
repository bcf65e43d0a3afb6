// "report pipes" and "report checks": run a project as "run" does, then find
// pipes by the criteria of the characteristics window (writing its saved
// table) or run one of its network checks, and print the marks.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "base/DateTime.h"
#include "base/Errors.h"
#include "base/Numbers.h"
#include "cvtool/Command.h"
#include "cvtool/RunCommand.h"
#include "map/MapState.h"
#include "model/Globals.h"
#include "reports/PipeCharacteristics.h"

namespace cvtool {

using namespace corvane;

namespace {

constexpr const char* kPipesUsage =
    "report pipes PROJECT.cvp OUT [--kinds GPCT] [--row N=FROM:TO]... [--both] [--now YYYY-MM-DD]";
constexpr const char* kChecksUsage =
    "report checks PROJECT.cvp losses|slow|step-up|step-dw|decrease|bad|circular [--limits L] [--force-mains]";

// Keeps only the low 24 bits and prints them as six upper-case hex digits after '#'; for example
// 0x12345678 gives "#345678".
std::string colourText(reports::Rgb c) {
    char text[8];
    std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(c & 0xFFFFFFu));
    return text;
}

// One tab-separated line per mark, in this order: "point" or "arrow", the two end points x0 y0 x1
// y1 in shortest form, the label and the colour.
void printMarks(const std::vector<reports::Mark>& marks) {
    for (const reports::Mark& m : marks) {
        std::cout << (m.point ? "point" : "arrow") << '\t' << base::formatShortest(m.x0) << '\t'
                  << base::formatShortest(m.y0) << '\t' << base::formatShortest(m.x1) << '\t'
                  << base::formatShortest(m.y1) << '\t' << m.label << '\t' << colourText(m.colour) << '\n';
    }
}

// The trailing %c picks up any text after the day, which makes sscanf return 4. So only a bare
// YYYY-MM-DD, with each part in range, is accepted.
base::DateTime parseDate(const std::string& text) {
    int y = 0, mo = 0, d = 0;
    char tail = 0;
    if (std::sscanf(text.c_str(), "%d-%d-%d%c", &y, &mo, &d, &tail) != 3 || y < 1 || y > 9999 || mo < 1 || mo > 12 ||
        d < 1 || d > 31)
        throw UsageError("--now takes a date YYYY-MM-DD");
    return base::encodeDate(y, mo, d);
}

// Splits on commas and parses each piece with '.' only; for example "0.2,3" gives {0.2, 3}.
// Because the loop runs while start <= size, a trailing comma yields a final empty piece, which
// must also parse.
std::vector<double> parseLimits(const std::string& text) {
    std::vector<double> values;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        double v = 0;
        if (!base::parseNumber(text.substr(start, end - start), '.', v))
            throw UsageError("--limits takes numbers with '.' separated by commas");
        values.push_back(v);
        start = end + 1;
    }
    return values;
}

int runPipes(Args args) {
    std::string kinds = "GPCT", nowText, row;
    takeOption(args, "--kinds", kinds);
    const bool both = takeFlag(args, "--both");
    const bool nowGiven = takeOption(args, "--now", nowText);
    reports::CriteriaCells cells;
    while (takeOption(args, "--row", row)) {
        // The colon is searched for only after '=', so in "3=10:20" cells[3] becomes {"10", "20"}.
        // Text after the colon may hold further colons.
        const std::size_t eq = row.find('='), colon = row.find(':', eq == std::string::npos ? 0 : eq);
        long long n = 0;
        if (eq == std::string::npos || colon == std::string::npos || !base::parseInteger(row.substr(0, eq), n) ||
            n < 1 || n >= static_cast<long long>(reports::kCriteriaRows))
            throw UsageError("--row takes N=FROM:TO with N in 1..13");
        cells[static_cast<std::size_t>(n)] = {row.substr(eq + 1, colon - eq - 1), row.substr(colon + 1)};
    }
    if (args.size() < 2) throw UsageError(std::string("usage: cvtool ") + kPipesUsage);
    const std::string out = args[1];
    args.erase(args.begin() + 1);
    std::array<bool, 4> ticked{};
    // Each letter must be one of kPipeKinds and ticks that kind's index. A repeated letter just
    // ticks it again, and an empty --kinds ticks none.
    for (const char c : kinds) {
        bool known = false;
        for (std::size_t k = 0; k < reports::kPipeKinds.size(); ++k)
            if (reports::kPipeKinds[k] == c) ticked[k] = known = true;
        if (!known) throw UsageError("--kinds takes letters of GPCT");
    }
    // Without --now the current time is used. The same value goes to the search and to the saved
    // table.
    const base::DateTime now = nowGiven ? parseDate(nowText) : base::now();

    // The name is checked before the run: a refusal costs no run.
    const int code = runAndDump(args, {out});
    const bool ageFlag = model::ProjectSetupRecord.PipeAgeGiven;
    const char sep = base::decimalSeparator();
    try {
        reports::SearchOptions options;
        options.criteria = reports::readCriteria(cells, reports::CriteriaUse::Search, ageFlag, sep);
        options.kinds = ticked;
        options.bothMode = both;
        options.pipeAgeFlag = ageFlag;
        options.now = now;
        const reports::PipeSelection found = reports::findPipes(options);
        for (const std::size_t i : found.pipes)
            std::cout << i << '\t' << model::PipeLayout[i].PipeName.str() << '\n';
        std::cerr << reports::selectedCountText(found.pipes.size()) << '\n'
                  << reports::selectedLengthText(found.length) << '\n';
        // Asked again right before the table is written, after the found pipes and totals have
        // been printed.
        if (refusedOwnOutput(out)) return 1;
        const std::size_t saved = reports::savePipeTable(out, cells, ticked, ageFlag, now, sep);
        std::cerr << "saved pipes: " << saved << '\n';
    } catch (const reports::CriteriaError& e) {
        std::cerr << "error: " << e.what() << '\n';
        return 1;
    } catch (const reports::NoRunResultsError& e) {
        std::cerr << "message: " << e.what() << '\n';
        return 1;
    }
    return code;
}

int runChecks(Args args) {
    std::string limitsText;
    const bool limitsGiven = takeOption(args, "--limits", limitsText);
    const bool forceMains = takeFlag(args, "--force-mains");
    if (args.size() < 2) throw UsageError(std::string("usage: cvtool ") + kChecksUsage);
    const std::string check = args[1];
    args.erase(args.begin() + 1);
    const std::vector<double> limits = limitsGiven ? parseLimits(limitsText) : std::vector<double>{};
    // Returns the k-th --limits value, or `fallback` when fewer were given. For example, "slow"
    // with no --limits uses 0.1, while --limits 0.3 uses 0.3.
    auto limit = [&](std::size_t k, double fallback) { return k < limits.size() ? limits[k] : fallback; };
    const char sep = base::decimalSeparator();

    // The check name is compared only after the run, so an unknown name throws its UsageError
    // after the project has run.
    const int code = runAndDump(args);
    try {
        if (check == "losses") {
            printMarks(reports::flowLossMarks(sep));
        } else if (check == "slow") {
            const reports::SlowPipes slow = reports::slowPipes(limit(0, 0.1), forceMains, map::MarkPipesColour, sep);
            printMarks(slow.marks);
            for (const std::string& line : slow.lines) std::cout << "line\t" << line << '\n';
        } else if (check == "step-up" || check == "step-dw") {
            const reports::CheckMarks steps = reports::invertSteps(check == "step-up", limit(0, 1));
            printMarks(steps.marks);
            std::cout << "count\t" << steps.count << '\n';
        } else if (check == "decrease") {
            const reports::CheckMarks chokes = reports::heightDecreases();
            printMarks(chokes.marks);
            std::cout << "count\t" << chokes.count << '\n';
        } else if (check == "bad") {
            reports::BadPipeLimits l;
            // `l` is default-constructed first so that each fallback reads its own default.
            // --limits fills slope, velocity, corrosion, sulfide and gasPpm in that order.
            l = {limit(0, l.slope), limit(1, l.velocity), limit(2, l.corrosion), limit(3, l.sulfide), limit(4, l.gasPpm)};
            const reports::CheckMarks bad = reports::badPipes(l, map::rgb(255, 0, 255));
            printMarks(bad.marks);
            std::cout << "count\t" << bad.count << '\n';
        } else if (check == "circular") {
            const reports::CircularFlow circular = reports::circularFlowCheck();
            printMarks(circular.marks);
            for (const std::string& m : circular.messages) std::cout << "message\t" << m << '\n';
        } else {
            throw UsageError(std::string("usage: cvtool ") + kChecksUsage);
        }
    } catch (const reports::NoRunResultsError& e) {
        std::cerr << "message: " << e.what() << '\n';
        return 1;
    }
    return code;
}

} // namespace

// The first word picks the report: "pipes" goes to runPipes and every other word goes to
// runChecks. at(0) throws std::out_of_range when no word was given.
int runCharacteristicsReport(const Args& argsIn) {
    Args args = argsIn;
    const std::string what = args.at(0);
    args.erase(args.begin());
    return what == "pipes" ? runPipes(args) : runChecks(args);
}

} // namespace cvtool
