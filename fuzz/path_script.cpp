// Path scripts from arbitrary text, then values at a spread of times in every
// ending mode the script chose.
#include "effects/QorFXPiecewise.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    TQorPiecewiseFunc f;
    f.SetDim(3);
    try {
        f.SetScript(text);
        f.SetScript(text);
    } catch (const std::exception&) {
        return 0;
    }
    TQorVector v;
    const uint32_t total = f.TotalDuration;
    const uint32_t times[] = {0, 1, total / 3, total / 2, total, total + 1, total * 2u, total * 2u + 1, total * 3u,
                              4294967295u};
    for (uint32_t t : times)
        f.GetValue(t, false, v);
    for (int32_t n = 1; n <= f.NodeCount && n < 8; ++n) {
        try {
            f.SetParam(n, MakeVector(1, 2, 3));
        } catch (const std::exception&) {
        }
    }
    f.GetValue(total / 2, false, v);
    return 0;
}
