#pragma once
// The calibration's trials in worker processes: each trial a process of this
// program in its windowless worker mode, which makes the one trial and hands
// its result back in a small file; the calibration takes the results in the
// order of the serial search (AutoCal).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "automation/AutoCal.h"
#include "automation/SeriesWorkers.h"

namespace corvane::automation {

// The result file of a trial: its request and the result, every number as
// the 16 hexadecimal digits of its bits, so that it comes back unchanged.
std::string calTrialResultText(const engine::CalTrialRequest& request, const engine::CalTrialResult& result);
// The result in `text` when it is a complete result file of `request`;
// none otherwise (another trial's file, a cut file).
std::optional<engine::CalTrialResult> parseCalTrialResult(const std::string& text,
                                                          const engine::CalTrialRequest& request);

// A trial value on a command line: the 16 hexadecimal digits of its bits.
std::string doubleBitsText(double value);
bool parseDoubleBits(const std::string& text, double& value);

// The worker processes of one calibration, at most `workers` at a time; the
// result files lie in a folder of their own, removed with the object.
class CalTrialProcesses : public engine::CalTrialWorkers {
public:
    // The arguments of the worker process (argv[0] excluded) that makes
    // `request` and writes its result file `resultFile`.
    using Args = std::function<std::vector<std::string>(const engine::CalTrialRequest& request,
                                                        const std::string& resultFile)>;
    CalTrialProcesses(int workers, Args args);
    ~CalTrialProcesses() override;
    CalTrialProcesses(const CalTrialProcesses&) = delete;
    CalTrialProcesses& operator=(const CalTrialProcesses&) = delete;

    void start(const std::vector<engine::CalTrialRequest>& requests) override;
    std::vector<std::optional<engine::CalTrialResult>> finish(engine::EngineHost& host) override;

    // The trials whose workers handed back a result so far.
    int resultsMade() const { return m_resultsMade; }

private:
    int m_resultsMade = 0;
    int m_workers;
    Args m_args;
    std::string m_folder; // made on the first start
    std::uint64_t m_batches = 0;
    std::vector<engine::CalTrialRequest> m_requests;
    std::vector<std::string> m_files;
    std::unique_ptr<WorkerGroup> m_group;
};

} // namespace corvane::automation
