// Add-on logos from "AddLogo.xml" and the title window's link.
#include "ShellFixture.h"

#include "graphics/Codecs.h"
#include "interface/QorForm.h"
#include "interface/QorLabel.h"
#include "platform/UserSettings.h"

namespace {

// Checks how entries of "AddLogo.xml" become labels in the title window and which address a click
// on one of them opens. A typical test writes the list, and pictures where needed, calls
// LoadAddLogos, then looks at the labels, AddLogoURLs and the addresses the platform was asked to
// open. An entry's position in the file ties these together: it is both the number in the label's
// name and the index of its address. SetUp has to finish first, because the labels need a display,
// the parent window and a font.
class GameAddLogosTest : public ShellFixture {
protected:
    // The order matters: the base fixture provides the platform and the engine, the window style
    // comes before the display, and the surface engine is created from the primary surface of that
    // display. A failed ASSERT here ends SetUp, and the test body is then not run.
    void SetUp() override
    {
        ShellFixture::SetUp();
        std::string error;
        ASSERT_TRUE(platform.ApplyWindowStyle(TWindowStyle{}, error)) << error;
        ASSERT_TRUE(platform.InitDisplay({false, 800, 600, 32}, error)) << error;
        E().SurfEngine.Create(&platform, platform.Primary(), 800, 600);
        LoadInterface(Window("WTitle") + Widget("TQorLabel", "WTitle", "WTitle_LKestruneLink") + Window("WOptions"));
        TMemoryStream font("<Font><Name>QorUnicode</Name><Height>12</Height><Picture>F.png</Picture>"
                           "<Metrics>65:0:0:1:8:1</Metrics></Font>");
        E().FontEngine->LoadFontFromStream(font);
    }

    // Writes an opaque picture of one grey, since the tests compare only its size and name. A
    // failed encode leaves just this helper, so the test goes on without the file.
    void WritePng(const std::string& name, int32_t width, int32_t height)
    {
        TPngImage image;
        image.Width = width;
        image.Height = height;
        image.ColorType = PngRgbAlpha;
        // Colour takes three bytes a pixel and alpha one byte in a buffer of its own. The cast
        // comes before the multiplication so that the product is computed in size_t.
        image.Rgb.assign(size_t(width) * height * 3, 200);
        image.Alpha.assign(size_t(width) * height, 255);
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(EncodePng(image, bytes, error)) << error;
        WriteFile(name, std::string(bytes.begin(), bytes.end()));
    }

    void WriteLogos(const std::string& entries) { WriteFile("AddLogo.xml", "<AddLogos>" + entries + "</AddLogos>"); }

    static std::string Logo(const std::string& inner) { return "<Logo>" + inner + "</Logo>"; }
    // Gives the position and the parent, which an entry needs to get a label: one without a
    // position, or with an unknown parent, gets none.
    static std::string At(int x, int y)
    {
        return "<Position x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\"/><Parent>WTitle</Parent>";
    }

    // Clicks the logo: its script names the handler, which learns the sender.
    void Click(const std::string& name)
    {
        // The script is read from the label itself, so a click on a logo without an address runs
        // what that label really holds.
        UI().RunScript(name, W(name).OnMouseUp);
        UI().ProcessScripts();
    }
};

TEST_F(GameAddLogosTest, MissingFileDoesNothing)
{
    EXPECT_NO_THROW(E().LoadAddLogos(Path("AddLogo.xml")));
    EXPECT_TRUE(E().AddLogoURLs.empty());
}

TEST_F(GameAddLogosTest, FileWithoutElementsOrBrokenRaises)
{
    const std::string file = Path("AddLogo.xml");
    struct Case {
        std::string content, message;
    };
    // Neither file has an element: one is empty, the other has only the XML declaration. The
    // message is the full path followed by the text, with no blank between.
    const Case cases[] = {
        {"", file + "XML file does not has tags!"},
        {"<?xml version=\"1.0\"?>\r\n", file + "XML file does not has tags!"},
    };
    for (const Case& c : cases) {
        WriteFile("AddLogo.xml", c.content);
        // EXPECT_THROW could not compare the message, so the exception is caught by hand.
        try {
            E().LoadAddLogos(file);
            FAIL() << "no exception for " << c.content;
        } catch (const QorException& e) {
            EXPECT_EQ(e.what(), c.message);
        }
    }
    // The quote after x= is never closed. The load has to raise before it makes a label for the
    // entry.
    WriteFile("AddLogo.xml", "<AddLogos><Logo x=\"1><URL>a</URL></Logo></AddLogos>");
    EXPECT_THROW(E().LoadAddLogos(file), QorException);
    EXPECT_EQ(UI().FindObject("AddLogo0"), nullptr);
}

TEST_F(GameAddLogosTest, EntryBecomesALabelNamedByItsIndexAndOpensItsAddress)
{
    WriteFile("docs/Readme.txt", "read me");
    // Four entries, each short of something but the last: entry 0 has the wrong tag, entry 1 no
    // address, entry 2 no position.
    WriteLogos("<Other><URL>docs\\Readme.txt</URL></Other>" + Logo(At(10, 20)) + "<Logo><URL>x</URL></Logo>" +
               Logo(At(300, 400) + "<URL>docs\\Readme.txt</URL>"));
    E().LoadAddLogos(Path("AddLogo.xml"));
    // Skipped entries keep their place in the list, so the last label is AddLogo3 and its address
    // is at index 3. Numbering only the labels made would open the wrong address.
    ASSERT_EQ(E().AddLogoURLs.size(), 4u);
    EXPECT_EQ(E().AddLogoURLs[0], JoinPath(dir.string(), "docs\\Readme.txt"));
    EXPECT_EQ(E().AddLogoURLs[1], "");
    EXPECT_EQ(E().AddLogoURLs[2], JoinPath(dir.string(), "x"));
    EXPECT_EQ(UI().FindObject("AddLogo0"), nullptr) << "not named Logo";
    EXPECT_EQ(UI().FindObject("AddLogo2"), nullptr) << "no position";

    auto& logo = W<TQorLabel>("AddLogo3");
    EXPECT_EQ(logo.Left, 300);
    EXPECT_EQ(logo.Top, 400);
    EXPECT_TRUE(logo.Visible);
    EXPECT_EQ(logo.Alpha, 255);
    EXPECT_EQ(logo.PictureAlpha, 255);
    EXPECT_EQ(logo.GetParent(), UI().FindObject("WTitle"));
    const auto& children = W<TQorForm>("WTitle").Children;
    // The link has to hold both ways: the label knows its parent, and the window lists the label
    // among its children.
    EXPECT_NE(std::find(children.begin(), children.end(), &logo), children.end());
    EXPECT_EQ(logo.OnMouseUp, "ExecMethod Method=\"AddLogoMouseUp\";");
    EXPECT_EQ(W<TQorLabel>("AddLogo1").OnMouseUp, "") << "no address, no click";

    Click("AddLogo3");
    ASSERT_EQ(platform.OpenedAddresses().size(), 1u);
    EXPECT_NE(platform.OpenedAddresses()[0].find("docs/Readme.txt"), std::string::npos);
}

TEST_F(GameAddLogosTest, AddressesFromTheSettingsStoreOrAsWritten)
{
    TUserSettings(settingsPath).WriteString("Software\\Maker\\Game", "Site", "https://example.org/game");
    // A registry address is split at its dot: the key is "Software\Maker\Game" under the current
    // user, the value "Site". A value that is not there gives an empty address, not an error.
    WriteLogos(Logo(At(0, 0) + "<URL Source=\"registry\">HKEY_CURRENT_USER\\Software\\Maker\\Game.Site</URL>") +
               Logo(At(0, 0) + "<URL Source=\"web\">https://example.org/other</URL>") +
               Logo(At(0, 0) + "<URL Source=\"registry\">HKEY_CURRENT_USER\\Software\\Maker\\Game.None</URL>"));
    E().LoadAddLogos(Path("AddLogo.xml"));
    EXPECT_EQ(E().AddLogoURLs,
              (std::vector<std::string>{"https://example.org/game", "https://example.org/other", ""}));
    Click("AddLogo1");
    Click("AddLogo2");
    Click("AddLogo0");
    // Three clicks but two addresses, in click order: AddLogo2 has an empty address and opens
    // nothing.
    EXPECT_EQ(platform.OpenedAddresses(),
              (std::vector<std::string>{"https://example.org/other", "https://example.org/game"}));
}

TEST_F(GameAddLogosTest, OnlyLogoSendersWithAKnownIndexOpenAnything)
{
    WriteLogos(Logo(At(0, 0) + "<URL Source=\"web\">https://example.org/</URL>"));
    E().LoadAddLogos(Path("AddLogo.xml"));
    // With one logo only index 0 is valid. The names try another label, no number, an index past
    // the end, a digit followed by a letter, which must not be read as 0, and a negative number.
    for (const char* sender : {"WTitle_LKestruneLink", "AddLogo", "AddLogo1", "AddLogo0x", "AddLogo-1"}) {
        UI().RunScript(sender, "ExecMethod Method=\"AddLogoMouseUp\";");
        UI().ProcessScripts();
    }
    E().AddLogoMouseUp(); // no sender at all
    EXPECT_TRUE(platform.OpenedAddresses().empty());
}

TEST_F(GameAddLogosTest, PicturesLoadFromTheProgramFolderOnce)
{
    WritePng("Logo.PNG", 30, 20);
    WritePng("over.png", 31, 21);
    WriteLogos(Logo(At(5, 5) + "<Picture>Logo.PNG</Picture>") +
               Logo(At(50, 5) + "<Picture>logo.png</Picture><PictureMouseOn>over.png</PictureMouseOn>"
                                "<PictureMouseDown>Missing.png</PictureMouseDown>"));
    E().LoadAddLogos(Path("AddLogo.xml"));
    auto& first = W<TQorLabel>("AddLogo0");
    // Both spellings lead to one picture, listed once as "logo.png".
    EXPECT_EQ(first.Picture, "logo.png");
    EXPECT_EQ(first.Width, 30);
    EXPECT_EQ(first.Height, 20);
    // Without pictures of their own, the hover and pressed states take the normal one.
    EXPECT_EQ(first.MouseOverPicture, "logo.png");
    EXPECT_EQ(first.MouseDownPicture, "logo.png");
    auto& second = W<TQorLabel>("AddLogo1");
    EXPECT_EQ(second.MouseOverPicture, "over.png");
    EXPECT_EQ(second.MouseDownPicture, "Missing.png");
    EXPECT_GE(E().SurfEngine.IndexOf("logo.png"), 0);
    EXPECT_GE(E().SurfEngine.IndexOf("over.png"), 0);
    // A picture that cannot be found keeps its name in the label and in the list, but has no
    // surface.
    EXPECT_EQ(E().SurfEngine.IndexOf("Missing.png"), -1);
    EXPECT_EQ(E().AddLogoPictures, (std::vector<std::string>{"logo.png", "over.png", "Missing.png"}));
}

TEST_F(GameAddLogosTest, BrokenPictureIsLoggedAndDrawsNothing)
{
    WriteFile("bad.png", "not a picture at all");
    // The length is given because the data holds a zero byte, at which a plain C string would end.
    WriteFile("bad.jpg", std::string("\xff\xd8\xff\x00junk", 8));
    WriteLogos(Logo(At(5, 5) + "<Picture>bad.png</Picture>") + Logo(At(5, 5) + "<Picture>bad.jpg</Picture>"));
    EXPECT_NO_THROW(E().LoadAddLogos(Path("AddLogo.xml")));
    EXPECT_EQ(W<TQorLabel>("AddLogo0").Picture, "bad.png");
    EXPECT_EQ(W<TQorLabel>("AddLogo0").Width, 0);
    EXPECT_EQ(E().SurfEngine.IndexOf("bad.png"), -1);
    EXPECT_EQ(E().SurfEngine.IndexOf("bad.jpg"), -1);
    EXPECT_EQ(LogTexts().size(), 2u);
}

TEST_F(GameAddLogosTest, CaptionAndColours)
{
    // Colours are decimal with red in the lowest byte: 255 is red, 65280 (0x00FF00) green. In the
    // next entry "oops" is no number and gives 0.
    WriteLogos(Logo(At(5, 5) + "<Caption>Hi</Caption><Color Caption=\"255\" MouseOverCaption=\"65280\"/>") +
               Logo(At(5, 5) + "<Color Caption=\"oops\"/>") +
               "<Logo><Position x=\"1\" y=\"2\"/><Parent>NoSuchWindow</Parent></Logo>");
    E().LoadAddLogos(Path("AddLogo.xml"));
    auto& logo = W<TQorLabel>("AddLogo0");
    EXPECT_EQ(WideToUtf8(logo.Caption), "Hi");
    EXPECT_EQ(logo.FontName, "QorUnicode");
    // Without a picture the label takes its size from the caption, and its height is the font's
    // 12.
    EXPECT_EQ(logo.Width, 20);
    EXPECT_EQ(logo.Height, 12);
    EXPECT_EQ(logo.Color, 255);
    EXPECT_EQ(logo.MouseOverColor, 65280);
    EXPECT_EQ(W<TQorLabel>("AddLogo1").Color, 0);
    EXPECT_EQ(UI().FindObject("AddLogo2"), nullptr);
}

TEST_F(GameAddLogosTest, TitleLinkOpensTheAddressFile)
{
    E().WTitle_LKestruneLink_MouseUp();
    EXPECT_TRUE(platform.OpenedAddresses().empty()) << "no file, nothing to open";
    WriteFile("Kestrune.url", "[InternetShortcut]\r\nURL=https://example.org/\r\n");
    E().WTitle_LKestruneLink_MouseUp();
    EXPECT_EQ(platform.OpenedAddresses(), std::vector<std::string>{"https://example.org/"});
}

} // namespace
