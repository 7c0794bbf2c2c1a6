#pragma once
// The launcher's start: the user's settings folder ~/.Quillmere seeded from
// the agent's bundle.

#include <QString>

namespace quill::launcher {

QString AgentContents();
QString ConfigurationFolder();

enum class Seeding {
    Existing,       // the folder was there: restored or completed, no first-run decision
    Created,        // made and seeded now: the first-run decision follows
    CreationFailed, // could not be made: nothing copied
};

// Seeds ~/.Quillmere as the launcher does at every start.
Seeding SeedConfigurationFolder();

// True when the user's run flag file is missing: no first-run decision was
// made for this user yet. A login start seeds the settings folder but leaves
// the decision to the first time the user opens Quillmere.
bool FirstRunPending();

// Registers the agent's resource.rcc (with the agent's pictures) when present.
void RegisterAgentResources();

} // namespace quill::launcher
