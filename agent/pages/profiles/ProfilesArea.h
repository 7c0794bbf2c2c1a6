#pragma once
// The settings window's state for pairing and diagnostics: the diagnostic
// window while it is open, and the dongle whose object is leaving its slot.

#include <QPointer>

namespace quill {
class DiagnosisFunction;
}

namespace quill::pages {

struct ProfilesArea
{
    QPointer<DiagnosisFunction> m_pDiagnosis;
    int m_nLeavingDongleSlot = -1;
};

} // namespace quill::pages
