#pragma once
// The surface engine's drawing calls as plain commands: every call that
// writes pixels is made into one of these and handed to TSurfEngine::Draw,
// the one place that either does it at once or, while a frame is composed,
// keeps it in the frame's list to be done later within the frame's changed
// areas. A drawing call has no other way to the pixels.
//
// A command names its destination by Dest and the pictures it reads by
// TPictureRef; rectangles are as the public call that made it took them.
#include "foundation/CharsRects.h"
#include "foundation/SFunctions.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

struct TSurface;

// A picture a command reads: by name, or, once the picture was deleted
// while a kept command still reads it, the record itself, owned from then on
// by the commands that read it.
struct TPictureRef {
    std::string Name;
    std::shared_ptr<const TSurface> Held;
};

namespace SurfCommand {

// DrawWithAlphaChannel.
struct TAlphaBlit {
    TPictureRef Source;
    std::string Dest;
    int32_t X = 0, Y = 0;
    uint8_t Alpha = 255;
    std::optional<TRect> SrcRect; // inclusive
    uint32_t Color = 0;
    uint8_t ColorLevel = 0;
};

// ExtDraw.
struct TGlyphs {
    TPictureRef Source;
    std::string Dest;
    std::vector<TCharRect> Glyphs;
};

// DrawSurfaceWithAlpha.
struct TCopyWithAlpha {
    TPictureRef Source;
    std::string Dest;
    int32_t X = 0, Y = 0;
    std::optional<TRect> SrcRect; // inclusive
};

// DrawSurface.
struct TCopy {
    TPictureRef Source;
    std::string Dest;
    int32_t X = 0, Y = 0;
    std::optional<TRect> SrcRect; // right/bottom exclusive, shortened already
};

// FillSurface.
struct TFill {
    std::string Dest;
    uint8_t Value = 0;
};

// ClearRect.
struct TClear {
    std::string Dest;
    uint8_t Value = 0;
    TRect Rect{};
};

// DrawRect.
struct TShade {
    std::string Dest;
    TRect Rect{};
    uint32_t Color = 0;
    uint8_t Alpha = 0;
};

// AddSurfaces and AddSurfaces16.
struct TLight {
    std::string Dest;
    TPictureRef Add;
    TPictureRef Src;
    std::optional<TRect> AddRect, Rect, ClipRect;
    bool Sixteen = false;
};

// DrawShader.
struct TFilter {
    std::string Dest;
    std::string Shader;
    TPictureRef Src;
    int32_t X = 0, Y = 0;
    std::optional<TRect> Rect; // inclusive
};

} // namespace SurfCommand

using TDrawCommand = std::variant<SurfCommand::TAlphaBlit, SurfCommand::TGlyphs, SurfCommand::TCopyWithAlpha,
                                  SurfCommand::TCopy, SurfCommand::TFill, SurfCommand::TClear, SurfCommand::TShade,
                                  SurfCommand::TLight, SurfCommand::TFilter>;

// The pictures a command reads, each handed to f as a TPictureRef& (const
// for a const command).
template <class Command, class F>
    requires std::is_same_v<std::remove_const_t<Command>, TDrawCommand>
void ForEachPicture(Command& command, F f)
{
    std::visit(
        [&](auto& c) {
            using C = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<C, SurfCommand::TLight>) {
                f(c.Add);
                f(c.Src);
            } else if constexpr (std::is_same_v<C, SurfCommand::TFilter>) {
                f(c.Src);
            } else if constexpr (requires { c.Source; }) {
                f(c.Source);
            }
        },
        command);
}
