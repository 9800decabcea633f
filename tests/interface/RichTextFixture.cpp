/*
 * Provides a small label class for tests and registers it under the link label's class name. The
 * engine can then create it by that name, set its published properties and send it mouse events
 * and draw calls.
 */
#include "RichTextFixture.h"

#include "interface/QorFont.h"

namespace {

// A one-line label: it queues its OnMouseDown script on a left press inside,
// shows MouseOverColor while the mouse is over it and draws its caption at
// its top-left corner.
class TStandInLabel : public TQorInterfaceObject {
public:
    using Self = TStandInLabel;
    static const TQorClass& Class()
    {
        // Built once, on first use, so the reference handed to the registry stays valid.
        static const TQorClass cls(
            QorLinkLabelClass, &TQorInterfaceObject::StaticClass(),
            []() -> std::unique_ptr<TQorObject> { return std::make_unique<TStandInLabel>(); },
            {QorProp<Self>("FontName", &Self::FontName), QorUtf8Prop<Self>("Caption", &Self::Caption),
             QorProp<Self>("Alpha", &Self::Alpha), QorProp<Self>("Color", &Self::Color),
             QorProp<Self>("MouseOverColor", &Self::MouseOverColor)});
        return cls;
    }
    const TQorClass& ClassType() const override { return Class(); }

    std::string FontName;
    std::string Caption;
    uint8_t Alpha = 255;
    int32_t Color = 0;
    int32_t MouseOverColor = 0;
    bool MouseIn = false;

    void MouseDown(TMouseButton button, TShiftState, int32_t x, int32_t y) override
    {
        if (button == TMouseButton::mbLeft && PointInside(x, y))
            RunEventScript(OnMouseDown, SoundMouseDown);
    }
    // Worked out anew on every move, so a move outside switches the colour back.
    void MouseMove(TShiftState, int32_t x, int32_t y) override { MouseIn = PointInside(x, y); }
    void Draw() override
    {
        TQorInterfaceEngine* engine = GetEngine();
        // Without an engine, a font engine or a matching font, nothing is drawn.
        if (TQorFont* font = engine && engine->FontEngine ? engine->FontEngine->FindFont(FontName) : nullptr)
            font->TextOut(AbsLeft, AbsTop, MouseIn ? MouseOverColor : Color, Alpha, Utf8ToWide(Caption));
    }
};

} // namespace

void TRichTextFixture::RegisterStandInLabel()
{
    RegisterInterfaceClasses();
    // Adds the label only when the name is still free, so repeated calls are harmless and a class
    // registered earlier is kept.
    if (!QorClassReg().FindClass(QorLinkLabelClass))
        QorClassReg().Add(TStandInLabel::Class());
}
