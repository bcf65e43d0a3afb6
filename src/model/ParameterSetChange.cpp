/*
 * Copies ParSetRecord at construction. putBack copies that snapshot back once and then drops it,
 * so a later call, including the destructor's, does nothing.
 */
#include "model/ParameterSetChange.h"

namespace corvane::model {

ParameterSetChange::ParameterSetChange() : m_before(std::make_unique<ParSetRecordT>(ParSetRecord)) {}

ParameterSetChange::~ParameterSetChange() { putBack(); }

void ParameterSetChange::putBack() {
    if (!m_before) return;
    ParSetRecord = *m_before;
    m_before.reset();
}

} // namespace corvane::model
