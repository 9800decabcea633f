// Add-on logos: clickable labels that the optional file "AddLogo.xml" places
// into the game's windows, each opening an address; and the title window's
// link to the maker's address file.
#include "shell/GameEngine.h"

#include "foundation/Files.h"
#include "foundation/QorParser.h"
#include "interface/QorForm.h"
#include "interface/QorLabel.h"

namespace {

// LoadAddLogos names a label with this prefix and its entry's index, and AddLogoMouseUp takes the
// index back out of the clicked label's name to find the address: "AddLogo2" opens AddLogoURLs[2].
const char* const LogoPrefix = "AddLogo";
// The handler is named here as text, so a rename of AddLogoMouseUp has to be repeated in this
// script.
const char* const LogoScript = "ExecMethod Method=\"AddLogoMouseUp\";";

std::string AttributeText(const TQorXMLTag& tag, const std::string& name)
{
    const TQorParserAttribute* a = tag.FindAttribute(name);
    return a ? a->Value : std::string();
}

} // namespace

// A missing file is no error, but one that cannot be read or has no tags throws. After that, an
// entry lacking a tag or attribute it needs is skipped and the loop goes on.
void TQorGameEngine::LoadAddLogos(const std::string& fileName)
{
    if (!FileExists(fileName))
        return;
    TQorParser document;
    try {
        document.LoadFromFile(fileName);
    } catch (const std::exception& e) {
        throw QorException("Can not read " + fileName + ": " + e.what());
    }
    if (document.Tags.empty())
        throw QorException(fileName + "XML file does not has tags!");
    const TQorXMLTag& root = *document.Tags.front();

    // A picture of the program folder, loaded once under surfaceName. One that
    // is missing or cannot be decoded stays unloaded and draws nothing.
    auto loadPicture = [this](const std::string& surfaceName, const std::string& file) {
        // A surface already known by this name is used as it is and is not added to
        // AddLogoPictures.
        if (SurfEngine.IndexOf(surfaceName) >= 0)
            return;
        const std::string path = GameFile(file);
        try {
            if (AsciiLower(file).ends_with("png"))
                SurfEngine.LoadPNGFromFile(surfaceName, path);
            else
                SurfEngine.LoadJPGFromFile(surfaceName, path);
        } catch (const std::exception& e) {
            WriteLog("Can not load the logo picture " + path + ": " + e.what(), TLogSeverity::Warning);
        }
        // The name is listed even after a failed load, which has only written a warning.
        AddLogoPictures.push_back(surfaceName);
    };

    // There is a slot for every entry, also for one that gets no label, so that the number in a
    // label's name fits this list. If the second of three entries is skipped, the labels are
    // AddLogo0 and AddLogo2.
    AddLogoURLs.assign(root.Tags.size(), std::string());
    AddLogoPictures.clear();
    for (size_t i = 0; i < root.Tags.size(); ++i) {
        const TQorXMLTag& entry = *root.Tags[i];

        const TQorXMLTag* url = entry.FindTag("URL");
        if (url) {
            const TQorParserAttribute* source = url->FindAttribute("Source");
            if (!source) {
                // Without a Source attribute the value is a path inside the game's folder.
                AddLogoURLs[i] = JoinPath(GameFolder, url->Value);
            } else if (source->Value == "registry") {
                // root\key path.value name: the root is dropped, the value read
                // from the user's settings store.
                const size_t backslash = url->Value.find('\\');
                const std::string path =
                    backslash == std::string::npos ? url->Value : url->Value.substr(backslash + 1);
                // For "Root\Key\Sub.Home" the path is "Key\Sub" and the value name "Home". The
                // first dot splits, so the key path cannot hold one; without a dot the address
                // stays empty.
                const size_t dot = path.find('.');
                if (dot != std::string::npos)
                    ReadRegistryString(path.substr(0, dot), path.substr(dot + 1), AddLogoURLs[i]);
            } else {
                AddLogoURLs[i] = url->Value;
            }
        }

        const TQorXMLTag* position = entry.FindTag("Position");
        const TQorXMLTag* parent = entry.FindTag("Parent");
        if (entry.Name != "Logo" || !position || !position->FindAttribute("x") || !position->FindAttribute("y") ||
            !parent || !InterfaceEngine->FindObject(parent->Value))
            continue;
        const std::string name = LogoPrefix + std::to_string(i);
        // When the labels of an earlier call still exist they are kept, while their addresses have
        // already been read anew above.
        if (InterfaceEngine->FindObject(name))
            continue;
        const int index = InterfaceEngine->CreateObject(name, parent->Value, "TQorLabel");
        auto* label = index >= 0 ? dynamic_cast<TQorLabel*>(InterfaceEngine->Items()[size_t(index)].get()) : nullptr;
        if (!label)
            continue;
        label->SetAlpha(255);
        label->SetPictureAlpha(255);
        // The parent has to be resolved before GetParent is asked for the window, which then
        // collects its children again to take in the new label.
        label->ResolveParent();
        if (auto* window = dynamic_cast<TQorForm*>(label->GetParent()))
            window->CollectChildren();
        label->SetLeft(TextToInt(AttributeText(*position, "x")));
        label->SetTop(TextToInt(AttributeText(*position, "y")));

        if (const TQorXMLTag* picture = entry.FindTag("Picture")) {
            const std::string pictureName = AsciiLower(picture->Value);
            loadPicture(pictureName, picture->Value);
            TPoint size;
            SurfEngine.GetSurfaceSize(pictureName, size);
            label->SetWidth(size.X);
            label->SetHeight(size.Y);
            label->SetPicture(pictureName);
        }
        // The normal picture stands in for both mouse states until an entry names others, so this
        // must come after SetPicture.
        label->MouseOverPicture = label->Picture;
        label->MouseDownPicture = label->Picture;
        if (const TQorXMLTag* over = entry.FindTag("PictureMouseOn")) {
            loadPicture(over->Value, over->Value);
            label->MouseOverPicture = over->Value;
        }
        if (const TQorXMLTag* down = entry.FindTag("PictureMouseDown")) {
            loadPicture(down->Value, down->Value);
            label->MouseDownPicture = down->Value;
        }
        label->SetVisible(true);

        if (const TQorXMLTag* caption = entry.FindTag("Caption")) {
            if (!label->Picture.empty())
                label->SetAutoSize(asPicture);
            label->SetFontName("QorUnicode");
            const std::u16string text = Utf8ToWide(caption->Value);
            const TQorFont* font = FontEngine->FindFont("QorUnicode");
            // The caption's size replaces the picture's size set above; without the font it is 0
            // by 0.
            label->SetWidth(font ? font->TextWidth(text) : 0);
            label->SetHeight(font ? font->Height : 0);
            label->SetCaption(text);
        }
        if (const TQorXMLTag* color = entry.FindTag("Color")) {
            // A colour that is not given keeps the label's own value instead of being read from an
            // empty text.
            if (color->FindAttribute("Caption"))
                label->Color = TextToInt(AttributeText(*color, "Caption"));
            if (color->FindAttribute("MouseOverCaption"))
                label->MouseOverColor = TextToInt(AttributeText(*color, "MouseOverCaption"));
            label->ApplyTextColors();
        }
        if (url)
            label->OnMouseUp = LogoScript;
    }
}

// Runs from the label's script. The clicked label is known only through Sender, and a name that is
// not the prefix followed by a number is ignored.
void TQorGameEngine::AddLogoMouseUp()
{
    const TQorObject* sender = InterfaceEngine->Sender;
    if (!sender)
        return;
    const std::string& name = sender->GetName();
    const std::string prefix = LogoPrefix;
    int32_t index = -1;
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        !TryTextToInt(name.substr(prefix.size()), index))
        return;
    // A label with a URL tag has the script even when its address came out empty; such a click
    // does nothing.
    if (index >= 0 && size_t(index) < AddLogoURLs.size() && !AddLogoURLs[size_t(index)].empty())
        Platform.OpenDocument(AddLogoURLs[size_t(index)], GameFolder);
}

// The target is fixed here, so this link does not depend on the add-on file.
void TQorGameEngine::WTitle_LKestruneLink_MouseUp()
{
    Platform.OpenDocument(GameFile("Kestrune.url"), GameFolder);
}
