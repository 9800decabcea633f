#pragma once
// Whether a label's laid-out lines stay inside its box: a text that runs
// past the bottom of its label is cut off or drawn over what lies below.
#include "interface/QorFont.h"
#include "interface/QorLabel.h"

#include <string>

inline bool LabelFits(const TQorLabel& label, std::string& why)
{
    if (!label.Font) {
        why = "no font";
        return false;
    }
    const int64_t lines = static_cast<int64_t>(label.Lines.size());
    const int64_t height = lines * label.Font->Height + (lines - 1) * label.LineSpace + label.TextShiftTop;
    why = std::to_string(lines) + " lines, " + std::to_string(height) + " px in a box of " +
          std::to_string(label.Height) + " px: " + label.GetCaption();
    return height <= label.Height;
}

#include "tests/graphics/GoldenImage.h"

#include <cstdlib>

// QOR_DUMP_SCREENS=folder keeps the frame last shown as folder/name.png, for
// a person to look at the texts in their windows.
template <class Engine> void DumpScreen(Engine& engine, const std::string& name)
{
    const char* folder = std::getenv("QOR_DUMP_SCREENS");
    if (!folder)
        return;
    const TSurface* screen = engine.SurfEngine.Find("MemorySurface");
    if (!screen)
        return;
    std::vector<uint8_t> png;
    std::string error;
    if (EncodePng(CaptureSurface(*screen), png, error))
        WriteFileAtomic(std::string(folder) + "/" + name + ".png", png.data(), png.size());
}
