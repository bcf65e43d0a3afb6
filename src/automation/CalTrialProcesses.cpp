/*
 * Runs each calibration trial as a separate process of this program and exchanges trial results as
 * small text files whose numbers are the 16 hexadecimal digits of their bits, so they come back
 * unchanged. start makes one private temporary folder the first time, names one result file per
 * request in each batch, builds each worker's arguments through the Args callback and launches
 * them as a WorkerGroup. finish keeps the window's events moving while the workers run, passes
 * Interrupt or Abort on to them, then parses the file of each worker that exited with code 0
 * against its own request. The destructor ends any running workers and removes the folder.
 */
#include "automation/CalTrialProcesses.h"

#include <unistd.h>

#include <bit>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

#include "automation/SeriesStop.h"
#include "base/Errors.h"
#include "base/FileIO.h"
#include "model/Globals.h"

namespace corvane::automation {

namespace {

constexpr const char* kResultHeader = "corvane calibration trial 1";

// A text block: its length on one line, then its bytes and a line end.
void putBlock(std::string& out, const char* name, const std::string& text) {
    out += name;
    out += ' ';
    out += std::to_string(text.size());
    out += '\n';
    out += text;
    out += '\n';
}

class Reader {
public:
    explicit Reader(const std::string& text) : m_text(text) {}

    bool line(std::string& out) {
        const std::size_t end = m_text.find('\n', m_pos);
        if (end == std::string::npos) return false;
        out = m_text.substr(m_pos, end - m_pos);
        m_pos = end + 1;
        return true;
    }
    bool word(std::istringstream& in, const std::string& expected) {
        std::string w;
        return static_cast<bool>(in >> w) && w == expected;
    }
    bool number(std::istringstream& in, double& value) {
        std::string w;
        return static_cast<bool>(in >> w) && parseDoubleBits(w, value);
    }
    bool block(const std::string& name, std::string& out) {
        std::string head;
        if (!line(head)) return false;
        std::istringstream in(head);
        std::size_t size = 0;
        // The size is compared with the bytes left before any addition, so a huge declared size
        // cannot overflow m_pos + size.
        if (!word(in, name) || !(in >> size) || size > m_text.size() - m_pos) return false;
        // The byte just past the block must be its closing line end; a cut or padded block is
        // refused.
        if (m_pos + size >= m_text.size() || m_text[m_pos + size] != '\n') return false;
        out = m_text.substr(m_pos, size);
        m_pos += size + 1;
        return true;
    }
    bool atEnd() const { return m_pos == m_text.size(); }

private:
    const std::string& m_text;
    std::size_t m_pos = 0;
};

} // namespace

std::string doubleBitsText(double value) {
    // The most significant nibble goes first: 1.0, whose bits are 0x3ff0000000000000, becomes
    // "3ff0000000000000".
    static constexpr char kDigits[] = "0123456789abcdef";
    auto bits = std::bit_cast<std::uint64_t>(value);
    std::string text(16, '0');
    for (int i = 15; i >= 0; --i, bits >>= 4) text[static_cast<std::size_t>(i)] = kDigits[bits & 0xF];
    return text;
}

bool parseDoubleBits(const std::string& text, double& value) {
    // Only exactly 16 lowercase hex digits are accepted, which is the form doubleBitsText writes;
    // uppercase, signs or spaces fail.
    if (text.size() != 16) return false;
    std::uint64_t bits = 0;
    for (const char c : text) {
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        if (digit < 0) return false;
        bits = bits << 4 | static_cast<std::uint64_t>(digit);
    }
    value = std::bit_cast<double>(bits);
    return true;
}

std::string calTrialResultText(const engine::CalTrialRequest& request, const engine::CalTrialResult& result) {
    std::string out = std::string(kResultHeader) + '\n';
    out += "trial " + doubleBitsText(request.value) + ' ' + doubleBitsText(request.previousValue) + ' ' +
           std::to_string(request.runNumber) + ' ' + std::to_string(request.tryNo) + '\n';
    out += "rows " + std::to_string(result.quantities.size()) + '\n';
    for (const auto& q : result.quantities) {
        for (std::size_t i = 0; i < q.size(); ++i) {
            if (i > 0) out += ' ';
            out += doubleBitsText(q[i]);
        }
        out += '\n';
    }
    putBlock(out, "flow-variation", result.flowVariationLine);
    putBlock(out, "iteration", result.iterationRows);
    out += "end\n";
    return out;
}

std::optional<engine::CalTrialResult> parseCalTrialResult(const std::string& text,
                                                          const engine::CalTrialRequest& request) {
    Reader reader(text);
    std::string line;
    if (!reader.line(line) || line != kResultHeader) return std::nullopt;
    if (!reader.line(line)) return std::nullopt;
    {
        std::istringstream in(line);
        double value = 0, previous = 0;
        std::uint32_t runNumber = 0;
        int tryNo = 0;
        if (!reader.word(in, "trial") || !reader.number(in, value) || !reader.number(in, previous) ||
            !(in >> runNumber >> tryNo))
            return std::nullopt;
        // The file must be the one of this very trial.
        if (std::bit_cast<std::uint64_t>(value) != std::bit_cast<std::uint64_t>(request.value) ||
            std::bit_cast<std::uint64_t>(previous) != std::bit_cast<std::uint64_t>(request.previousValue) ||
            runNumber != request.runNumber || tryNo != request.tryNo)
            return std::nullopt;
    }
    if (!reader.line(line)) return std::nullopt;
    std::istringstream rowsLine(line);
    std::size_t rows = 0;
    // Each row needs at least one line end, so a count above the text's size cannot be genuine and
    // is refused before it can drive a large resize.
    if (!reader.word(rowsLine, "rows") || !(rowsLine >> rows) || rows > text.size()) return std::nullopt;
    engine::CalTrialResult result;
    result.quantities.resize(rows);
    for (auto& q : result.quantities) {
        if (!reader.line(line)) return std::nullopt;
        std::istringstream in(line);
        for (double& v : q)
            if (!reader.number(in, v)) return std::nullopt;
    }
    if (!reader.block("flow-variation", result.flowVariationLine) || !reader.block("iteration", result.iterationRows))
        return std::nullopt;
    // A file cut before "end", or one with anything after it, is refused.
    if (!reader.line(line) || line != "end" || !reader.atEnd()) return std::nullopt;
    return result;
}

// A worker count below 1 becomes 1.
CalTrialProcesses::CalTrialProcesses(int workers, Args args) : m_workers(std::max(1, workers)), m_args(std::move(args)) {}

CalTrialProcesses::~CalTrialProcesses() {
    m_group.reset(); // kills and reaps a worker still running
    if (!m_folder.empty()) {
        std::error_code ec;
        // The error_code form keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(m_folder, ec);
    }
}

void CalTrialProcesses::start(const std::vector<engine::CalTrialRequest>& requests) {
    // Any workers left from the previous batch are ended before a new batch replaces them.
    m_group.reset();
    m_requests = requests;
    m_files.clear();
    if (m_folder.empty()) {
        // mkdtemp fills in the XXXXXX in place; when it fails m_folder stays empty and the next
        // start tries again.
        std::string pattern = (std::filesystem::temp_directory_path() / "corvane-calibration-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) m_folder = pattern;
    }
    if (m_folder.empty() || requests.empty()) return; // finish() gives no results; the trials are made here
    // The batch number keeps file names distinct between batches: the third request of batch 2
    // writes "trial-2-3.txt".
    ++m_batches;
    std::vector<std::vector<std::string>> argLists;
    for (std::size_t i = 0; i < requests.size(); ++i) {
        m_files.push_back((std::filesystem::path(m_folder) /
                           ("trial-" + std::to_string(m_batches) + "-" + std::to_string(i + 1) + ".txt"))
                              .string());
        argLists.push_back(m_args(requests[i], m_files.back()));
    }
    m_group = std::make_unique<WorkerGroup>(ownExecutable(), std::move(argLists), m_workers);
    m_group->poll();
}

std::vector<std::optional<engine::CalTrialResult>> CalTrialProcesses::finish(engine::EngineHost& host) {
    std::vector<std::optional<engine::CalTrialResult>> results(m_requests.size());
    // Without a group (no folder, or no requests) every result is empty, one per request of the
    // last start.
    if (!m_group) return results;
    WorkerStop asked = WorkerStop::None;
    // The window stays live meanwhile: Interrupt lets the workers finish the
    // run under way, Abort cuts it short.
    while (m_group->poll()) {
        host.processPendingEvents();
        applyWorkerStop();
        const WorkerStop now = model::RunAborted ? WorkerStop::Abort
                               : model::StopRun  ? WorkerStop::Interrupt
                                                 : WorkerStop::None;
        // A signal is sent only when the request rises, by WorkerStop's order, so Interrupt is
        // sent once and can still be followed by Abort.
        if (now > asked) {
            asked = now;
            m_group->stop(workerStopSignal(asked));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The exit codes are taken before the group is released, one per request in request order.
    const std::vector<int> codes = m_group->codes();
    m_group.reset();
    for (std::size_t i = 0; i < m_requests.size(); ++i) {
        // After an Abort no file is read, even from a worker that exited with 0.
        if (codes[i] == 0 && asked != WorkerStop::Abort) {
            try {
                // A missing or unreadable file throws FileError, which is caught below, so that
                // trial simply has no result.
                results[i] = parseCalTrialResult(base::readWholeFile(m_files[i]), m_requests[i]);
                if (results[i]) ++m_resultsMade;
            } catch (const base::FileError&) {
            }
        }
        std::error_code ec;
        // The file is removed whether or not it was used, so the folder does not fill up over the
        // batches.
        std::filesystem::remove(m_files[i], ec);
    }
    return results;
}

} // namespace corvane::automation
