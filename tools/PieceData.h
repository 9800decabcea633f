#pragma once
// The piece pictures of the sample board: one tile of SampleCellSize pixels per
// cell of a piece type, a body with a connector knob at the middle of every
// outer border that carries a connector, transparent elsewhere.
#include <string>

class TDataOutput;
struct TPngImage;
struct TSamplePiecePicture;

TPngImage MakePiecePicture(const TSamplePiecePicture& piece);
// Writes the picture of every sample piece type and "fishka_13.png", the
// stand-in piece the smoulder effects name.
void WritePiecePictures(const TDataOutput& out);
