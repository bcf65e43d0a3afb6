// Export and import through the project's files.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "base/Errors.h"
#include "base/FileIO.h"
#include "base/Numbers.h"
#include "base/RecordFile.h"
#include "model/ProjectSetupRecord.h"
#include "model/ValueRanges.h"
#include "parameters/exchange/ExchangeTestSupport.h"
#include "parameters/exchange/ParameterExchange.h"
#include "parameters/exchange/ParameterKeys.h"
#include "parameters/exchange/ParameterTextFormat.h"
#include "support/TempDir.h"

using namespace corvane;
using namespace corvane::exchange;
using namespace corvane::exchange::testing;
using model::ParSetRecordT;
using model::ProjectSetupRecordT;

namespace {

constexpr std::size_t kIniNameOffset = 3328;
const std::string kProjectTail = "bytes behind the record";

class ExchangeFiles : public SeparatorGuard {
protected:
    void SetUp() override {
        SeparatorGuard::SetUp();
        m_par = m_dir.file("p.par");
        m_cvp = m_dir.file("p.cvp");
        m_ini = m_dir.file("p.ini");
        m_factory = factoryParameterSet();
        base::writeSingleRecord(m_par, *m_factory);

        auto project = std::make_unique<ProjectSetupRecordT>();
        std::string error;
        ASSERT_TRUE(model::setPath(project->ParFileName, m_par, error)) << error;
        project->nPipes = 12;
        model::ProjectSetupRecord = *project;
        // A project file longer than its record keeps what lies behind the record.
        base::writeFileAtomic(m_cvp, std::string(reinterpret_cast<const char*>(project.get()), sizeof(ProjectSetupRecordT)) +
                                         kProjectTail);
        model::ParSetRecord = *m_factory;
    }

    exchange::ExchangeFiles files() const { return {m_par, m_cvp}; }

    // The project file must differ from `before` only in the text file's name.
    void expectProjectRemembers(const std::string& before, const std::string& name) const {
        const std::string after = base::readWholeFile(m_cvp);
        ASSERT_EQ(after.size(), before.size());
        EXPECT_EQ(static_cast<unsigned char>(after[kIniNameOffset]), name.size());
        EXPECT_EQ(after.substr(kIniNameOffset + 1, name.size()), name);
        EXPECT_EQ(after.substr(0, kIniNameOffset), before.substr(0, kIniNameOffset));
        EXPECT_EQ(after.substr(kIniNameOffset + 256), before.substr(kIniNameOffset + 256));
        EXPECT_EQ(after.substr(after.size() - kProjectTail.size()), kProjectTail);
        EXPECT_EQ(model::ProjectSetupRecord.ParTextFileName.str(), name);
    }

    corvane::testing::TempDir m_dir;
    std::string m_par, m_cvp, m_ini;
    std::unique_ptr<ParSetRecordT> m_factory;
};

// ---- Export ----

TEST_F(ExchangeFiles, ExportWritesTheSavedSetAndTheProjectRemembersTheFile) {
    for (const char sep : {'.', ','}) {
        base::setDecimalSeparator(sep);
        model::ParSetRecord.Entries[0].Mean = 99; // not saved: the file and memory show the saved value
        const std::string projectBefore = base::readWholeFile(m_cvp);
        IniFileName = m_ini;
        ExportParametersToIni(files());
        EXPECT_EQ(base::readWholeFile(m_ini), writeParameterText(*m_factory, sep));
        EXPECT_EQ(std::memcmp(&model::ParSetRecord, m_factory.get(), sizeof(ParSetRecordT)), 0);
        expectProjectRemembers(projectBefore, m_ini);

        // A second export to the same name gives the same file.
        const std::string first = base::readWholeFile(m_ini);
        ExportParametersToIni(files());
        EXPECT_EQ(base::readWholeFile(m_ini), first);
    }
}

struct FailureCase {
    const char* name;
    std::function<void(const std::string& dir, exchange::ExchangeFiles&)> arrange;
    const char* reason;
    bool failsReadingTheParameterFile = false;
};

void expectFileError(const std::function<void()>& action, const char* reason) {
    try {
        action();
        ADD_FAILURE() << "no error, expected " << reason;
    } catch (const base::FileError& e) {
        EXPECT_EQ(e.reason(), reason);
    }
}

TEST_F(ExchangeFiles, ExportFailuresWriteNoTextFileAndLeaveTheProjectFile) {
    const FailureCase cases[] = {
        {"no parameter file name", [](auto&, auto& f) { f.parameterFile.clear(); }, "I/O error 102", true},
        {"parameter file missing", [](auto&, auto& f) { base::deleteFile(f.parameterFile); }, "File not found", true},
        {"parameter file short", [](auto&, auto& f) { base::writeFileAtomic(f.parameterFile, std::string(1000, '\0')); },
         "Read beyond end of file", true},
        {"text file folder missing", [](auto& d, auto&) { IniFileName = d + "/no such folder/p.ini"; }, "Invalid filename"},
        {"project file missing", [](auto&, auto& f) { base::deleteFile(*f.projectFile); }, "File not found"},
        {"no project file name", [](auto&, auto& f) { f.projectFile = std::string(); }, "I/O error 102"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        base::writeSingleRecord(m_par, *m_factory);
        const std::string projectBefore = base::readWholeFile(m_cvp);
        const auto nameBefore = model::ProjectSetupRecord.ParTextFileName;
        model::ParSetRecord.Entries[0].Mean = 99;
        const auto memoryBefore = std::make_unique<ParSetRecordT>(model::ParSetRecord);
        IniFileName = m_ini;
        auto f = files();
        c.arrange(m_dir.path(), f);
        expectFileError([&] { ExportParametersToIni(f); }, c.reason);
        EXPECT_FALSE(base::fileExists(m_ini));
        if (base::fileExists(m_cvp)) {
            EXPECT_EQ(base::readWholeFile(m_cvp), projectBefore);
        }
        EXPECT_EQ(model::ProjectSetupRecord.ParTextFileName, nameBefore);
        // Memory holds the saved set once the parameter file was read, and is untouched when it was not.
        const ParSetRecordT& expectedMemory = c.failsReadingTheParameterFile ? *memoryBefore : *m_factory;
        EXPECT_EQ(std::memcmp(&model::ParSetRecord, &expectedMemory, sizeof(ParSetRecordT)), 0);
        base::writeFileAtomic(m_cvp, projectBefore);
    }
}

// A name that the project record cannot hold unchanged is refused before any file is written.
TEST_F(ExchangeFiles, ATextFileNameTheProjectCannotHoldIsRefusedFirst) {
    const std::string folder = m_dir.file(std::string(150, 'f'));
    std::filesystem::create_directory(folder);
    const std::string longName = folder + "/" + std::string(150, 'x') + ".ini";
    const std::string projectBefore = base::readWholeFile(m_cvp);
    const std::string parBefore = base::readWholeFile(m_par);
    IniFileName = longName;
    EXPECT_THROW(ExportParametersToIni(files()), std::runtime_error);
    EXPECT_FALSE(base::fileExists(longName));
    EXPECT_THROW(ImportParametersFromIni(files()), std::runtime_error);
    EXPECT_EQ(base::readWholeFile(m_cvp), projectBefore);
    EXPECT_EQ(base::readWholeFile(m_par), parBefore);
    // Without a project record to remember it in, the same name is fine.
    ExportParametersToIni({m_par, std::nullopt});
    EXPECT_EQ(base::readWholeFile(longName), writeParameterText(*m_factory, base::decimalSeparator()));
}

// ---- Import ----

TEST_F(ExchangeFiles, ImportLoadsSavesAndRemembers) {
    // A file written from a changed set, read over the factory set.
    auto changed = std::make_unique<ParSetRecordT>(*m_factory);
    changeEveryCarriedValue(*changed);
    base::writeFileAtomic(m_ini, writeParameterText(*changed, base::decimalSeparator()));
    const std::string projectBefore = base::readWholeFile(m_cvp);
    IniFileName = m_ini;
    ImportParametersFromIni(files());

    expectCarriedEqual(*changed, model::ParSetRecord);
    expectUncarriedEqual(*m_factory, model::ParSetRecord);
    const auto saved = base::readSingleRecord<ParSetRecordT>(m_par);
    EXPECT_EQ(std::memcmp(&saved, &model::ParSetRecord, sizeof(ParSetRecordT)), 0);
    expectProjectRemembers(projectBefore, m_ini);
}

TEST_F(ExchangeFiles, ImportOfAnEmptyFileStillUpgradesEntry66AndSavesBothFiles) {
    model::ParSetRecord.Entries[66].Unit.assign("gH2S-S/(m\xB3" "d)");
    const auto before = std::make_unique<ParSetRecordT>(model::ParSetRecord);
    base::writeFileAtomic(m_ini, "");
    const std::string projectBefore = base::readWholeFile(m_cvp);
    IniFileName = m_ini;
    ImportParametersFromIni(files());
    EXPECT_EQ(model::ParSetRecord.Entries[66].Unit.str(), "(gCOD/gCOD)");
    EXPECT_EQ(model::ParSetRecord.Entries[66].Mean, 0.5);
    // Nothing else changed, and the parameter file holds the upgraded set.
    EXPECT_EQ(std::memcmp(&model::ParSetRecord.Entries[67], &before->Entries[67],
                          sizeof(ParSetRecordT) - 67 * sizeof(model::ParameterEntry)),
              0);
    const auto saved = base::readSingleRecord<ParSetRecordT>(m_par);
    EXPECT_EQ(std::memcmp(&saved, &model::ParSetRecord, sizeof(ParSetRecordT)), 0);
    expectProjectRemembers(projectBefore, m_ini);
}

TEST_F(ExchangeFiles, ImportOfAnOldYieldLineIsUpgradedKeepingItsDistribution) {
    base::writeFileAtomic(m_ini, "ini=YS\tYield when forming sulfides\tgH2S-S/(m\xC2\xB3" "d)\t0.08\t0.01\t0\t1\tNormal\r\n");
    IniFileName = m_ini;
    ImportParametersFromIni(files());
    const auto& e = model::ParSetRecord.Entries[66];
    EXPECT_EQ(e.Mean, 0.5);
    EXPECT_EQ(e.StDev, 0.1);
    EXPECT_EQ(e.Min, 0.1);
    EXPECT_EQ(e.Max, 0.7);
    EXPECT_EQ(e.Description.str(), "Yield constant for growth on SA+SF and sulfate when forming H2S");
    EXPECT_EQ(e.Unit.str(), "(gCOD/gCOD)");
    EXPECT_EQ(e.Decimals, 3);
    EXPECT_EQ(e.Distribution.str(), "Normal");
}

// Whatever fails, nothing changes: not the parameter set in memory, not the
// parameter file, not the project record nor the project file.
TEST_F(ExchangeFiles, ImportFailuresChangeNothing) {
    std::string good;
    {
        auto changed = std::make_unique<ParSetRecordT>(*m_factory);
        changeEveryCarriedValue(*changed);
        good = writeParameterText(*changed, '.');
    }
    const auto withBadLine10 = [&](auto&, auto&) {
        const auto lines = splitParameterLines(good);
        std::string text;
        for (std::size_t i = 0; i < lines.size(); ++i) text += (i == 9 ? std::string("ini=KNO3\td\tu\t1\t1;5\t0\t2\tFixed") : lines[i]) + "\r\n";
        base::writeFileAtomic(m_ini, text);
    };
    const FailureCase cases[] = {
        {"refused number", withBadLine10, nullptr},
        {"text file missing", [&](auto&, auto&) { base::deleteFile(m_ini); }, "File not found"},
        {"no parameter file name", [](auto&, auto& f) { f.parameterFile.clear(); }, "I/O error 102"},
        {"parameter file missing", [](auto&, auto& f) { base::deleteFile(f.parameterFile); }, "File not found"},
        {"project file missing", [](auto&, auto& f) { base::deleteFile(*f.projectFile); }, "File not found"},
        {"no project file name", [](auto&, auto& f) { f.projectFile = std::string(); }, "I/O error 102"},
        // A text file beyond the bound is refused by its size before a byte of it is read.
        {"text file larger than the bound",
         [&](auto&, auto&) { ASSERT_EQ(::truncate(m_ini.c_str(), static_cast<off_t>(kMaxParameterTextBytes + 1)), 0); },
         "it holds 4194305 bytes, more than the 4194304 bytes the parameter text file may hold (an export writes "
         "about 34 KB); it was not read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        base::writeSingleRecord(m_par, *m_factory);
        base::writeFileAtomic(m_ini, good);
        const std::string parBefore = base::readWholeFile(m_par);
        const std::string projectBefore = base::readWholeFile(m_cvp);
        const auto nameBefore = model::ProjectSetupRecord.ParTextFileName;
        model::ParSetRecord = *m_factory;
        model::ParSetRecord.Entries[66].Unit.assign("gH2S"); // the upgrade must not run either
        const auto memoryBefore = std::make_unique<ParSetRecordT>(model::ParSetRecord);
        IniFileName = m_ini;
        auto f = files();
        c.arrange(m_dir.path(), f);
        if (c.reason) {
            expectFileError([&] { ImportParametersFromIni(f); }, c.reason);
        } else {
            try {
                ImportParametersFromIni(f);
                ADD_FAILURE() << "no error";
            } catch (const ParameterTextError& e) {
                EXPECT_EQ(e.line(), 10);
                EXPECT_EQ(e.field(), 4);
                EXPECT_NE(std::string(e.what()).find("'1;5' is not a valid floating point value"), std::string::npos);
            }
        }
        EXPECT_EQ(std::memcmp(&model::ParSetRecord, memoryBefore.get(), sizeof(ParSetRecordT)), 0);
        if (base::fileExists(m_par)) {
            EXPECT_EQ(base::readWholeFile(m_par), parBefore);
        }
        if (base::fileExists(m_cvp)) {
            EXPECT_EQ(base::readWholeFile(m_cvp), projectBefore);
        }
        EXPECT_EQ(model::ProjectSetupRecord.ParTextFileName, nameBefore);
        base::writeFileAtomic(m_cvp, projectBefore);
    }
}

// A file written where the decimal separator is "," reads back where it is ".", and the reverse.
TEST_F(ExchangeFiles, DecimalCommaFilesMoveBetweenRegionalSettings) {
    auto changed = std::make_unique<ParSetRecordT>(*m_factory);
    changeEveryCarriedValue(*changed);
    changed->Entries[5].Mean = 0.55;
    changed->Entries[16].Description.assign("Rate constant (kh,fast) at 20.5 \xB0""C");
    for (const auto& [writer, reader] : {std::pair{',', '.'}, std::pair{'.', ','}, std::pair{',', ','}}) {
        base::writeSingleRecord(m_par, *changed);
        base::setDecimalSeparator(writer);
        IniFileName = m_ini;
        ExportParametersToIni(files());
        const std::string text = base::readWholeFile(m_ini);
        EXPECT_NE(text.find(std::string("ini=YHwO2\t") + changed->Entries[5].Description.utf8()), std::string::npos);
        EXPECT_NE(text.find(writer == ',' ? "\t0,55\t" : "\t0.55\t"), std::string::npos);

        base::writeSingleRecord(m_par, *m_factory);
        model::ParSetRecord = *m_factory;
        base::setDecimalSeparator(reader);
        ImportParametersFromIni(files());
        expectCarriedEqual(*changed, model::ParSetRecord);
        EXPECT_EQ(model::ParSetRecord.Entries[16].Description.str(), "Rate constant (kh,fast) at 20.5 \xB0""C");
    }
}

// ---- Values outside the dialogs' ranges ----

// A number of at most 15 significant digits (which the file carries exactly),
// of either sign, with a magnitude from about 1e-290 to 1e290.
double randomNumber(std::mt19937_64& random) {
    std::uniform_int_distribution<long long> mantissa(1, 999'999'999'999'999LL);
    std::uniform_int_distribution<int> digits(1, 15), exponent(-290, 290), sign(0, 1);
    const std::string m = std::to_string(mantissa(random)).substr(0, static_cast<std::size_t>(digits(random)));
    double v = std::strtod((m + "e" + std::to_string(exponent(random))).c_str(), nullptr);
    return sign(random) ? -v : v;
}

// A number as above that lies outside `range` (model/ValueRanges.h), or, one
// time in four, the excluded bound itself (0 m/s for a velocity limit).
double outside(std::mt19937_64& random, const model::ValueRange& range) {
    if (!range.lowestIncluded && random() % 4 == 0) return range.lowest;
    for (int tries = 0; tries < 10000; ++tries)
        if (const double v = randomNumber(random); !model::withinRange(v, range)) return v;
    ADD_FAILURE() << "no number outside the range";
    return 0;
}

// A parameter set with a random number in every real the file carries, and
// in every real that has a range (model/ValueRanges.h) a number outside it,
// as the dialogs now refuse and an earlier writer may have stored.
std::unique_ptr<ParSetRecordT> setOutsideEveryRange(std::mt19937_64& random, const ParSetRecordT& from) {
    auto r = std::make_unique<ParSetRecordT>(from);
    for (const auto& row : kParameterKeyRows) {
        auto& e = r->Entries[static_cast<std::size_t>(row.entry)];
        e.Mean = randomNumber(random);
        e.StDev = randomNumber(random);
        e.Min = randomNumber(random);
        e.Max = randomNumber(random);
        if (const auto range = model::parameterEntryRange(row.entry)) {
            e.Mean = outside(random, range->range);
            e.Min = outside(random, range->range);
            e.Max = outside(random, range->range);
        }
    }
    for (const auto& row : kSettingKeyRows) {
        if (const auto* d = std::get_if<DissociationSystemIndex>(&row.field))
            for (auto& consts : r->DissociationConsts) consts[static_cast<std::size_t>(d->system)] = randomNumber(random);
        if (const auto* real = std::get_if<double ParSet::*>(&row.field)) (*r).**real = randomNumber(random);
    }
    for (const model::RangedSetting& ranged : model::kRangedSettings)
        (*r).*ranged.field = outside(random, ranged.value.range);
    return r;
}

// Every number the file carries is the same double in both records.
void expectEveryNumberExactly(const ParSetRecordT& expected, const ParSetRecordT& actual) {
    for (const auto& row : kParameterKeyRows) {
        const auto& e = expected.Entries[static_cast<std::size_t>(row.entry)];
        const auto& a = actual.Entries[static_cast<std::size_t>(row.entry)];
        EXPECT_EQ(a.Mean, e.Mean) << row.key;
        EXPECT_EQ(a.StDev, e.StDev) << row.key;
        EXPECT_EQ(a.Min, e.Min) << row.key;
        EXPECT_EQ(a.Max, e.Max) << row.key;
    }
    for (const auto& row : kSettingKeyRows) {
        if (const auto* d = std::get_if<DissociationSystemIndex>(&row.field)) {
            for (std::size_t k = 0; k < 3; ++k) {
                EXPECT_EQ(actual.DissociationConsts[k][static_cast<std::size_t>(d->system)],
                          expected.DissociationConsts[k][static_cast<std::size_t>(d->system)])
                    << row.key;
            }
        }
        if (const auto* real = std::get_if<double ParSet::*>(&row.field)) {
            EXPECT_EQ(actual.**real, expected.**real) << row.key;
        }
    }
}

// Whatever the export writes, the import reads back to the same values:
// parameter sets holding, in every value that has a range, a number outside
// what the dialogs accept (and random numbers everywhere else) are exported
// and imported again exactly, under either decimal separator: the import is
// not refused (its warnings are the ValueOutsideItsRange tests').
TEST_F(ExchangeFiles, SetsOutsideEveryDialogRangeComeBackExactly) {
    std::mt19937_64 random(20261214);
    for (int set = 0; set < 12; ++set) {
        const char sep = set % 2 == 0 ? '.' : ',';
        SCOPED_TRACE("set " + std::to_string(set) + ", separator " + sep);
        base::setDecimalSeparator(sep);
        const auto written = setOutsideEveryRange(random, *m_factory);
        base::writeSingleRecord(m_par, *written);
        IniFileName = m_ini;
        ExportParametersToIni(files());

        base::writeSingleRecord(m_par, *m_factory);
        model::ParSetRecord = *m_factory;
        ASSERT_NO_THROW(ImportParametersFromIni(files()));
        expectEveryNumberExactly(*written, model::ParSetRecord);
        expectEveryNumberExactly(*written, base::readSingleRecord<ParSetRecordT>(m_par));
        // A second export of what came back is the same file.
        const std::string first = base::readWholeFile(m_ini);
        ExportParametersToIni(files());
        EXPECT_EQ(base::readWholeFile(m_ini), first);
    }
}

} // namespace

namespace {

// A parameter line of the first parameter key with `value` as its value.
std::string firstKeyLine(const std::string& value) {
    return std::string(kParameterKeyRows[0].key) + "\tdescription\tunit\t" + value + "\t0\t0\t1\tFixed\r\n";
}

} // namespace

// Of a file of many lines that disagree, each warning quotes a short part of
// a long field, and the import's message lists a stated number of warnings
// and says how many more there are.
TEST(ImportWarnings, AreShortAndTheMessageListsAStatedNumberOfThem) {
    auto set = factoryParameterSet();
    const std::string longValue = "0.5" + std::string(2000, '0');
    std::vector<std::string> warnings =
        readParameterText(firstKeyLine("0.6") + firstKeyLine(longValue), *set, '.', "x.ini");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("'0.6'"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find("'" + longValue.substr(0, kQuotedFieldChars) + "...'"), std::string::npos)
        << warnings[0];
    EXPECT_LT(warnings[0].size(), 2 * kQuotedFieldChars + 200) << warnings[0];

    std::string text;
    for (int k = 0; k < 100; ++k) text += firstKeyLine(k % 2 ? "0.6" : "0.7");
    warnings = readParameterText(text, *set, '.', "x.ini");
    ASSERT_EQ(warnings.size(), 99u);
    const std::string message = importWarningsMessage("x.ini", warnings);
    std::vector<std::string> lines;
    for (std::size_t at = 0, nl; at <= message.size(); at = nl + 1) {
        nl = message.find('\n', at);
        if (nl == std::string::npos) nl = message.size();
        lines.push_back(message.substr(at, nl - at));
    }
    ASSERT_EQ(lines.size(), 1 + kListedImportWarnings + 1);
    EXPECT_EQ(lines[1], warnings[0]);
    EXPECT_EQ(lines[kListedImportWarnings], warnings[kListedImportWarnings - 1]);
    EXPECT_EQ(lines.back(), "... and " + std::to_string(99 - kListedImportWarnings) + " more warnings (the first " +
                                std::to_string(kListedImportWarnings) + " are shown)");
    // A few are all listed.
    warnings.resize(3);
    EXPECT_EQ(importWarningsMessage("x.ini", warnings),
              "The parameter text file x.ini was loaded. Check these lines:\n" + warnings[0] + "\n" + warnings[1] +
                  "\n" + warnings[2]);
}
