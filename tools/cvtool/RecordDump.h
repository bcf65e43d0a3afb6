#pragma once
// Printing record files as TSV through their field tables (model/RecordFields.h).
// Shared by every "dump" kind that lists fixed-layout records.
//
// Layout of the output:
// - a file of many records: a header row of field names, then one row per
//   record; leading index columns (e.g. "index", or "node" and "step") come
//   first when the kind gives them;
// - a file of one record: one "field<TAB>value" line per field;
// - an array field is one cell, its elements joined by "," (never one column
//   per element), so that every record type has one column per field;
// - numbers in the shortest form that reads back as the same value, with "."
//   as the decimal separator; Booleans "true"/"false"; strings as UTF-8 with TAB,
//   CR, LF and "\" escaped as "\t", "\r", "\n" and "\\".
// A file whose size does not fit the record, or a record that fails its
// validation, ends the command with a FileError naming the file (exit code 1).
#include <cstddef>
#include <iostream>
#include <span>
#include <string>
#include <vector>

#include "base/RecordFile.h"
#include "model/FieldTable.h"

namespace cvtool {

inline void printHeader(std::ostream& out, std::span<const corvane::model::FieldInfo> fields,
                        const std::vector<std::string>& indexColumns) {
    bool first = true;
    for (const auto& c : indexColumns) {
        out << (first ? "" : "\t") << c;
        first = false;
    }
    for (const auto& f : fields) {
        out << (first ? "" : "\t") << f.name;
        first = false;
    }
    out << '\n';
}

inline void printRow(std::ostream& out, std::span<const corvane::model::FieldInfo> fields, const void* record,
                     const std::vector<std::string>& indexValues) {
    bool first = true;
    for (const auto& v : indexValues) {
        out << (first ? "" : "\t") << v;
        first = false;
    }
    for (const auto& f : fields) {
        out << (first ? "" : "\t") << corvane::model::formatField(f, record);
        first = false;
    }
    out << '\n';
}

// A file of records of type T: header row, then one row per record with its
// index in the file in the column "index".
template <class T>
int dumpRecordFile(const std::string& path, std::ostream& out = std::cout) {
    const auto fields = corvane::model::fieldsOf<T>();
    const std::vector<T> recs = corvane::base::readRecordFile<T>(path);
    printHeader(out, fields, {"index"});
    for (std::size_t i = 0; i < recs.size(); ++i) printRow(out, fields, &recs[i], {std::to_string(i)});
    return 0;
}

// A file that holds exactly one record of type T: one "field<TAB>value" line per field.
template <class T>
int dumpSingleRecord(const std::string& path, std::ostream& out = std::cout) {
    const T rec = corvane::base::readSingleRecord<T>(path);
    for (const auto& f : corvane::model::fieldsOf<T>())
        out << f.name << '\t' << corvane::model::formatField(f, &rec) << '\n';
    return 0;
}

} // namespace cvtool
