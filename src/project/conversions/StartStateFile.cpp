#include "project/conversions/StartStateFile.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "model/Globals.h"
#include "project/ConversionTransaction.h"

namespace corvane::project {

namespace {

// The pipes and slots the file covers: the project's counts, within the
// arrays as they are sized.
std::size_t pipeCount() {
    return std::min<std::size_t>(model::ProjectSetupRecord.nPipes, model::VarParCstart.size());
}
std::size_t slotCount() {
    return std::min<std::size_t>(static_cast<std::size_t>(model::ProjectSetupRecord.nSteps) + 1,
                                 model::VarParCstart.columns());
}

} // namespace

bool startStateEntryWritten(std::size_t pipe, std::size_t slot) {
    const model::VarParCstartType& e = model::VarParCstart[pipe][slot];
    if (e.Qw > 0 || e.RestrictionLoaded || e.HweirLoaded || e.FlowDividerLoaded) return true;
    if (pipe < model::PipeLoadedPar.size() && slot < model::PipeLoadedPar.columns()) {
        const model::PipeLoadedParType& air = model::PipeLoadedPar[pipe][slot];
        if (air.BKVgLoaded || air.BKQgLoaded) return true;
    }
    return pipe < model::PipeVar.size() && model::PipeVar[pipe].SomeMatterLoaded;
}

std::size_t startStateEntryCount() {
    std::size_t n = 0;
    for (std::size_t p = 0; p < pipeCount(); ++p)
        for (std::size_t j = 0; j < slotCount(); ++j)
            if (startStateEntryWritten(p, j)) ++n;
    return n;
}

namespace {

// The share of the flow at a division is the file's to carry only where it was
// given: an entry without a given division is written with share 0, as an
// entry the file does not hold is loaded. (The runs take the pipe's own share
// for such an entry, so its value in memory is of no consequence; written as
// it stands it would depend on whether the flow was converted in this session
// or loaded from an earlier one.)
bool writtenAsItStands(const model::VarParCstartType& e) { return e.FlowDividerLoaded || e.FlowDivider == 0; }

} // namespace

void withStartStateBytes(const std::function<void(std::string_view)>& use) {
    const std::size_t pipes = pipeCount();
    const std::size_t slots = slotCount();
    // One pass over the entries: those that belong in the file, by their place in the array.
    std::vector<model::VarParCstartType*> written;
    bool asTheyStand = true;
    for (std::size_t p = 0; p < pipes; ++p) {
        auto row = model::VarParCstart[p];
        const bool matter = p < model::PipeVar.size() && model::PipeVar[p].SomeMatterLoaded;
        for (std::size_t j = 0; j < slots; ++j)
            if (matter || startStateEntryWritten(p, j)) {
                model::VarParCstartType& e = row[j];
                e.i = static_cast<std::uint32_t>(p);
                e.j = static_cast<std::uint32_t>(j);
                written.push_back(&e);
                asTheyStand = asTheyStand && writtenAsItStands(e);
            }
    }
    constexpr std::size_t size = sizeof(model::VarParCstartType);
    // When every entry of the array is written as it stands, the file is the array itself.
    const auto all = model::VarParCstart.all();
    if (asTheyStand && written.size() == all.size() && pipes == model::VarParCstart.size() &&
        slots == model::VarParCstart.columns()) {
        use(std::string_view(reinterpret_cast<const char*>(all.data()), all.size() * size));
        return;
    }
    std::string bytes;
    bytes.reserve(written.size() * size);
    for (const model::VarParCstartType* e : written) {
        if (writtenAsItStands(*e)) {
            bytes.append(reinterpret_cast<const char*>(e), size);
            continue;
        }
        model::VarParCstartType copy = *e;
        copy.FlowDivider = 0;
        bytes.append(reinterpret_cast<const char*>(&copy), size);
    }
    use(bytes);
}

void stageStartStateFile(ConversionTransaction& tx, const std::string& path) {
    withStartStateBytes([&](std::string_view bytes) { tx.stage(path, bytes); });
}

} // namespace corvane::project
