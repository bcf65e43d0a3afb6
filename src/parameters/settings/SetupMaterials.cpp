/*
 * Builds and reads the two "name=value" lists of the pipe-materials tab from the global
 * PipeLayout, ProjectSetupRecord and ParSetRecord. showPipeMaterials fills a local corrodibility
 * list from the pipes, rebuilds the global WallLossToFailureList and turns the local list into
 * check rows. pipesWithCorrodibility does the reverse, from rows back to a copy of the pipes.
 * Readers reach the wall-loss list through wallLossToFailureOf and pipeWallLossToFailure, and
 * showSetupOnMaterials opens the dialog through the installed shower when the list is absent. Keys
 * and values stay in Windows-1252 and are converted to UTF-8 only for rows.
 */
#include "parameters/settings/SetupMaterials.h"

#include <algorithm>

#include "base/Cp1252.h"
#include "base/Numbers.h"
#include "model/Globals.h"
#include "model/ParSetRecord.h"
#include "model/ProjectSetupRecord.h"

namespace corvane::settings {

namespace {

// The multiplication sign in Windows-1252.
constexpr char kTimesSign = '\xD7';

// A function-local static, so the shower exists before anyone installs one; it stays empty until
// setSetupDialogShower is called.
std::function<void()>& setupDialogShower() {
    static std::function<void()> shower;
    return shower;
}

// The pipes of the network: the first nPipes records of PipeLayout.
std::size_t pipeCount() {
    // Bounded by both counts so a loop never indexes past PipeLayout: nPipes 12 with 10 records
    // gives 10.
    return std::min<std::size_t>(model::ProjectSetupRecord.nPipes, model::PipeLayout.size());
}

std::string entry(std::string_view name, std::string_view value) {
    std::string text(name);
    text += '=';
    text += value;
    return text;
}

// Splits at the first "=", so "a=b=c" has the name "a" and the value "b=c"; text without "=" is
// all name and has an empty value.
std::string_view nameOf(std::string_view text) {
    const std::size_t eq = text.find('=');
    return eq == std::string_view::npos ? text : text.substr(0, eq);
}

std::string_view valueTextOf(std::string_view text) {
    const std::size_t eq = text.find('=');
    return eq == std::string_view::npos ? std::string_view{} : text.substr(eq + 1);
}

} // namespace

// Scans in list order, so on a sorted list the first name match is the entry earliest in sorted
// order; the key is folded once, outside the loop.
std::optional<std::string> valueOf(const model::SortedNameList& list, std::string_view name) {
    const std::string key = model::SortedNameList::foldCase(name);
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string& text = list[i];
        if (text.find('=') == std::string::npos) continue;
        if (model::SortedNameList::foldCase(nameOf(text)) == key) return std::string(valueTextOf(text));
    }
    return std::nullopt;
}

// E.g. material "PVC", Width 0.6, Height 0.45 and separator '.' give "PVC_0.600×0.450 m", with the
// sign as the single byte 0xD7.
std::string wallLossKey(const model::PipeLayoutType& pipe) {
    const char sep = base::decimalSeparator();
    std::string key = pipe.PipeMaterial.str();
    key += '_';
    key += base::formatFixed(pipe.Width, 3, sep);
    key += kTimesSign;
    key += base::formatFixed(pipe.Height, 3, sep);
    key += " m";
    return key;
}

// E.g. width 0.6, height 0.4, ratio 0.025: 0.025 × 1000 × 1.0 / 2 = 12.5, below a maxLoss of 20,
// rounded half to even to 12.
double wallLossToFailure(double width, double height, double ratio, double maxLoss) {
    return base::roundHalfEven(std::min(ratio * 1000 * (width + height) / 2, maxLoss));
}

// A listed value wins even when ParSetRecord's ratio or maximum has changed since the list was
// built.
double pipeWallLossToFailure(const model::PipeLayoutType& pipe) {
    if (const std::optional<double> listed = wallLossToFailureOf(pipe)) return *listed;
    const auto& par = model::ParSetRecord;
    return wallLossToFailure(pipe.Width, pipe.Height, par.LossToFailRatio, par.LossToFailMax);
}

// Built in a local list and moved in at the end, so the global list is replaced whole; inert pipes
// are skipped and pipes that share material and size add one entry.
void buildWallLossToFailureList() {
    const auto& par = model::ParSetRecord;
    const char sep = base::decimalSeparator();
    model::SortedNameList list;
    for (std::size_t i = 0; i < pipeCount(); ++i) {
        const model::PipeLayoutType& p = model::PipeLayout[i];
        if (!p.Corrodible) continue;
        const double loss = wallLossToFailure(p.Width, p.Height, par.LossToFailRatio, par.LossToFailMax);
        list.add(entry(wallLossKey(p), base::formatFixed(loss, 0, sep)));
    }
    model::WallLossToFailureList = std::move(list);
}

// Entries are material-and-flag pairs, so a material with pipes of both kinds gives two rows, both
// ticked because valueOf returns the "Corrodible" entry.
std::vector<MaterialRow> showPipeMaterials() {
    model::SortedNameList MaterialCorrodibilityList;
    for (std::size_t i = 0; i < pipeCount(); ++i) {
        const model::PipeLayoutType& p = model::PipeLayout[i];
        MaterialCorrodibilityList.add(entry(p.PipeMaterial.view(), p.Corrodible ? kCorrodible : kInert));
    }
    buildWallLossToFailureList();

    std::vector<MaterialRow> rows;
    rows.reserve(MaterialCorrodibilityList.size());
    for (std::size_t i = 0; i < MaterialCorrodibilityList.size(); ++i) {
        const std::string_view name = nameOf(MaterialCorrodibilityList[i]);
        rows.push_back({base::cp1252ToUtf8(name), valueOf(MaterialCorrodibilityList, name) == kCorrodible});
    }
    return rows;
}

std::vector<WallLossRow> wallLossRows() {
    std::vector<WallLossRow> rows;
    if (!model::WallLossToFailureList) return rows;
    const model::SortedNameList& list = *model::WallLossToFailureList;
    rows.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i)
        rows.push_back({base::cp1252ToUtf8(nameOf(list[i])), base::cp1252ToUtf8(valueTextOf(list[i]))});
    return rows;
}

// Row texts go back to Windows-1252 so the lookup matches the pipes' stored material bytes.
std::vector<model::PipeLayoutType> pipesWithCorrodibility(const std::vector<MaterialRow>& rows) {
    model::SortedNameList MaterialCorrodibilityList;
    for (const MaterialRow& row : rows)
        MaterialCorrodibilityList.add(entry(base::utf8ToCp1252(row.text), row.checked ? kCorrodible : kInert));

    std::vector<model::PipeLayoutType> pipes = model::PipeLayout;
    const double defaultEqAlk = model::ParSetRecord.EqAlk;
    for (std::size_t i = 0; i < pipeCount(); ++i) {
        model::PipeLayoutType& p = pipes[i];
        p.Corrodible = valueOf(MaterialCorrodibilityList, p.PipeMaterial.view()) == kCorrodible;
        // An inert pipe keeps its EqAlk, and so does one whose alkalinity came from the input
        // file.
        if (p.Corrodible && !p.EqAlkLoaded) p.EqAlk = defaultEqAlk;
    }
    return pipes;
}

std::optional<double> wallLossToFailureOf(const model::PipeLayoutType& pipe) {
    if (!model::WallLossToFailureList) return std::nullopt;
    const std::optional<std::string> value = valueOf(*model::WallLossToFailureList, wallLossKey(pipe));
    double mm = 0;
    // Parsed with the same separator that buildWallLossToFailureList formats with; an unparsable
    // value counts as absent.
    if (!value || !base::parseNumber(*value, base::decimalSeparator(), mm)) return std::nullopt;
    return mm;
}

void setSetupDialogShower(std::function<void()> showModal) { setupDialogShower() = std::move(showModal); }

bool showSetupOnMaterials() {
    if (model::WallLossToFailureList) return true;
    // With no shower installed nothing is shown, and the result is false unless the list already
    // exists.
    if (const auto& show = setupDialogShower()) {
        // Cleared again however the dialog ends.
        struct FlagGuard {
            FlagGuard() { model::OpenSetupOnMaterials = true; }
            ~FlagGuard() { model::OpenSetupOnMaterials = false; }
        } guard;
        show();
    }
    return model::WallLossToFailureList.has_value();
}

} // namespace corvane::settings
