#pragma once
// The agent's own version, as its bundle's Info.plist carries it.

#include <QLatin1String>

namespace quill {

constexpr QLatin1String kAgentShortVersion("1.3.5");
constexpr QLatin1String kAgentBuildVersion("88");

} // namespace quill
