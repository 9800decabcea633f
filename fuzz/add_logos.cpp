// "AddLogo.xml" from arbitrary bytes through the reader the start-up uses,
// over a title window and two logo pictures of the program folder: a file it
// cannot take raises QorException and nothing else escapes; the labels it
// makes are gone again with the next interface.
#include "FuzzShell.h"

#include "foundation/MemoryStream.h"
#include "foundation/QorException.h"

#include <fstream>
#include <iterator>

namespace {

const char* const TitleWindow =
    "<QorInterface><o c=\"TQorForm\"><p n=\"ParentName\">root</p><p n=\"Name\">WTitle</p></o></QorInterface>";

// The seed pictures of the pictures target, as the logo pictures.
void CopySeedPicture(TFuzzShell& shell, const std::string& seed, const std::string& name)
{
    std::ifstream in(std::string(QOR_FUZZ_CORPUS) + "/pictures/" + seed, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    shell.Write(name, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TFuzzShell shell("add_logos");
    static const bool pictures = (CopySeedPicture(shell, "rgba.png", "Logo.png"),
                                  CopySeedPicture(shell, "small.jpg", "Logo.jpg"), true);
    (void)pictures;
    TQorGameEngine& e = shell.E();
    TMemoryStream title(TitleWindow);
    e.InterfaceEngine->LoadInterface(title);
    for (const std::string& name : e.AddLogoPictures)
        e.SurfEngine.DeleteSurface(name);
    e.AddLogoURLs.clear();
    e.AddLogoPictures.clear();

    const std::string path = shell.Write("AddLogo.xml", data, size);
    try {
        e.LoadAddLogos(path);
    } catch (const QorException&) {
        return 0;
    }
    return 0;
}
