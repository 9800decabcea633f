#pragma once
// How a text is placed in its area: across (TTextAlignment) and down
// (TTextLayout). Interface files name the values ("taCenter", "tlBottom").
#include "foundation/QorBaseClasses.h"

QOR_ENUM(TTextAlignment, taLeft, taCenter, taRight, taJustify)
QOR_ENUM(TTextLayout, tlTop, tlCenter, tlBottom)
