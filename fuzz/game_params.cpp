// "GameParams.xml" from arbitrary bytes, plain or enciphered, through the
// reader the start of a game uses: a file it cannot take raises QorException
// and leaves the parameters as they were.
#include "FuzzShell.h"

#include "foundation/QorException.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TFuzzShell shell("game_params");
    TQorGameEngine& e = shell.E();
    e.GamePlayParams = TGamePlayParams{};
    const TGamePlayParams before = e.GamePlayParams;
    const std::string path = shell.Write("GameParams.xml", data, size);
    try {
        e.LoadGamePlayParams(path);
    } catch (const QorException&) {
        if (!(e.GamePlayParams == before))
            std::abort();
    }
    return 0;
}
