#include "agent/pages/display/PreferencesMapping.h"

namespace quill {

PreferencesMapping::PreferencesMapping(QWidget *parent) : QWidget(parent) {}

void PreferencesMapping::InitTablet(CTablet *tablet, bool)
{
    m_pTablet = tablet;
    update();
}

void PreferencesMapping::UpdateUI()
{
    update();
}

} // namespace quill
