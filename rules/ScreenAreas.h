#pragma once
// Areas of the 800 x 600 screen that the rules redraw, clip to and test the
// mouse against.
#include "foundation/SFunctions.h"

// The whole screen, as the changed list takes it, and with its last column
// and row inside (edges included).
inline constexpr TRect WholeScreen = {0, 0, 800, 600};
inline constexpr TRect WholeScreenInside = {0, 0, 799, 599};
// The board's view; effects and pictures of the board are cut to it.
inline constexpr TRect BoardRect = {5, 5, 605, 490};
// The board's view as the changed list takes it (right and bottom outside),
// with the column 605 and the row 490 that board drawing reaches.
inline constexpr TRect BoardRedrawRect = {5, 5, 606, 491};
// While the mouse is over this part of the screen the board, not the belt,
// decides which piece is hovered.
inline constexpr TRect BoardMouseArea = {10, 0, 595, 500};
// The drop section: a piece let go over it slides out of play.
inline constexpr TRect DropSectionArea = {600, 400, 800, 500};
// The belt's strip along the bottom: its pieces stand on row 585 and come in
// from the right edge.
inline constexpr TRect BeltArea = {0, 500, 800, 600};
// A click here takes a belt piece (the pieces right of it are still coming in).
inline constexpr TRect BeltClickArea = {5, 500, 755, 600};
