/*
 * Exercises objects whose properties are read and written as text by name, the registry that finds
 * their classes, and the engine that owns them. The small classes at the top publish property
 * tables, each extending its ancestor's. Because CreateObject looks classes up by name, the
 * fixture registers them before a test creates anything. The tests then go through SetProperty and
 * GetProperty, and look at the C++ fields directly to confirm what was stored. Later tests cover
 * naming, parent links resolved from names, deletion, and the UTF-8 conversions behind the
 * wide-string properties.
 */
#include "foundation/QorBaseClasses.h"

#include <gtest/gtest.h>

namespace {

// The value names serve as the property's text form: input matches them in any letter case, output
// uses the spelling given here, and an ordinal such as "1" is refused.
QOR_ENUM(TTestShape, tsCircle, tsSquare, tsTriangle)

// One published property of each kind, and one written through a setter.
class TTestWidget : public TQorObject {
    QOR_OBJECT(TTestWidget, TQorObject)
public:
    int32_t Count = 0;
    uint8_t Alpha = 255;
    bool Visible = false;
    TTestShape Shape = tsSquare;
    std::string Picture;
    std::u16string Caption; // published in its UTF-8 form
    std::u16string Hint;
    int32_t Width = 0;
    // Counts setter calls, which tells a write through SetWidth from a direct store into Width.
    int WidthWrites = 0;
    TQorObject* Buddy = nullptr; // a reference of its own, dropped by ForgetObject

    void SetWidth(int32_t value)
    {
        Width = value;
        ++WidthWrites;
    }
    std::string GetCaptionText() const { return WideToUtf8(Caption); }
    void SetCaptionText(const std::string& text) { Caption = Utf8ToWide(text); }

    // Buddy is known only to this class, so the engine can reach it only through this virtual
    // call. The inherited call has to stay, or the ancestor would not get to handle the same
    // departing object.
    void ForgetObject(const TQorObject* gone) override
    {
        if (Buddy == gone)
            Buddy = nullptr;
        inherited::ForgetObject(gone);
    }
};

QOR_PUBLISH(TTestWidget)
{
    // The order here is the order Properties() reports, following the ancestor's ParentName, Name
    // and Tag.
    return {
        QOR_PROP(Count),
        QOR_PROP(Alpha),
        QOR_PROP(Visible),
        QOR_PROP(Shape),
        QOR_PROP(Picture),
        QorUtf8Prop<Self>("Caption", &Self::GetCaptionText, &Self::SetCaptionText),
        QOR_PROP(Hint),
        QOR_PROP(Width, SetWidth),
    };
}

// Extends the table and publishes an ancestor's property again with a writer.
class TTestButton : public TTestWidget {
    QOR_OBJECT(TTestButton, TTestWidget)
public:
    bool Pressed = false;
    std::string Script; // published write-only, as "Run"
    void Run(const std::string& script) { Script = script; }
    int CountWrites = 0;
    void SetCount(int32_t value)
    {
        Count = value;
        ++CountWrites;
    }
};

QOR_PUBLISH(TTestButton)
{
    // Count already has an entry from the ancestor, and this one takes over that slot instead of
    // adding a second. Run has no getter, so reading it raises EPropertyError.
    return {QOR_PROP(Pressed), QOR_PROP(Count, SetCount), QorWriteOnlyProp<Self>("Run", &Self::Run)};
}

// Counts its destructions and tells the order.
std::vector<std::string>* g_freed = nullptr;
class TTestTracked : public TQorObject {
    QOR_OBJECT(TTestTracked, TQorObject)
public:
    // Records the name only while a test has pointed g_freed at a vector. The name can still be
    // read here because the base part is destroyed after this body.
    ~TTestTracked() override
    {
        if (g_freed)
            g_freed->push_back(GetName());
    }
};
QOR_PUBLISH(TTestTracked) { return {}; }

// Publishes "Size" and "size", which clash because property names ignore letter case. Registered
// leaves this class out, since merely calling its StaticClass() throws.
class TTestTwice : public TQorObject {
    QOR_OBJECT(TTestTwice, TQorObject)
public:
    int32_t Size = 0;
};
QOR_PUBLISH(TTestTwice) { return {QOR_PROP(Size), QorProp<Self>("size", &Self::Size)}; }

struct Registered {
    Registered()
    {
        QorClassReg().Add(TTestWidget::StaticClass());
        QorClassReg().Add(TTestButton::StaticClass());
        QorClassReg().Add(TTestTracked::StaticClass());
    }
};

class QorEngineTest : public ::testing::Test {
protected:
    // The function-local static registers the classes once per process, although the fixture is
    // constructed anew for each test.
    QorEngineTest() { static Registered once; }

    // Creates a widget and returns it by reference; the engine owns it, so the reference dies when
    // the object is deleted. If CreateObject returned -1, the cast would make a huge index and
    // at() would throw. A name already taken still yields a widget, but an unnamed one.
    TTestWidget& Widget(const std::string& name, const std::string& parent = "")
    {
        int i = engine.CreateObject(name, parent, "TTestWidget");
        return static_cast<TTestWidget&>(*engine.Items().at(static_cast<size_t>(i)));
    }

    TQorEngine engine;
};

std::vector<std::string> PropertyNames(const TQorClass& cls)
{
    std::vector<std::string> names;
    for (const TQorPropInfo& p : cls.Properties())
        names.push_back(p.Name);
    return names;
}

} // namespace

TEST(QorClass, TablesExtendTheAncestorsInOrder)
{
    EXPECT_EQ(PropertyNames(TQorObject::StaticClass()), (std::vector<std::string>{"ParentName", "Name", "Tag"}));
    // Count is published again by the button: same place, new writer.
    EXPECT_EQ(PropertyNames(TTestButton::StaticClass()),
              (std::vector<std::string>{"ParentName", "Name", "Tag", "Count", "Alpha", "Visible", "Shape", "Picture",
                                        "Caption", "Hint", "Width", "Pressed", "Run"}));
    const TQorClass& button = TTestButton::StaticClass();
    EXPECT_EQ(button.ClassName(), "TTestButton");
    EXPECT_EQ(button.ClassParent(), &TTestWidget::StaticClass());
    EXPECT_TRUE(button.InheritsFrom(TQorObject::StaticClass()));
    EXPECT_FALSE(TTestWidget::StaticClass().InheritsFrom(button));

    struct {
        const char* name;
        TQorPropKind kind;
    } kinds[] = {{"tag", pkInteger},    {"ALPHA", pkByte},      {"visible", pkBoolean}, {"Shape", pkEnumeration},
                 {"picture", pkString}, {"caption", pkUTF8String}, {"HINT", pkWideString}};
    // The spellings vary in letter case because lookup ignores it. Searching from the button also
    // shows that inherited entries are found through the derived class.
    for (const auto& k : kinds) {
        const TQorPropInfo* p = button.FindProperty(k.name);
        ASSERT_NE(p, nullptr) << k.name;
        EXPECT_EQ(p->Kind, k.kind) << k.name;
    }
    // The whole name has to match, and an ancestor does not see what a descendant publishes.
    EXPECT_EQ(button.FindProperty("Pressedd"), nullptr);
    EXPECT_EQ(TTestWidget::StaticClass().FindProperty("Pressed"), nullptr);
}

TEST(QorClass, PublishingANameTwiceIsAProgrammingError)
{
    // The clash surfaces when StaticClass() is called, before an object of the class exists.
    EXPECT_THROW(TTestTwice::StaticClass(), std::logic_error);
}

TEST(QorClassReg, FindsClassesByExactNameAndAddsEachOnce)
{
    TQorClassReg& reg = QorClassReg();
    // This test does not use the fixture, so it adds the class itself. That makes the second Add a
    // true repeat whichever tests ran before.
    reg.Add(TTestWidget::StaticClass());
    int count = reg.Count();
    reg.Add(TTestWidget::StaticClass());
    EXPECT_EQ(reg.Count(), count);
    // TQorObject sits at index 0 although nothing here adds it explicitly.
    EXPECT_EQ(reg.Items(0).ClassName(), "TQorObject");
    EXPECT_EQ(reg.FindClass("TQorObject"), &TQorObject::StaticClass());
    EXPECT_EQ(reg.FindClass("TTestWidget"), &TTestWidget::StaticClass());
    EXPECT_EQ(reg.FindClass("tqorobject"), nullptr);
    EXPECT_EQ(reg.FindClass(""), nullptr);
}

TEST_F(QorEngineTest, SetAndGetPropertiesAsText)
{
    Widget("W");
    // Each case writes a text and reads the property back. Integer texts are parsed as reals and
    // truncated before the range check, which is why Alpha takes "255.99" as 255 and "-0.5" as 0.
    // Booleans and enumerations come back in their declared spelling, so "TRUE" yields "True".
    struct Case {
        const char* prop;
        const char* text;
        TQorVariant got; // what GetProperty yields afterwards
    } cases[] = {
        {"Count", "42", 42},
        {"count", "-7.9", -7}, // read as a real, truncated toward zero
        {"Count", " 12 ", 12},
        {"Count", "2147483647", 2147483647},
        {"Count", "-2147483648", INT32_MIN},
        {"Count", "1e3", 1000},
        {"Tag", "16777215", 16777215},
        {"Alpha", "0", 0},
        {"Alpha", "255", 255},
        {"Alpha", "255.99", 255},
        {"Alpha", "-0.5", 0},
        {"Visible", "true", "True"},
        {"Visible", "False", "False"},
        {"Visible", "TRUE", "True"},
        {"Shape", "tsTriangle", "tsTriangle"},
        {"shape", "TSCIRCLE", "tsCircle"},
        {"Picture", "  a;b\r\n\xff ", "  a;b\r\n\xff "}, // stored byte for byte
        {"Caption", "Gr\xc3\xbc\xc3\x9f" "e", "Gr\xc3\xbc\xc3\x9f" "e"},
        {"Hint", "\xe2\x82\xac 5", "\xe2\x82\xac 5"},
        {"Hint", "", ""},
        {"ParentName", "WMain", "WMain"},
        {"Name", "W", "W"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.prop) + " = \"" + c.text + "\"");
        EXPECT_TRUE(engine.SetProperty("W", c.prop, c.text));
        EXPECT_EQ(engine.GetProperty("W", c.prop), c.got);
    }
    auto& w = static_cast<TTestWidget&>(*engine.FindObject("W"));
    // Seven UTF-8 bytes became five UTF-16 units: C3 BC is U+00FC and C3 9F is U+00DF. In the case
    // table the literal is split before the final "e", which would otherwise be read as one more
    // hex digit.
    EXPECT_EQ(w.Caption, u"Gr\u00fc\u00dfe");
}

TEST_F(QorEngineTest, WideTextIsConvertedFromUtf8)
{
    TTestWidget& w = Widget("W");
    engine.SetProperty("W", "Hint", "\xe2\x82\xac\xf0\x9f\x98\x80");
    // The last four bytes encode a character above U+FFFF, which takes a surrogate pair. Seven
    // bytes therefore become three UTF-16 units.
    EXPECT_EQ(w.Hint, u"\u20ac\U0001F600");
}

TEST_F(QorEngineTest, BadTextRaisesAndLeavesTheValue)
{
    TTestWidget& w = Widget("W");
    // The starting values differ from what a careless conversion would leave: "12px" read partly
    // would store 12 in Count, and 256 or -1 wrapped to a byte would store 0 or 255 in Alpha.
    w.Count = 5;
    w.Alpha = 7;
    w.Visible = true;
    w.Shape = tsSquare;
    struct Case {
        const char* prop;
        const char* text;
        const char* inMessage;
    } cases[] = {
        {"Count", "abc", "not a number"},
        {"Count", "", "not a number"},
        {"Count", "12px", "not a number"},
        {"Count", "$FF", "not a number"},
        {"Count", "inf", "not a number"},
        {"Count", "2147483648", "out of range"},
        {"Count", "-2147483649", "out of range"},
        {"Alpha", "256", "out of range (0..255)"},
        {"Alpha", "-1", "out of range (0..255)"},
        {"Visible", "1", "none of False, True"},
        {"Visible", "yes", "none of False, True"},
        {"Visible", " true", "none of False, True"},
        {"Shape", "tsHexagon", "none of tsCircle, tsSquare, tsTriangle"},
        {"Shape", "1", "none of tsCircle, tsSquare, tsTriangle"},
        {"Colour", "1", "Unknown property \"Colour\" of class TTestWidget"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.prop) + " = \"" + c.text + "\"");
        try {
            engine.SetProperty("W", c.prop, c.text);
            // Reached only when nothing was thrown. It records the failure without stopping, so
            // the remaining cases still run.
            ADD_FAILURE() << "no error";
        } catch (const EPropertyError& e) {
            EXPECT_NE(std::string(e.what()).find(c.inMessage), std::string::npos) << e.what();
        }
    }
    // Checked after all the cases, so a stray write by any of them that was not undone later shows
    // up here.
    EXPECT_EQ(w.Count, 5);
    EXPECT_EQ(w.Alpha, 7);
    EXPECT_TRUE(w.Visible);
    EXPECT_EQ(w.Shape, tsSquare);
    EXPECT_THROW(engine.GetProperty("W", "Colour"), EPropertyError);
    // The error is the standard exception kind callers catch.
    EXPECT_THROW(engine.SetProperty("W", "Alpha", "300"), StandardException);
}

TEST_F(QorEngineTest, UnknownObjectIsNoError)
{
    Widget("WTitle");
    // Object names are case-sensitive, unlike property names.
    EXPECT_FALSE(engine.SetProperty("wtitle", "Count", "1"));
    // The object is looked up first, so an unknown property on a missing object is no error
    // either; the same property on an existing object would raise.
    EXPECT_FALSE(engine.SetProperty("Nobody", "NoSuchProperty", "x"));
    EXPECT_TRUE(VarIsNull(engine.GetProperty("Nobody", "Count")));
    EXPECT_TRUE(VarIsNull(engine.GetProperty("Nobody", "NoSuchProperty")));
    // Null turns into empty text, which keeps a missing object distinct from a fresh widget whose
    // Count reads "0".
    EXPECT_EQ(VarToStr(engine.GetProperty("Nobody", "Count")), "");
    EXPECT_EQ(VarToStr(engine.GetProperty("WTitle", "Count")), "0");
    EXPECT_EQ(VarToStr(engine.GetProperty("WTitle", "Visible")), "False");
}

TEST_F(QorEngineTest, WritersRunAndDerivedTablesApply)
{
    int i = engine.CreateObject("B", "", "TTestButton");
    auto& b = static_cast<TTestButton&>(*engine.Items().at(static_cast<size_t>(i)));
    EXPECT_EQ(b.ClassName(), "TTestButton");
    engine.SetProperty("B", "Width", "30");
    engine.SetProperty("B", "Count", "3");
    engine.SetProperty("B", "Pressed", "true");
    EXPECT_EQ(b.Width, 30);
    // One write each means the setters ran exactly once. For Count it is the button's own setter,
    // although the ancestor publishes the same property without one.
    EXPECT_EQ(b.WidthWrites, 1);
    EXPECT_EQ(b.CountWrites, 1);
    EXPECT_TRUE(b.Pressed);
    EXPECT_EQ(engine.GetProperty("B", "Count"), TQorVariant(3));
    // The class's own defaults come with the virtual constructor.
    EXPECT_EQ(engine.GetProperty("B", "Alpha"), TQorVariant(255));
    EXPECT_EQ(engine.GetProperty("B", "Shape"), TQorVariant("tsSquare"));
    // A write-only property is written but not read.
    engine.SetProperty("B", "run", "Go");
    EXPECT_EQ(b.Script, "Go");
    EXPECT_THROW(engine.GetProperty("B", "Run"), EPropertyError);
}

TEST_F(QorEngineTest, NamesAreUniqueAmongNonEmptyNames)
{
    // The result is the new object's position in Items(). Empty names do not clash with each other
    // at creation.
    EXPECT_EQ(engine.CreateObject("", "", "TTestWidget"), 0);
    EXPECT_EQ(engine.CreateObject("", "", "TTestWidget"), 1);
    TQorObject* first = engine.Items()[0].get();
    TQorObject* second = engine.Items()[1].get();
    first->SetName("WTitle");
    second->SetName("WTitle");
    // SetName with a taken name keeps the old name, which here was still empty.
    EXPECT_EQ(second->GetName(), "");
    // Renaming to its own name does nothing; to a free name works.
    first->SetName("WTitle");
    EXPECT_EQ(first->GetName(), "WTitle");
    second->SetName("WTitle2");
    EXPECT_EQ(second->GetName(), "WTitle2");
    // A taken name through the property layer is refused without an error.
    EXPECT_TRUE(engine.SetProperty("WTitle2", "Name", "WTitle"));
    EXPECT_EQ(second->GetName(), "WTitle2");

    // CreateObject with a taken name still creates, unnamed.
    EXPECT_EQ(engine.CreateObject("WTitle", "X", "TTestWidget"), 2);
    EXPECT_EQ(engine.Count(), 3);
    EXPECT_EQ(engine.Items()[2]->GetName(), "");
    EXPECT_EQ(engine.Items()[2]->ParentName, "X");
    EXPECT_EQ(engine.IndexOf("WTitle"), 0);

    // Unnamed objects may be several, but a named one is not unnamed while
    // another object bears the empty name.
    second->SetName("");
    EXPECT_EQ(second->GetName(), "WTitle2");
    // Object 2 was the only one left with the empty name, so once it is gone the same call
    // succeeds.
    engine.DeleteObjectAt(2);
    second->SetName("");
    EXPECT_EQ(second->GetName(), "");
    // With an empty name, IndexOf finds the unnamed object, now at index 1.
    EXPECT_EQ(engine.IndexOf(""), 1);

    EXPECT_EQ(engine.FindObject("wtitle"), nullptr);
    EXPECT_EQ(engine.FindObject("WTitle"), first);
    EXPECT_EQ(engine.IndexOf("Nobody"), -1);
}

TEST_F(QorEngineTest, UnknownClassCreatesNothing)
{
    // An unknown class is reported by -1 rather than an exception, and class names have to match
    // in letter case too.
    EXPECT_EQ(engine.CreateObject("A", "", "TNoSuchClass"), -1);
    EXPECT_EQ(engine.CreateObject("A", "", "ttestwidget"), -1);
    EXPECT_EQ(engine.Count(), 0);
    EXPECT_EQ(engine.CreateObject("A", "", "TQorObject"), 0);
    EXPECT_EQ(engine.Items()[0]->GetEngine(), &engine);
    EXPECT_EQ(engine.AddObject(nullptr), -1);
}

TEST_F(QorEngineTest, DeletingKeepsOrderAndIgnoresBadIndexes)
{
    for (const char* n : {"A", "B", "C"})
        Widget(n);
    // Valid indexes are 0 to 2, so -1 and 3 lie just outside either end; both calls do nothing, as
    // does deleting an unknown name.
    engine.DeleteObjectAt(-1);
    engine.DeleteObjectAt(3);
    engine.DeleteObject("Nobody");
    EXPECT_EQ(engine.Count(), 3);
    engine.DeleteObject("B");
    ASSERT_EQ(engine.Count(), 2);
    // Removing B moves C from 2 to 1, so an index kept from before a deletion may name another
    // object.
    EXPECT_EQ(engine.IndexOf("C"), 1);
    engine.DeleteObjectAt(0);
    EXPECT_EQ(engine.IndexOf("C"), 0);
    engine.Clear();
    EXPECT_EQ(engine.Count(), 0);
}

TEST_F(QorEngineTest, ParentsResolveByName)
{
    // This object has the empty name and comes first, so looking up an empty ParentName would find
    // it. The references taken here stay valid while more are created, because the list holds
    // pointers to the objects.
    TTestWidget& unnamed = Widget("");
    TTestWidget& window = Widget("WMain", "NoSuchWindow");
    TTestWidget& label = Widget("WMain_LTitle", "WMain");
    TTestWidget& self = Widget("WSelf", "WSelf");
    // A and B name each other. A is linked to B first; linking B to A would then close a loop, so
    // B is left without a parent.
    TTestWidget& a = Widget("A", "B");
    TTestWidget& b = Widget("B", "A");
    engine.ResolveParents();
    EXPECT_EQ(unnamed.GetParent(), nullptr); // an empty ParentName names no unnamed object
    EXPECT_EQ(window.GetParent(), nullptr);
    EXPECT_EQ(label.GetParent(), &window);
    EXPECT_EQ(self.GetParent(), nullptr);
    // A cycle is cut at the object resolved last.
    EXPECT_EQ(a.GetParent(), &b);
    EXPECT_EQ(b.GetParent(), nullptr);

    // Resolving again starts from the names alone.
    a.ParentName = "";
    b.ParentName = "A";
    // The earlier link from A to B has to be dropped before new links are made. Otherwise putting
    // B under A would look like a cycle and be refused.
    engine.ResolveParents();
    EXPECT_EQ(a.GetParent(), nullptr);
    EXPECT_EQ(b.GetParent(), &a);
}

TEST_F(QorEngineTest, DeletingAnObjectLeavesNoReferenceToIt)
{
    TTestWidget& window = Widget("WMain");
    TTestWidget& label = Widget("WMain_L", "WMain");
    TTestWidget& other = Widget("WOther");
    other.Buddy = &window;
    engine.ResolveParents();
    ASSERT_EQ(label.GetParent(), &window);
    engine.DeleteObject("WMain");
    EXPECT_EQ(label.GetParent(), nullptr);
    EXPECT_EQ(other.Buddy, nullptr);
    // Only the pointer is cleared. The name stays, so resolving again would link the label to a
    // new object called WMain.
    EXPECT_EQ(label.ParentName, "WMain");

    // Clearing frees in list order; each object is forgotten before it goes.
    std::vector<std::string> freed;
    g_freed = &freed;
    {
        // A separate engine lets both Clear and the engine's own destruction happen while freed is
        // still alive.
        TQorEngine local;
        local.CreateObject("P", "", "TTestTracked");
        local.CreateObject("C1", "P", "TTestTracked");
        local.CreateObject("C2", "P", "TTestTracked");
        local.ResolveParents();
        // P goes first although C1 and C2 still have it as their parent, so those links must be
        // dropped before it is freed.
        local.Clear();
        EXPECT_EQ(freed, (std::vector<std::string>{"P", "C1", "C2"}));
        local.CreateObject("Q", "", "TTestTracked");
    }
    // Detaches the hook before freed goes out of scope; a later destructor would otherwise write
    // into a dead vector.
    g_freed = nullptr;
    EXPECT_EQ(freed.back(), "Q"); // the engine's destruction frees what is left
}

TEST_F(QorEngineTest, AssignCopiesTagAndEngineOnly)
{
    TTestWidget& source = Widget("Src", "WMain");
    Widget("WMain");
    // Links Src to a real parent, so the null parent in the copy shows that Assign leaves the link
    // out rather than copying an empty one.
    engine.ResolveParents();
    source.Tag = 77;
    TQorObject copy;
    copy.Assign(source);
    EXPECT_EQ(copy.Tag, 77);
    EXPECT_EQ(copy.GetEngine(), &engine);
    EXPECT_EQ(copy.GetName(), "");
    EXPECT_EQ(copy.ParentName, "");
    EXPECT_EQ(copy.GetParent(), nullptr);
}

TEST(WideText, Utf8RoundTripsAndBadBytesBecomeReplacements)
{
    // Every byte that cannot be decoded becomes one U+FFFD, and reading resumes at the next byte.
    // For E2 82 followed by "x", that gives two replacements and keeps the "x".
    struct Case {
        std::string utf8;
        std::u16string wide;
    } cases[] = {
        {"", u""},
        {"abc", u"abc"},
        {"\xc3\xa9\xe2\x82\xac", u"\u00e9\u20ac"},
        {"\xf0\x9f\x98\x80", u"\U0001F600"},
        {"a\xff" "b", u"a\ufffd" "b"},        // not a lead byte
        {"\xc3", u"\ufffd"},                  // cut short
        {"\xc0\xaf", u"\ufffd\ufffd"},        // overlong
        {"\xed\xa0\x80", u"\ufffd\ufffd\ufffd"}, // an encoded surrogate
        {"\xe2\x82" "x", u"\ufffd\ufffd" "x"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utf8ToWide(c.utf8), c.wide) << c.utf8;
        // Only clean cases can make the way back: U+FFFD is written as EF BF BD, not as the bytes
        // it replaced.
        if (c.wide.find(u'\ufffd') == std::u16string::npos) {
            EXPECT_EQ(WideToUtf8(c.wide), c.utf8);
        }
    }
    // A surrogate without its partner has no UTF-8 form and is written as U+FFFD. The split
    // literals keep "b" from being read as a hex digit.
    EXPECT_EQ(WideToUtf8(u"a\xd800" "b"), "a\xef\xbf\xbd" "b");
    EXPECT_EQ(WideToUtf8(u"\xdc00"), "\xef\xbf\xbd");
}
