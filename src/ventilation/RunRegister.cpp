#include "ventilation/RunRegister.h"

#include <filesystem>
#include <unordered_map>

#include "base/FileIO.h"
#include "base/RecordFile.h"
#include "model/SortedNameList.h"

namespace corvane::ventilation {

std::string runRegisterPath(const std::string& rootDir) {
    return (std::filesystem::path(rootDir) / kRunRegisterFileName).string();
}

RunRegister readRunRegister(const std::string& path) { return base::readRecordFile<BriskoSentToCloudRecord>(path); }

void writeRunRegister(const std::string& path, const RunRegister& records) {
    base::writeRecordFile<BriskoSentToCloudRecord>(path, records);
}

namespace {
bool named(const base::ShortStr<255>& name, const FileExists& exists) {
    return !name.empty() && exists(name.utf8());
}
} // namespace

RunRegister compactedRunRegister(const RunRegister& records, const FileExists& exists) {
    // The last record of every received file, by folded name.
    std::unordered_map<std::string, std::size_t> lastOf;
    lastOf.reserve(records.size());
    for (std::size_t k = 0; k < records.size(); ++k)
        if (!records[k].ReceivedName.empty())
            lastOf[model::SortedNameList::foldCase(records[k].ReceivedName.view())] = k;
    RunRegister out;
    for (std::size_t k = 0; k < records.size(); ++k) {
        const auto& r = records[k];
        bool keep = false;
        if (r.ReceivedName.empty()) keep = named(r.SentName, exists);
        else keep = lastOf[model::SortedNameList::foldCase(r.ReceivedName.view())] == k && named(r.ReceivedName, exists);
        if (keep) out.push_back(r);
    }
    return out;
}

RunRegister prunedRunRegister(const RunRegister& records, const FileExists& exists) {
    RunRegister out;
    for (const auto& r : records)
        if (named(r.SentName, exists) || named(r.ReceivedName, exists)) out.push_back(r);
    return out;
}

namespace {
std::size_t rewrite(const std::string& rootDir, RunRegister (*keep)(const RunRegister&, const FileExists&)) {
    const std::string path = runRegisterPath(rootDir);
    if (!base::fileExists(path)) return 0;
    const RunRegister records = readRunRegister(path);
    const RunRegister kept = keep(records, [](const std::string& p) { return base::fileExists(p); });
    if (kept.size() != records.size()) writeRunRegister(path, kept);
    return records.size() - kept.size();
}
} // namespace

std::size_t CompactSentRegister(const std::string& rootDir) { return rewrite(rootDir, &compactedRunRegister); }
std::size_t pruneSentRegister(const std::string& rootDir) { return rewrite(rootDir, &prunedRunRegister); }

} // namespace corvane::ventilation
