/*
 * Drives the interface engine from outside: XML text is loaded, windows are pushed and hidden,
 * mouse, key and script input is fed in, and the tests read back what remains. The results they
 * compare are the stack of shown windows, the areas marked for redrawing, and the graphic and
 * sound calls recorded by the fixture. One engine is shared by all steps of a test, so loading
 * comes first, then showing windows. Changes and recorded calls are cleared just before the step
 * under test, because setting up leaves marks of its own.
 */
#include "interface/QorInterfaceEngine.h"

#include "InterfaceFixture.h"
#include "foundation/Files.h"
#include "interface/QorForm.h"
#include "interface/QorLabel.h"
#include "interface/QorSlider.h"
#include "platform/HeadlessPlatform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using Strings = std::vector<std::string>;

// Fixture for loading. Both the interface and the language files use the same object elements, so
// one set of helpers builds the text for either.
class QorInterfaceFile : public TInterfaceFixture {
protected:
    // Raises what loading the text raises, or "" when it loads.
    std::string LoadError(const std::string& text)
    {
        // Cases run one after another on the same engine, and a failed load keeps the objects it
        // had made. Without this the count of 1 after a failed load would include leftovers.
        Engine.Clear();
        TMemoryStream stream(text);
        try {
            Engine.LoadInterface(stream);
        } catch (const std::exception& e) {
            // The message is handed back whole, so a case can compare it letter by letter,
            // including the prefix that tells which method raised it.
            return e.what();
        }
        return "";
    }

    std::string WriteFile(const std::string& name, const std::string& objects)
    {
        // The prefix keeps these files apart from those of other tests in the shared temporary
        // directory.
        std::string path = ::testing::TempDir() + "QorInterfaceEngineTest_" + name;
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete on disk before the caller gets its path.
        std::ofstream(path, std::ios::binary) << "<QorInterface>" << objects << "</QorInterface>";
        return path;
    }
};

TEST_F(QorInterfaceFile, BuildsTheWindowsAndWidgetsItDescribes)
{
    // Four elements are written but three objects are expected: the class TQorUnknownThing is
    // skipped without an error, and so is its property that no class has.
    Load(Widget("TQorForm", "root", "WTitle", {{"Width", "300"}, {"Picture", "Title.png"}}) +
             Widget("TQorProgressBar", "WTitle", "WTitle_PBLoad", {{"Max", "10"}, {"Visible", "true"}}) +
             Widget("TQorUnknownThing", "WTitle", "Ghost", {{"NoSuchProperty", "1"}}) +
             Widget("TQorTabForm", "WTitle", "WTitle_Page", {{"TabGroup", "3"}}),
         "1.2");
    ASSERT_EQ(Engine.Count(), 3);
    EXPECT_EQ(Engine.Items()[0]->ClassName(), "TQorForm");
    EXPECT_EQ(Engine.Items()[1]->ClassName(), "TQorProgressBar");
    EXPECT_EQ(Engine.Items()[2]->ClassName(), "TQorTabForm");
    EXPECT_EQ(W("WTitle_PBLoad").GetParent(), &W("WTitle"));
    EXPECT_EQ(W("WTitle").GetParent(), nullptr);
    // The progress bar and the tab form. The skipped element leaves no empty entry in the list.
    EXPECT_EQ(W<TQorForm>("WTitle").Children.size(), 2u);
    EXPECT_EQ(Prop("WTitle_PBLoad", "Max"), "10");
    EXPECT_EQ(Prop("WTitle_Page", "TabGroup"), "3");
    // Setting properties during the load must not leave an object marked for redrawing.
    EXPECT_FALSE(W("WTitle_PBLoad").Changed);
    EXPECT_EQ(Engine.State, "");
    EXPECT_TRUE(Engine.ShownForms.empty());
    EXPECT_EQ(Engine.InterfaceFileVersion, "1.2");
    EXPECT_EQ(Engine.GetInfo(), "QorInterfaceInfo:\r\n\t\tQorInterafce XML file: V1.2\r\n\t\tQorInterfaceEngine: V3.06 "
                                "(29.06.05)\r\n\t\tQorInterfaceClasses: V3.10 (29.06.05)");

    // A new engine works before it has a platform: its clock reads 0 instead of failing. The tick
    // count follows the platform as soon as one is set.
    TQorInterfaceEngine fresh;
    EXPECT_EQ(fresh.GetTickCount(), 0u);
    THeadlessPlatform platform;
    platform.SetTickCount(1234);
    fresh.Platform = &platform;
    EXPECT_EQ(fresh.GetTickCount(), 1234u);
    EXPECT_EQ(fresh.InterfaceFileInfo, "QorInterface XML file: -");
    EXPECT_EQ(fresh.ScreenWidth, 800);
    EXPECT_EQ(fresh.ScreenHeight, 600);
}

TEST_F(QorInterfaceFile, StructuralErrorsNameWhatIsWrong)
{
    // Errors found before the class of an element is known carry the first prefix alone; later
    // ones add the class name, as in the second prefix.
    const std::string p = "[TQorInterfaceEngine.CreateInterfaceObjects] ";
    const std::string q = p + "[ClassName:TQorForm] ";
    // Each case breaks one rule of the format, going inwards from the first element to the
    // attributes of a property. An empty Name is reported in the same words as a missing
    // ParentName. An empty text is an error, while a lone element without children is not.
    struct {
        std::string text, error;
    } cases[] = {
        {"", p + "XML file does not has tags!"},
        {"<Other><o c=\"TQorForm\"/></Other>", p + "XML file does not has \"QorInterface\" tag!"},
        {"<QorInterface><x/></QorInterface>", p + "QorInterface XML file contains wrong tag!"},
        {"<QorInterface><o/></QorInterface>", p + "Tag <o> has wrong number of attributes!"},
        {"<QorInterface><o k=\"TQorForm\"><p n=\"Name\">A</p></o></QorInterface>",
         p + "Tag <o> does not has \"c\" attribute!"},
        {"<QorInterface><o c=\"TQorForm\"/></QorInterface>", p + "Tag <o> does not has subtags!"},
        {"<QorInterface><o c=\"TQorForm\"><q/></o></QorInterface>", q + "Tag <o> contains wrong subtag!"},
        {"<QorInterface><o c=\"TQorForm\"><p>x</p></o></QorInterface>", q + "Tag <p> has wrong number of attributes!"},
        {"<QorInterface><o c=\"TQorForm\"><p m=\"Name\">x</p></o></QorInterface>",
         q + "Tag <p> does not has \"n\" attribute!"},
        {"<QorInterface><o c=\"TQorDefaults\"><p n=\"Line\">a;b;c</p></o></QorInterface>",
         p + "[ClassName:TQorDefaults] Tag <p> has wrong \"n\" attribute value!"},
        {"<QorInterface><o c=\"TQorLabel\"><p n=\"Name\">L</p></o></QorInterface>",
         p + "[ClassName:TQorLabel] Attribute <n> does not has Name: \"ParentName\" or \"Name\"!"},
        {"<QorInterface><o c=\"TQorForm\"><p n=\"ParentName\">r</p><p n=\"Name\"></p></o></QorInterface>",
         q + "Attribute <n> does not has Name: \"ParentName\" or \"Name\"!"},
        // A first element without children loads nothing, whatever its name.
        {"<QorInterface/>", ""},
        {"<Other/>", ""},
    };
    // The text is printed on failure, since the loop gives no other sign of which case went wrong.
    for (const auto& c : cases)
        EXPECT_EQ(LoadError(c.text), c.error) << c.text;

    // The objects made before the error remain; an unknown property ends the load.
    EXPECT_NE(LoadError("<QorInterface>" + Widget("TQorForm", "root", "A", {}) + "<x/></QorInterface>"), "");
    // The window A made before the wrong tag is still there, so a caller that catches the error
    // has a partly filled engine.
    EXPECT_EQ(Engine.Count(), 1);
    EXPECT_NE(LoadError("<QorInterface>" + Widget("TQorForm", "root", "A", {{"Colour", "1"}}) + "</QorInterface>"), "");
    // The state is put back even when the load ends in an exception.
    EXPECT_EQ(Engine.State, "");
}

TEST_F(QorInterfaceFile, DefaultLinesFillWhatAnObjectDoesNotSet)
{
    // The default lines stand between the objects on purpose. "Before" is made ahead of them and
    // still gets its values, so defaults are applied once the objects exist. "After" sets its
    // picture in lower case, which must count as set, or Step.png would replace Own.png.
    Load(Widget("TQorProgressBar", "root", "Before", {}) +
         O("TQorDefaults", {{"DefLine", "TQorProgressBar; BarPicture ;Step.png"}, {"DefLine", "TQorProgressBar;Style;a;b"},
                            {"DefLine", "TQorForm;Width;640"}}) +
         Widget("TQorProgressBar", "root", "After", {{"barpicture", "Own.png"}}) + Widget("TQorTabForm", "root", "Tab", {}) +
         Widget("TQorForm", "root", "Plain", {}));
    EXPECT_EQ(Prop("Before", "BarPicture"), "Step.png");
    // The first two semicolons split the line and the rest belongs to the value:
    // "TQorProgressBar;Style;a;b" gives the value "a;b".
    EXPECT_EQ(Prop("Before", "Style"), "a;b");
    EXPECT_EQ(Prop("After", "BarPicture"), "Own.png");
    EXPECT_EQ(Prop("Plain", "Width"), "640");
    EXPECT_EQ(Prop("Tab", "Width"), "0"); // derived classes are not included

    // Blanks are trimmed from the class and the property name but kept in the value. Each part
    // ends with a line break, which is why a value may not contain one itself.
    EXPECT_EQ(Engine.DefLinePars(" A ; B ; c ;d"), "A\r\nB\r\n c ;d\r\n");
    // Catches StandardException alone; an exception of another type that does not derive from it
    // escapes and fails the test.
    auto error = [](auto&& call) -> std::string {
        try {
            call();
        } catch (const StandardException& e) {
            return e.what();
        }
        return "";
    };
    // One semicolon gives a class and a property but no value, so the search for the second one
    // fails.
    EXPECT_EQ(error([&] { Engine.DefLinePars("TQorLabel;Color"); }),
              "[TQorInterfaceEngine.DefLinePars] \";\" not found!");
    // The line break inside the value makes four lines out of three parts, and the count is
    // checked before anything is applied.
    EXPECT_EQ(error([&] { Engine.ApplyDefaultLine("A;B;two\r\nlines"); }),
              "[TQorInterfaceEngine.ApplyDefaultLine] DefLine does not have 3 parameters!");
}

TEST_F(QorInterfaceFile, TabOrdersAreTakenAsWrittenAndListedAfterLoading)
{
    // A asks for place 1 while it is the first control in the window. Fitting the number to the
    // list at that moment would turn it into 0, so orders are kept as written and the list is
    // sorted after the load.
    Load(Widget("TQorForm", "root", "W", {}) + Widget("TTestFocusable", "W", "A", {{"TabOrder", "1"}}) +
         Widget("TTestFocusable", "W", "B", {{"TabOrder", "0"}}));
    auto& list = W<TQorForm>("W").TabList;
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->GetName(), "B");
    EXPECT_EQ(list[1]->GetName(), "A");
    EXPECT_EQ(Prop("A", "TabOrder"), "1");
}

TEST_F(QorInterfaceFile, LanguageFilesAreUndoneByTheRestore)
{
    Load(Widget("TQorForm", "root", "W", {{"Picture", "En.png"}, {"Width", "100"}}) +
         Widget("TQorProgressBar", "W", "PB", {{"BarPicture", "Bar.png"}, {"Visible", "true"}}));
    // The German file writes "visible" in lower case and the French one "Visible"; both must reach
    // the same saved value.
    std::string de = WriteFile("de.xml", O("TQorForm", {{"Name", "W"}, {"Picture", "De.png"}}) +
                                             O("TQorProgressBar", {{"Name", "PB"}, {"visible", "false"}}));
    // "Nobody" does not exist in the interface. Its entry is passed over, the one after it is
    // still applied, and no record is made for it.
    std::string fr = WriteFile("fr.xml", O("TQorForm", {{"Name", "W"}, {"picture", "Fr.png"}, {"Width", "120"}}) +
                                             O("TQorProgressBar", {{"Name", "Nobody"}, {"Style", "x"}}) +
                                             O("TQorProgressBar", {{"Name", "PB"}, {"Visible", "true"}}));
    Engine.ApplyXMLFile(de);
    EXPECT_EQ(Prop("W", "Picture"), "De.png");
    EXPECT_EQ(Prop("PB", "Visible"), "False");
    // The first language is undone before the second is applied, so a property that the second
    // file does not mention would not keep its earlier translation.
    Engine.RestoreModProps();
    Engine.ApplyXMLFile(fr);
    EXPECT_EQ(Prop("W", "Picture"), "Fr.png");
    EXPECT_EQ(Prop("W", "Width"), "120");
    Engine.RestoreModProps();
    EXPECT_EQ(Prop("W", "Picture"), "En.png");
    EXPECT_EQ(Prop("W", "Width"), "100");
    EXPECT_EQ(Prop("PB", "Visible"), "True");
    // The three are Picture and Width of W and Visible of PB. Records outlive the restore, so
    // switching languages repeatedly does not lengthen the list.
    EXPECT_EQ(Engine.ModProps.Tags.size(), 3u); // one record per object and property, whatever the letter case
    const TQorXMLTag& first = *Engine.ModProps.Tags[0];
    EXPECT_EQ(first.Name, "ModProp");
    EXPECT_EQ(first.Attributes[0]->Name, "Object");
    EXPECT_EQ(first.Attributes[1]->Name, "Prop");
    // The record holds the value from the interface file, not one from a language file; otherwise
    // a restore would bring back a translation.
    EXPECT_EQ(first.Value, "En.png");
}

TEST_F(QorInterfaceFile, AMalformedLanguageEntryEndsThePassQuietly)
{
    Load(Widget("TQorForm", "root", "A", {}) + Widget("TQorForm", "root", "B", {}));
    // The second entry names B correctly but then has a property tag without its "n" attribute.
    std::string bad = WriteFile("bad.xml", O("TQorForm", {{"Name", "A"}, {"Style", "one"}}) +
                                               "<o c=\"TQorForm\"><p n=\"Name\">B</p><p>x</p></o>");
    // No exception comes out. What was applied before the bad entry stays, so A is changed and B
    // is not.
    Engine.ApplyXMLFile(bad);
    EXPECT_EQ(Prop("A", "Style"), "one");
    EXPECT_EQ(Prop("B", "Style"), "");

    std::string other = ::testing::TempDir() + "QorInterfaceEngineTest_other.xml";
    std::ofstream(other, std::ios::binary) << "<Lang>" << O("TQorForm", {{"Name", "A"}, {"Style", "two"}}) << "</Lang>";
    // Well-formed entries under another first element are ignored as a whole, which is why A keeps
    // "one".
    Engine.ApplyXMLFile(other);
    EXPECT_EQ(Prop("A", "Style"), "one");
}

// Fixture for the window stack. A fills the screen, B covers 100:100 to 300:200, C is a small
// window outside B, and D has no size. These positions decide the redraw areas computed below. L
// is a button and serves as a name that is not a window.
class QorInterfaceStack : public TInterfaceFixture {
protected:
    void SetUp() override
    {
        Load(Widget("TQorForm", "root", "A", {{"Width", "800"}, {"Height", "600"}}) +
             Widget("TQorForm", "root", "B", {{"Left", "100"}, {"Top", "100"}, {"Width", "200"}, {"Height", "100"}}) +
             Widget("TQorForm", "root", "C", {{"Left", "50"}, {"Top", "60"}, {"Width", "10"}, {"Height", "10"}}) +
             Widget("TQorForm", "root", "D", {}) + Widget("TTestButton", "A", "L", {}));
    }
    // Names from the bottom of the stack to the top.
    Strings Shown()
    {
        Strings names;
        for (auto* form : Engine.ShownForms)
            names.push_back(form->GetName());
        return names;
    }
    void ShowABC()
    {
        for (const char* name : {"A", "B", "C"})
            Engine.ShowModal(name);
        // Showing windows marks them as changed and asks for the bump layer. Both are reset so
        // that a test sees the effects of its own calls.
        Engine.ClearChanges();
        Engine.BumpMapsDue = false;
    }
};

TEST_F(QorInterfaceStack, ShowModalPushesEachWindowOnce)
{
    ShowABC();
    // A is already in the stack: it is neither pushed twice nor brought to the top, and the bump
    // layer is not asked for again.
    Engine.ShowModal("A");
    Engine.ShowModal("Nobody");
    Engine.ShowModal("L"); // not a window
    EXPECT_EQ(Shown(), (Strings{"A", "B", "C"}));
    EXPECT_FALSE(Engine.BumpMapsDue);
    Engine.ShowModal("D");
    EXPECT_EQ(Engine.GetTopForm(), &W("D"));
    EXPECT_TRUE(W("D").Visible);
    EXPECT_TRUE(W("D").Changed);
    EXPECT_TRUE(Engine.BumpMapsDue);
}

TEST_F(QorInterfaceStack, HideModalHidesEverythingAboveToo)
{
    ShowABC();
    Engine.HideModal("B");
    EXPECT_EQ(Shown(), Strings{"A"});
    EXPECT_FALSE(W("B").Visible);
    EXPECT_FALSE(W("C").Visible);
    EXPECT_TRUE(W("A").Changed);
    // B's area and C's, which lies outside it: neither stays on the screen.
    EXPECT_EQ(W("A").OldRect, Rect(50, 60, 300, 200));
    EXPECT_TRUE(Engine.BumpMapsDue);
    TRects rects;
    Engine.GetChangedRects(rects);
    // The window that comes to the top reports its old area first and its present one second. The
    // old area carries the space freed by the hidden windows.
    EXPECT_EQ(rects, (TRects{Rect(50, 60, 300, 200), Rect(0, 0, 800, 600)}));

    // A window inside the one hidden, or of no size, adds nothing to its area.
    W("C").SetPosition(120, 110);
    // C now covers 120:110 to 130:120, inside B. D lies at 0:0 without a size; if it counted, the
    // area would stretch to the corner of the screen.
    Engine.ShowModal("B");
    Engine.ShowModal("C");
    Engine.ShowModal("D");
    Engine.ClearChanges();
    Engine.HideModal("B");
    EXPECT_EQ(W("A").OldRect, Rect(100, 100, 300, 200));

    // The new top window that moved in the same frame keeps its old area too.
    Engine.ShowModal("B");
    Engine.ClearChanges();
    // The move stores A's old place, 0:0 to 800:600. Hiding B must join its area to that one and
    // not overwrite it, or the strip A has left would not be redrawn.
    W("A").SetPosition(0, 20);
    Engine.HideModal("B");
    EXPECT_EQ(W("A").OldRect, Rect(0, 0, 800, 600));
    W("C").SetPosition(900, 700);
    Engine.ShowModal("C");
    Engine.ClearChanges();
    W("A").SetPosition(0, 0);
    Engine.HideModal("C");
    // A's old place is 0:20 to 800:620 and C covers 900:700 to 910:710. The rectangle around both
    // is 0:20 to 910:710.
    EXPECT_EQ(W("A").OldRect, Rect(0, 20, 910, 710));

    // Names not on the stack, and an empty stack, change nothing.
    Engine.HideModal("C");
    Engine.HideModal("Nobody");
    EXPECT_EQ(Shown(), Strings{"A"});
    Engine.HideModalList();
    EXPECT_TRUE(Shown().empty());
    Engine.HideTopModal();
    Engine.HideModalList();
    // With an empty stack there is no top window to replace, so B is not shown either.
    Engine.ChangeTopModal("B");
    EXPECT_TRUE(Shown().empty());
}

// Buttons in two windows at the same place, the second window above the first.
class QorInterfaceMouseOver : public TInterfaceFixture {
protected:
    // The buttons and the slider overlap at 20:20, so one mouse position reaches every one of them
    // that gets the mouse. A_Inner is a window inside A, which makes the light pass through one
    // more level.
    void SetUp() override
    {
        const TProps window = {{"Width", "800"}, {"Height", "600"}, {"Visible", "true"}};
        const TProps button = {{"Left", "10"},         {"Top", "10"},         {"Visible", "true"},
                               {"Width", "100"},       {"Height", "30"},
                               {"Picture", "Up.png"},  {"MouseOverPicture", "On.png"}};
        Load(Widget("TQorForm", "root", "A", window) + Widget("TQorLabel", "A", "A_B", button) +
             Widget("TQorForm", "A", "A_Inner", window) + Widget("TQorLabel", "A_Inner", "A_Inner_B", button) +
             Widget("TQorSlider", "A", "A_S", {{"Visible", "true"}, {"Left", "10"}, {"Top", "10"}, {"Width", "200"}, {"Height", "20"}}) +
             Widget("TQorForm", "root", "B", window) + Widget("TQorLabel", "B", "B_B", button));
    }

    // The picture a button draws now: what the player sees of it.
    std::string Looks(const std::string& name)
    {
        Graphic.Calls.clear();
        W<TQorLabel>(name).Draw();
        // A recorded call reads "Draw(Up.png,...". Skipping the five characters of "Draw(" and
        // taking six leaves the picture name; both pictures used here have names of six
        // characters.
        return Graphic.Calls.empty() ? "" : Graphic.Calls.front().substr(5, 6);
    }
};

TEST_F(QorInterfaceMouseOver, AButtonStaysLitOnlyWhileItsWindowGetsTheMouse)
{
    Engine.ShowModal("A");
    Engine.MouseMove(0, 20, 20);
    ASSERT_EQ(Looks("A_B"), "On.png");
    ASSERT_EQ(Looks("A_Inner_B"), "On.png");
    ASSERT_TRUE(W<TQorSlider>("A_S").BarMouseOver);

    // A window opens over it (the button's click opened it): the button
    // beneath no longer gets the mouse and shows so.
    Engine.ShowModal("B");
    // Opening a window must put out the lights in the window beneath, in its inner window and in
    // the slider, without waiting for a mouse event they will not get.
    EXPECT_EQ(Looks("A_B"), "Up.png");
    EXPECT_EQ(Looks("A_Inner_B"), "Up.png");
    EXPECT_FALSE(W<TQorSlider>("A_S").BarMouseOver);

    // The window above closes with its own button lit; shown again, it
    // lights nothing until the mouse moves over it.
    Engine.MouseMove(0, 20, 20);
    ASSERT_EQ(Looks("B_B"), "On.png");
    Engine.HideTopModal();
    EXPECT_EQ(Looks("A_B"), "Up.png") << "the mouse has not moved since";
    Engine.ShowModal("B");
    EXPECT_EQ(Looks("B_B"), "Up.png");
    Engine.MouseMove(0, 21, 20);
    EXPECT_EQ(Looks("B_B"), "On.png");
}

TEST_F(QorInterfaceStack, ChangeModalReplacesWindows)
{
    ShowABC();
    // Without HideForm the command replaces the top window, so C gives way to D. The script is
    // queued here and takes effect in ProcessScripts.
    Engine.RunScript("L", "ChangeModal ShowForm=\"D\";");
    Engine.ProcessScripts();
    EXPECT_EQ(Shown(), (Strings{"A", "B", "D"}));
    // Hiding B takes D above it along before C is shown, which leaves A and C.
    Engine.RunScript("L", "ChangeModal ShowForm=\"C\" HideForm=\"B\";");
    Engine.ProcessScripts();
    EXPECT_EQ(Shown(), (Strings{"A", "C"}));
    Engine.ChangeModal("D", "Nobody"); // nothing hidden, so nothing shown
    EXPECT_EQ(Shown(), (Strings{"A", "C"}));
    // Together the two commands remove C and leave A: written with an attribute, HideModalList
    // does not empty the stack as the plain form does further down.
    Engine.RunScript("L", "HideModal;HideModalList Form=\"x\";");
    Engine.ProcessScripts();
    EXPECT_EQ(Shown(), Strings{"A"});
    Engine.RunScript("L", "ShowModal Form=\"B\";HideModalList;");
    Engine.ProcessScripts();
    EXPECT_TRUE(Shown().empty());
}

TEST_F(QorInterfaceStack, DeletingObjectsLeavesNoneBehind)
{
    ShowABC();
    Engine.DeleteObjectByName("L");
    EXPECT_EQ(Engine.FindObject("L"), nullptr);
    EXPECT_TRUE(W<TQorForm>("A").Children.empty());
    // Unlike hiding, deleting takes just this window out of the stack; C above it stays shown.
    Engine.DeleteObjectByName("B"); // shown, but not on top
    EXPECT_EQ(Shown(), (Strings{"A", "C"}));
    Engine.DeleteObjectByName("Nobody");
    Engine.Clear();
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(Engine.Count(), 0);
}

TEST_F(QorInterfaceStack, DeletingAWindowDeletesItsChildren)
{
    // The windows from SetUp would spoil the counts below.
    Engine.Clear();
    // Five objects: B2 sits two levels below W, and B3 names a parent that does not exist, which
    // the load accepts.
    Load(Widget("TQorForm", "root", "W", {}) + Widget("TTestButton", "W", "B1", {}) + Widget("TQorForm", "W", "P", {}) +
         Widget("TTestButton", "P", "B2", {}) + Widget("TTestButton", "Loose", "B3", {}));
    Engine.ShowModal("W");
    // Queued in the name of B1, which is deleted with W; the engine may not keep a pointer to it
    // as the sender.
    Engine.RunScript("B1", "PlaySound Sound=\"x\";");
    Engine.DeleteObjectByName("W");
    // W goes with its direct children B1 and P. The deletion does not reach the children of P, so
    // B2 has to lose its parent pointer instead of keeping one to a deleted window.
    EXPECT_EQ(Engine.Count(), 2); // B2 stays, without a parent, as does B3
    EXPECT_NE(Engine.FindObject("B2"), nullptr);
    EXPECT_EQ(Engine.FindObject("B2")->GetParent(), nullptr);
    EXPECT_EQ(Engine.Sender, nullptr);
    EXPECT_TRUE(Shown().empty());
    Engine.DeleteObjectByName("B3"); // no parent and no window
    EXPECT_EQ(Engine.Count(), 1);
}

// Fixture for scripts. The host publishes three handlers: one records its call, one throws, and
// one queues a further script while the queue is running.
class QorInterfaceScripts : public TInterfaceFixture {
protected:
    TQorMethodOwner Host;
    Strings Called;

    void SetUp() override
    {
        Load(Widget("TQorForm", "root", "A", {{"Width", "800"}, {"Height", "600"}}) +
             Widget("TTestButton", "A", "Btn",
                    {{"Width", "10"}, {"Height", "10"}, {"Visible", "true"}, {"SoundMouseDown", "Click.ogg"}}) +
             Widget("TQorForm", "root", "B", {}));
        Engine.MethodOwner = &Host;
        Host.PublishMethod("WTitle_BQuit_MouseUp", [this] { Called.push_back("quit"); });
        Host.PublishMethod("Fail", [] { throw std::runtime_error("handler failed"); });
        Host.PublishMethod("Queue", [this] { Engine.RunScript("Btn", "PlaySound Sound=\"late\";"); });
        Engine.ShowModal("A");
        // Drops the calls recorded while setting up, so each test starts with an empty list.
        TakeCalls();
    }
    // Queues a script in the name of the button and runs it at once, without needing an event.
    void Run(const std::string& script)
    {
        Engine.RunScript("Btn", script);
        Engine.ProcessScripts();
    }
};

TEST_F(QorInterfaceScripts, CommandsEndAtSemicolonsOutsideQuotes)
{
    // The last command has no closing semicolon and is therefore not run: B stays hidden.
    Run("PlaySound Sound=\"a\";ShowModal Form=\"B\"");
    EXPECT_EQ(TakeCalls(), Strings{"PlaySound(a)"});
    EXPECT_EQ(Engine.GetTopForm(), &W("A"));

    // The semicolon inside the quotes belongs to the value. The second command names an object
    // that does not exist and is passed over.
    Run("SetProp Object=\"Btn\" Prop=\"Style\" Value=\"x;y\";SetProp Object=\"Nobody\" Prop=\"Style\" Value=\"z\";");
    EXPECT_EQ(W("Btn").Style, "x;y");

    // A blank after ";" gives a command without a name; unknown names and
    // commands without their arguments do nothing.
    Run("PlaySound Sound=\"b\"; PlaySound Sound=\"c\";playsound Sound=\"d\";PlaySound;SetProp Object=\"Btn\";");
    // Of five commands one plays. "playsound" fails because command names, unlike property names,
    // depend on the letter case.
    EXPECT_EQ(TakeCalls(), Strings{"PlaySound(b)"});

    // A blank between the last argument and the semicolon is malformed and raises an error, in
    // contrast to the blank after a semicolon above.
    EXPECT_THROW(Engine.RunScript("Btn", "PlaySound Sound=\"a\" ;"), StandardException);
    Engine.ClearScripts();
    Engine.RunScript("Btn", "");
    EXPECT_TRUE(Engine.Scripts.Tags.empty());
}

TEST_F(QorInterfaceScripts, ExecMethodCallsTheHostsHandlerByName)
{
    // Method names are found whatever their letter case, and a name that is not published is
    // ignored.
    Run("ExecMethod Method=\"wtitle_bquit_mouseup\";ExecMethod Method=\"Nothing\";");
    EXPECT_EQ(Called, Strings{"quit"});
    // A missing owner is accepted as well and calls nothing.
    ExecMethod(nullptr, "WTitle_BQuit_MouseUp");
    ExecMethod(&Host, std::string(300, 'x'));
    std::string longName(255, 'y');
    Host.PublishMethod(longName, [this] { Called.push_back("long"); });
    // The name has 258 characters; cut to 255 it equals the published one, so the handler runs.
    ExecMethod(&Host, longName + "zzz"); // cut to 255 characters
    EXPECT_EQ(Called, (Strings{"quit", "long"}));
}

TEST_F(QorInterfaceScripts, ScriptsRunAfterTheEventThatQueuedThem)
{
    // The press at 5:5 hits the button, which queues its sound. The queue is run before MouseDown
    // returns, so the sound is recorded and nothing is left waiting.
    Engine.MouseDown(TMouseButton::mbLeft, ssLeft, 5, 5);
    EXPECT_EQ(TakeCalls(), Strings{"PlaySound(Click.ogg)"});
    EXPECT_EQ(Engine.Sender, &W("Btn"));
    EXPECT_TRUE(Engine.Scripts.Tags.empty());

    // Queued while no window is shown: waits for the next routed event.
    Engine.HideModalList();
    Engine.RunScript("Btn", "ShowModal Form=\"B\";");
    uint16_t key = 'A';
    Engine.KeyDown(key, 0);
    // Without a shown window the key is not routed, and the queue is not run either.
    EXPECT_EQ(Engine.Scripts.Tags.size(), 1u);
    EXPECT_TRUE(Engine.ShownForms.empty());
    Engine.ShowModal("A");
    // The point lies inside A but outside the button, so the event queues nothing of its own; what
    // shows B is the script that was waiting.
    Engine.MouseMove(0, 400, 400);
    EXPECT_EQ(Engine.GetTopForm(), &W("B"));

    // Scripts queued by a handler while the queue runs are dropped.
    Run("ExecMethod Method=\"Queue\";");
    EXPECT_TRUE(Engine.Scripts.Tags.empty());
    EXPECT_TRUE(TakeCalls().empty());
}

TEST_F(QorInterfaceScripts, AFailingScriptPassesItsErrorAndIsNotRunAgain)
{
    Engine.RunScript("Btn", "PlaySound Sound=\"a\";ExecMethod Method=\"Fail\";");
    Engine.RunScript("Btn", "PlaySound Sound=\"b\";");
    // The error of the handler reaches the caller. The queue must be emptied all the same, or each
    // later event would meet the failing command again.
    EXPECT_THROW(Engine.ProcessScripts(), std::runtime_error);
    EXPECT_TRUE(Engine.Scripts.Tags.empty());
    // The next event runs only what it queues itself.
    Engine.MouseDown(TMouseButton::mbLeft, ssLeft, 5, 5);
    // The first sound was played before the failure. The script with "b" was queued behind it and
    // is lost with the rest.
    EXPECT_EQ(TakeCalls(), (Strings{"PlaySound(a)", "PlaySound(Click.ogg)"}));

    // An unknown object is ignored, but an unknown property of an existing object raises an error.
    EXPECT_THROW(Run("SetProp Object=\"Btn\" Prop=\"NoSuch\" Value=\"1\";"), EPropertyError);
    EXPECT_TRUE(Engine.Scripts.Tags.empty());

    // A malformed command queues none of its script.
    EXPECT_THROW(Engine.RunScript("Btn", "PlaySound Sound=\"c\";ShowModal Form=B;"), StandardException);
    EXPECT_TRUE(Engine.Scripts.Tags.empty());
    // The sound "c" stood before the malformed command and was valid by itself; an event that runs
    // the queue shows that it was not kept.
    Engine.MouseMove(0, 400, 400);
    EXPECT_TRUE(TakeCalls().empty());
    EXPECT_EQ(Engine.GetTopForm(), &W("A"));
}

// Fixture for one frame. Positions add up through the parents: P lies at 60:10 on the screen and
// PB in its corner. "Hidden" is not visible and should turn up in no result.
class QorInterfaceFrame : public TInterfaceFixture {
protected:
    void SetUp() override
    {
        Load(Widget("TQorForm", "root", "A",
                    {{"Left", "10"}, {"Top", "10"}, {"Width", "100"}, {"Height", "100"}, {"Picture", "A.png"},
                     {"BumpMapPicture", "ABump.png"}}) +
             Widget("TTestButton", "A", "B", {{"Width", "10"}, {"Height", "10"}, {"Visible", "true"}, {"Picture", "B.png"}}) +
             Widget("TTestButton", "A", "Hidden", {{"Picture", "H.png"}}) +
             Widget("TQorForm", "A", "P", {{"Left", "50"}, {"Width", "40"}, {"Height", "40"}, {"Visible", "true"}}) +
             Widget("TTestButton", "P", "PB", {{"Width", "5"}, {"Height", "5"}, {"Visible", "true"}}) +
             Widget("TQorForm", "root", "Top", {{"Picture", "Top.png"}}));
        Engine.ShowModal("A");
        Engine.ShowModal("Top");
        Engine.ClearChanges();
        TakeCalls();
    }
};

TEST_F(QorInterfaceFrame, ChangedRectanglesOfTheShownWindows)
{
    W("B").SetPictureAlpha(9); // changed, not moved: one rectangle
    W("PB").SetLeft(3);        // moved, one level down: two
    W("Top").Visible = false;  // shown but hidden: still reports
    W("Top").Invalidate();
    TRects rects;
    Engine.GetChangedRects(rects);
    // The order is part of the check. A moved child gives its new place before its old one: PB at
    // 63 and then at 60. Top gives two rectangles like any changed window, both empty because it
    // has no size.
    EXPECT_EQ(rects, (TRects{Rect(10, 10, 20, 20), Rect(63, 10, 68, 15), Rect(60, 10, 65, 15), Rect(0, 0, 0, 0),
                             Rect(0, 0, 0, 0)}));

    // A changed window reports its old and new rectangles instead of its children's.
    Engine.ClearChanges();
    W("PB").SetLeft(4);
    W("A").SetLeft(20);
    rects.clear();
    Engine.GetChangedRects(rects);
    // PB has changed too but is left out, since redrawing both places of A covers it.
    EXPECT_EQ(rects, (TRects{Rect(10, 10, 110, 110), Rect(20, 10, 120, 110)}));
}

TEST_F(QorInterfaceFrame, DrawsTheBumpLayerWhenDueAndTheShownWindows)
{
    W("Top").Visible = false;
    Engine.BumpMapsDue = true;
    W("B").Invalidate();
    Engine.DrawInterface();
    // The bump layer comes first, then the pictures, and PostFormDraw closes the window after its
    // children. P has a bump call without pictures, while PB inside it has none. Top is skipped
    // because it is not visible.
    EXPECT_EQ(TakeCalls(),
              (Strings{"DrawBumpMap(A.png,ABump.png,10,10)", "DrawBumpMap(B.png,,10,10)", "DrawBumpMap(,,60,10)",
                       "Draw(A.png,ABump.png,bmNormal,10,10,255,whole)", "Draw(B.png,,bmNormal,10,10,255,whole)",
                       "PostFormDraw(A)"}));
    // Drawing uses up the request and the change marks, so the second call below leaves out the
    // bump layer but still draws the pictures.
    EXPECT_FALSE(Engine.BumpMapsDue);
    EXPECT_FALSE(W("B").Changed);
    EXPECT_EQ(W("B").OldRect, Rect(0, 0, 0, 0));
    Engine.DrawInterface();
    EXPECT_EQ(TakeCalls(), (Strings{"Draw(A.png,ABump.png,bmNormal,10,10,255,whole)",
                                    "Draw(B.png,,bmNormal,10,10,255,whole)", "PostFormDraw(A)"}));
}

TEST_F(QorInterfaceFrame, TimersStepTheTopWindowAndItsVisibleChildWindows)
{
    // One counting widget in the window, one in its inner window and one in the window on top;
    // each count tells how often that place was reached.
    auto& inA = AddTimer("A", "TQorHint", "T1");
    auto& inP = AddTimer("P", "TQorMoving", "T2");
    auto& inTop = AddTimer("Top", "TQorEdit", "T3");
    Engine.UpdateTimers();
    EXPECT_EQ(inTop.Steps, 1);
    EXPECT_EQ(inA.Steps, 0); // lower in the stack
    // A becomes the top window, so its timers start to step, and with them those of P, which is
    // visible inside it.
    Engine.HideTopModal();
    Engine.UpdateTimers();
    EXPECT_EQ(inA.Steps, 1);
    EXPECT_EQ(inP.Steps, 1);
    // A hidden inner window is passed over while its parent goes on: the count in A rises to 2 and
    // the one in P stays at 1.
    W("P").Visible = false;
    W("A").Visible = true;
    Engine.UpdateTimers();
    EXPECT_EQ(inA.Steps, 2);
    EXPECT_EQ(inP.Steps, 1);
    W("A").Visible = false; // shown but hidden: nothing steps
    Engine.UpdateTimers();
    EXPECT_EQ(inA.Steps, 2);
    EXPECT_EQ(inTop.Steps, 1);
}

} // namespace
