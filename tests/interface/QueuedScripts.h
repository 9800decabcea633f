#pragma once
// The engine's queued scripts as text, one per script: the sender, ":" and
// each command's name, in order ("S:PlaySound SetProp").
#include "interface/QorInterfaceEngine.h"

#include <string>
#include <vector>

inline std::vector<std::string> QueuedScripts(const TQorInterfaceEngine& engine)
{
    std::vector<std::string> out;
    for (const auto& script : engine.Scripts.Tags) {
        const TQorParserAttribute* sender = script->FindAttribute("Sender");
        std::string text = (sender ? sender->Value : std::string("?")) + ":";
        for (size_t i = 0; i < script->Tags.size(); ++i)
            text += (i ? " " : "") + script->Tags[i]->Name;
        out.push_back(text);
    }
    return out;
}
