#pragma once
// What a person sees on the shown screen, checked from the game records and
// the pictures alone, never from the frame the game composed:
// - every board piece and belt piece in view shows its picture at its place:
//   its opaque pixels equal the picture's (with the tint the records give it)
//   wherever nothing drawn later covers them (effects, lights, the held
//   piece and its marks, windows, hints, the pointer);
// - every shown window shows its background picture where its opaque pixels
//   are not covered by its widgets, a later window or the pointer;
// - every visible widget with a caption has pixels inside its box that differ
//   from what lies under its text (its own picture, its window's, the field).
#include <cstdint>
#include <string>
#include <vector>

class TQorGameEngine;

// A 32-bit picture in memory, as the platform shows it.
struct TScreenView {
    const uint8_t* Bits = nullptr;
    int32_t Pitch = 0;
    int32_t Width = 0;
    int32_t Height = 0;
};

// The first fault found on the screen, naming the object and where; empty
// when the screen shows what the records say. Widgets named in blankAllowed
// may show no text (a fault known and owned elsewhere).
std::string CheckDrawing(TQorGameEngine& engine, const TScreenView& screen,
                         const std::vector<std::string>& blankAllowed = {});
