// The upstream tools' operations of cvtool edit: "extract PIPE DIR" writes the
// upstream and outside files of the extraction into DIR under their default
// names; "modify-flow PIPE FACTOR FILE" the modified flow file;
// "modify-quality PIPE FILE [ROW=VALUE...]" the modified matter file with the
// given rows (numbered 0 to 21) ticked. The marking's question is answered OK
// and an existing file is overwritten.
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/Errors.h"
#include "base/Numbers.h"
#include "base/Paths.h"
#include "base/RecordingMessageSink.h"
#include "editing/Extraction.h"
#include "editing/UpstreamAndPath.h"
#include "project/BuilderUi.h"

namespace cvtool {

using namespace corvane;

namespace {

// Marking needs a display; this one ignores the marked pipes, their colours and the chart titles,
// so the upstream search runs with no window.
struct NoDisplay : editing::SearchDisplay {
    void clearMarkedPipes() override {}
    void addMarkedPipe(std::int32_t, map::Rgb) override {}
    void setChartTitles(const std::string&) override {}
};

// Only '.' is taken as the decimal separator, and text that parseNumber rejects is reported with
// the text quoted.
double numberOf(const std::string& text) {
    double v = 0;
    if (!base::parseNumber(text, '.', v)) throw std::runtime_error("\"" + text + "\" is not a number");
    return v;
}

// Marks PIPE and its upstream network, answering the count's question.
void mark(const std::string& pipe, base::RecordingMessageSink& sink) {
    NoDisplay display;
    // This is a global, so it is still true for any later operation run in the same process.
    editing::ConfirmMarking = true;
    // The name is lower-cased before the search, so "P7" and "p7" find the same pipe, and a false
    // return is reported as an unknown name.
    if (!editing::MarkUpstreamPipes(base::asciiLower(pipe), display, sink))
        throw std::runtime_error("no pipe named \"" + pipe + "\"");
}

std::string extract(const std::vector<std::string>& words, base::RecordingMessageSink& sink) {
    if (words.size() != 3) throw std::runtime_error("\"extract\" needs PIPE DIR");
    // A network that has been edited is refused before anything is marked, with the editing
    // module's own message.
    if (model::EditState != model::NetworkEditState::None) throw std::runtime_error(editing::kEditedExtractMessage);
    mark(words[1], sink);
    editing::ExtractionInput in;
    try {
        in = editing::readExtractionInput();
    } catch (const base::FileError& e) {
        // The file error is turned into a plain runtime_error, so the caller reports it like every
        // other failure.
        throw std::runtime_error(e.what());
    }
    std::array<bool, editing::kExtractFileCount> wanted{};
    // Each of the kExtractFileCount files is asked for only when extractFileApplies says it
    // applies to this input.
    for (std::size_t k = 0; k < wanted.size(); ++k) wanted[k] = editing::extractFileApplies(k, in);
    const auto texts = editing::ExtractThem(model::liveModel(), model::ProjectSetupRecord.nPipes, in, wanted);
    // A refusal ends the operation before any file is written.
    if (texts.refusal) throw std::runtime_error(*texts.refusal);
    std::vector<editing::ExportFile> files;
    for (std::size_t k = 0; k < wanted.size(); ++k)
        if (texts.texts[k]) files.push_back({base::joinPath(words[2], editing::kExtractDialogs[k].defaultName), *texts.texts[k]});
    // The count is taken here because the files are moved into writeChosenFiles on the next line.
    const std::size_t count = files.size();
    if (!editing::writeChosenFiles(std::move(files), sink)) throw std::runtime_error("nothing was written");
    return "extracted " + std::to_string(count) + " files";
}

void reportSkipped(const std::vector<std::string>& skipped, base::MessageSink& sink) {
    // A warning is added only when at least one pipe was skipped.
    if (!skipped.empty()) sink.warn(editing::skippedPipesMessage(skipped));
}

std::string modifyFlow(const std::vector<std::string>& words, base::RecordingMessageSink& sink) {
    if (words.size() != 4) throw std::runtime_error("\"modify-flow\" needs PIPE FACTOR FILE");
    // The pipe is marked before the factor is parsed, so an unknown pipe is reported even when
    // FACTOR is also bad.
    mark(words[1], sink);
    const double factor = numberOf(words[2]);
    project::HeadlessLoaderUi ui;
    if (!editing::loadForModification(sink, ui)) throw std::runtime_error("the flows could not be loaded");
    std::vector<std::string> skipped;
    std::string text = editing::modifiedFlowText(editing::liveExportSource(), factor, &skipped);
    reportSkipped(skipped, sink);
    if (!editing::writeChosenFiles({{words[3], std::move(text)}}, sink)) throw std::runtime_error("nothing was written");
    return "wrote " + words[3];
}

std::string modifyQuality(const std::vector<std::string>& words, base::RecordingMessageSink& sink) {
    if (words.size() < 3) throw std::runtime_error("\"modify-quality\" needs PIPE FILE [ROW=VALUE...]");
    // Zero-initialised: a row that is not named stays unticked with the value 0.
    std::array<bool, editing::kQualityRows> ticks{};
    std::array<double, editing::kQualityRows> values{};
    // For "5=2.5", eq is 1, row 5 is ticked and gets 2.5. A row named twice keeps its last value.
    // "22=1" and "x=1" throw.
    for (std::size_t i = 3; i < words.size(); ++i) {
        const std::size_t eq = words[i].find('=');
        long long row = -1;
        if (eq == std::string::npos || !base::parseInteger(words[i].substr(0, eq), row) || row < 0 ||
            row >= static_cast<long long>(editing::kQualityRows))
            throw std::runtime_error("\"" + words[i] + "\" is not ROW=VALUE with a row from 0 to 21");
        ticks[static_cast<std::size_t>(row)] = true;
        values[static_cast<std::size_t>(row)] = numberOf(words[i].substr(eq + 1));
    }
    // Every ROW=VALUE word is checked before anything is marked or loaded.
    mark(words[1], sink);
    project::HeadlessLoaderUi ui;
    if (!editing::loadForModification(sink, ui)) throw std::runtime_error("the flows could not be loaded");
    std::vector<std::string> skipped;
    std::string text = editing::ModifyMatter(editing::liveExportSource(), ticks, values, &skipped);
    reportSkipped(skipped, sink);
    if (!editing::writeChosenFiles({{words[2], std::move(text)}}, sink)) throw std::runtime_error("nothing was written");
    return "wrote " + words[2];
}

} // namespace

// Any word other than "extract" or "modify-flow" is handled as "modify-quality".
std::string editExtractOperation(const std::vector<std::string>& words) {
    base::RecordingMessageSink sink;
    // What the tool said, also when the operation fails: a refusal says why
    // nothing was written.
    const auto echo = [&sink] {
        for (const auto& e : sink.entries())
            if (e.kind != base::MsgKind::Confirmation) std::cerr << "message: " << e.text << '\n';
    };
    std::string line;
    try {
        if (words[0] == "extract")
            line = extract(words, sink);
        else if (words[0] == "modify-flow")
            line = modifyFlow(words, sink);
        else
            line = modifyQuality(words, sink);
    } catch (...) {
        echo();
        // The messages are echoed first, then the same exception goes on to the caller.
        throw;
    }
    echo();
    return line;
}

} // namespace cvtool
