// Interface files: reading one, laying over it the same text as a language
// file and undoing that, then driving every window it made: shown, clicked,
// dragged, typed into, drawn, cloned and deleted.
#include "foundation/MemoryStream.h"
#include "interface/QorForm.h"
#include "interface/QorInterfaceEngine.h"

#include <stdexcept>

namespace {

// Supplies picture and screen sizes to an interface engine and discards what it draws, so windows
// can be driven without a display. The entry point loads the input as an interface, applies and
// undoes it as modified properties, then shows the resulting windows and sends them eight rounds
// of input. It ends by assigning the first window to the last and deleting the first. Calls that
// may reject a file or script go through Try, so the sequence continues after an error.
class TNullGraphic : public IQorGraphic {
public:
    void Draw(const std::string&, const std::string&, TBlendingMode, int32_t, int32_t, uint8_t, const TRect*) override
    {
        ++Draws;
    }
    void DrawBumpMap(const std::string&, const std::string&, int32_t, int32_t) override {}
    void DrawRect(const std::string&, const TRect&, TColor, uint8_t, bool) override {}
    void ExtDraw(const std::string&, int32_t) override {}
    void DrawColoredAlpha(const std::string&, const std::string&, int32_t, int32_t, TColor, uint8_t) override {}
    void GetPictureSize(int32_t& width, int32_t& height, const std::string& picture) override
    {
        // The size follows the length of the name, so different names can give different sizes:
        // "a.png" is 35 by 15, and an empty name gives 0 by 0.
        width = static_cast<int32_t>(picture.size() * 7);
        height = static_cast<int32_t>(picture.size() * 3);
    }
    void GetScreenSize(int32_t& width, int32_t& height) override
    {
        width = 800;
        height = 600;
    }
    void PlaySound(const std::string&) override {}
    void PostFormDraw(const std::string&) override {}
    void LowExtDraw(const std::string&, const TRect&, const std::string&, int32_t, int32_t, TColor, uint8_t) override {}
    long Draws = 0;
};

template <class F> void Try(F&& step)
{
    try {
        // Only runtime errors are absorbed; a logic error such as std::out_of_range still ends the
        // run as a failure.
        step();
    } catch (const std::runtime_error&) {
        // Bad files and bad scripts are errors; the engine stays usable.
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    TNullGraphic graphic;
    TQorInterfaceEngine engine;
    engine.Graphic = &graphic;
    TMemoryStream stream(text);
    Try([&] { engine.LoadInterface(stream); });
    Try([&] {
        engine.Parser.LoadFromString(text);
        engine.ApplyProperties(true);
    });
    // A separate Try, so the undo also runs when applying the properties stopped halfway.
    Try([&] { engine.RestoreModProps(); });
    engine.RefreshForms();
    engine.GetPictureNames();

    // Names are kept instead of pointers, so windows are looked up again when needed and one that
    // has gone is found as null.
    std::vector<std::string> windows;
    for (const auto& obj : engine.Items())
        if (dynamic_cast<TQorForm*>(obj.get()))
            windows.push_back(obj->GetName());
    for (const std::string& name : windows)
        engine.ShowModal(name);
    for (int32_t i = 0; i < 8; ++i) {
        int32_t x = i * 97 % 801, y = i * 61 % 601;
        Try([&] { engine.MouseDown(TMouseButton::mbLeft, ssLeft, x, y); });
        // The swapped coordinates make the move a drag away from the press. In round 7 the press
        // is at (679, 427) and the move goes to (427, 679), below the 600-high screen.
        Try([&] { engine.MouseMove(ssLeft, y, x); });
        Try([&] { engine.MouseUp(TMouseButton::mbLeft, 0, x, y); });
        static const uint16_t keys[] = {VK_RETURN, VK_TAB, VK_NEXT, VK_DOWN, VK_END, VK_TAB, VK_PRIOR, VK_HOME};
        uint16_t key = keys[i];
        // Shift is held in rounds 0, 3 and 6, so with Return, Down and Prior.
        Try([&] { engine.KeyDown(key, i % 3 ? 0 : ssShift); });
        char16_t c = u'a';
        Try([&] { engine.KeyPress(c); });
        bool handled = false;
        Try([&] { engine.MouseWheel(0, -120, TPoint{x, y}, handled); });
        engine.UpdateTimers();
        TRects rects;
        engine.GetChangedRects(rects);
        engine.DrawInterface();
        engine.HideTopModal();
    }
    if (!windows.empty()) {
        auto* first = dynamic_cast<TQorForm*>(engine.FindObject(windows.front()));
        auto* last = dynamic_cast<TQorForm*>(engine.FindObject(windows.back()));
        // With a single window both pointers are the same, and it is assigned to itself.
        if (first && last)
            last->Assign(*first);
        engine.ShowModal(windows.front());
        engine.DeleteObject(windows.front());
        // Drawing after the deletion exercises whatever the engine still keeps about the deleted
        // window, which was shown just before.
        engine.DrawInterface();
    }
    return 0;
}
