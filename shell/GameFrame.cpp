// Composing a frame.
//
// Nothing is composed yet: the frame only counts. The windows, the game
// field, the screen effects and the pointer join DrawFrame with the drawing
// code.
#include "shell/GameEngine.h"

void TQorGameEngine::DrawFrame()
{
    ++FrameCount;
}
