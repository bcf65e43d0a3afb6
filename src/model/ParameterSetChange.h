#pragma once
// A change of the parameter set in memory that stands only once the
// project's parameter file holds it. Every command that changes ParSetRecord
// and writes the parameter file makes its change while one of these lives:
// when the write is refused or fails, or the command stops before it wrote,
// ParSetRecord returns whole to what it held before the command, so that
// memory never holds parameters the file does not (a later conversion or
// save would store them without the user having kept them). The window
// then shows the parameters as they were.
#include <memory>

#include "model/ParSetRecord.h"

namespace corvane::model {

class ParameterSetChange {
public:
    // Remembers ParSetRecord as it is before the change.
    ParameterSetChange();
    // Puts ParSetRecord back unless the change was stored.
    ~ParameterSetChange();
    ParameterSetChange(const ParameterSetChange&) = delete;
    ParameterSetChange& operator=(const ParameterSetChange&) = delete;

    // Writes the changed set by `write` (which writes ParSetRecord to the
    // parameter file, or throws): when it throws, ParSetRecord is put back
    // at once, before the exception goes on to whoever reports it (and may
    // read the project again); otherwise the change stands.
    template <class Write>
    void store(Write&& write) {
        try {
            write();
        } catch (...) {
            putBack();
            throw;
        }
        stored();
    }

    // The change stands without a write of this object's: the caller wrote
    // the file itself, or there is no parameter file and the set stands in
    // memory alone.
    void stored() { m_before.reset(); }

    // ParSetRecord back to what it held before the change, now; the change
    // is over.
    void putBack();

    // The parameter set as it was before the change (while the change is open).
    const ParSetRecordT& before() const { return *m_before; }

private:
    std::unique_ptr<ParSetRecordT> m_before;
};

} // namespace corvane::model
