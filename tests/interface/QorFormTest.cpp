/*
 * Drives windows through loading, head-line dragging, keyboard focus, tab groups, renaming,
 * cloning, nesting, drawing and timers, and checks the state they leave behind. Nearly all tests
 * describe a widget tree as text, pass it to Load and then look widgets up by name, because
 * parents and children are tied together by name. Mouse and key tests must call ShowModal first
 * and then send input through Engine, so the route from the engine to the window is tested too.
 * Tests that load a second tree call Engine.Clear before it, since the names are used again.
 */
#include "interface/QorForm.h"

#include "InterfaceFixture.h"

#include <gtest/gtest.h>

namespace {

class QorForm : public TInterfaceFixture {
protected:
    TQorForm& F(const std::string& name) { return W<TQorForm>(name); }
    // Keeps the order of Children, so comparing the result checks the order as well as the
    // membership.
    std::vector<std::string> ChildNames(const std::string& form)
    {
        std::vector<std::string> names;
        for (auto* child : F(form).Children)
            names.push_back(child->GetName());
        return names;
    }
    bool Focused(const std::string& name) { return W<TQorFocusedObject>(name).Focused; }
};

TEST_F(QorForm, HeadLineReadsAndWritesFourNumbers)
{
    TQorForm form;
    SetPropValue(form, "HeadLine", "0;0;800;30;");
    EXPECT_EQ(VarToStr(GetPropValue(form, "HeadLine")), "0;0;800;30;");
    // An empty text holds no numbers, so all four keep their values and nothing is thrown.
    SetPropValue(form, "HeadLine", "");
    EXPECT_EQ(form.GetHeadLine(), "0;0;800;30;");
    // Numbers are replaced from the left: 10 and 20 overwrite the first two, while 800 and 30
    // remain from the first write.
    SetPropValue(form, "HeadLine", "10;20;");
    EXPECT_EQ(form.GetHeadLine(), "10;20;800;30;");
    // Reading stops after the fourth number; 5, 6 and 7 are dropped without an error.
    SetPropValue(form, "HeadLine", "1;2;3;4;5;6;7");
    EXPECT_EQ(form.GetHeadLine(), "1;2;3;4;");
    EXPECT_THROW(SetPropValue(form, "HeadLine", "10;x;"), StandardException);
    EXPECT_EQ(form.GetHeadLine(), "10;2;3;4;"); // stored before the bad value
    // A lone separator ends an empty number, which is an error, unlike the wholly empty text
    // above.
    EXPECT_THROW(SetPropValue(form, "HeadLine", ";"), StandardException);
    // The value is beyond the range of a 32-bit integer and must be refused, not wrapped.
    EXPECT_THROW(SetPropValue(form, "HeadLine", "99999999999;"), StandardException);
}

class QorFormDrag : public QorForm {
protected:
    // Absolute positions follow from adding up the parents: the window is at (100, 50), B at (110,
    // 90), P at (150, 110) and PB at (155, 115). The head line covers x 100 to 400 and y 50 to 80
    // on the screen. PB lies two levels down, so it shows whether a move reaches more than the
    // direct children.
    void LoadDraggable(const std::string& halign = "haNone")
    {
        Load(Widget("TQorForm", "root", "W",
                    {{"Left", "100"}, {"Top", "50"}, {"Width", "300"}, {"Height", "200"}, {"HAlign", halign},
                     {"HeadLine", "0;0;300;30;"}}) +
             Widget("TTestButton", "W", "B", {{"Left", "10"}, {"Top", "40"}, {"Width", "20"}, {"Height", "20"}}) +
             Widget("TQorForm", "W", "P", {{"Left", "50"}, {"Top", "60"}, {"Width", "100"}, {"Height", "100"}}) +
             Widget("TTestButton", "P", "PB", {{"Left", "5"}, {"Top", "5"}, {"Width", "20"}, {"Height", "20"}}));
        Engine.ShowModal("W");
        // Cleared after the window opens, so that a later true can only come from the drag.
        Engine.BumpMapsDue = false;
    }
};

TEST_F(QorFormDrag, TheHeadLineDragsTheWindowAndEveryDescendant)
{
    LoadDraggable();
    TQorForm& w = F("W");
    // The head line's border does not start a drag.
    Engine.MouseDown(TMouseButton::mbLeft, ssLeft, 100, 60);
    EXPECT_FALSE(w.Dragging);
    Engine.MouseDown(TMouseButton::mbRight, ssRight, 150, 60);
    EXPECT_FALSE(w.Dragging);
    // One pixel inside the head line's left and top edges is the first point that starts a drag.
    Engine.MouseDown(TMouseButton::mbLeft, ssLeft, 101, 51);
    EXPECT_TRUE(w.Dragging);

    // The pointer goes from (101, 51) to (131, 41), a shift of +30, -10. That takes the window
    // from (100, 50) to (130, 40), B from (110, 90) to (140, 80) and PB from (155, 115) to (185,
    // 105).
    Engine.MouseMove(ssLeft, 131, 41);
    EXPECT_EQ(w.Left, 130);
    EXPECT_EQ(w.Top, 40);
    EXPECT_EQ(W("B").BoundsRect(), Rect(140, 80, 160, 100));
    EXPECT_EQ(W("PB").GetAbsolutePosition(), Point(185, 105));
    EXPECT_TRUE(Engine.BumpMapsDue);

    // Outside the screen the move is dropped; on its edge it is used.
    Engine.MouseMove(ssLeft, 801, 41);
    EXPECT_EQ(w.Left, 130);
    // The dropped move must leave no trace: from the last accepted point (131, 41) the shift is
    // +669, +559, so 130 + 669 = 799 and 40 + 559 = 599.
    Engine.MouseMove(ssLeft, 800, 600);
    EXPECT_EQ(w.Left, 799);
    EXPECT_EQ(w.Top, 599);

    Engine.MouseUp(TMouseButton::mbLeft, 0, 800, 600);
    EXPECT_FALSE(w.Dragging);
    // The release ended the drag, so this move must not pull the window along.
    Engine.MouseMove(ssLeft, 500, 500);
    EXPECT_EQ(w.Left, 799);
}

TEST_F(QorFormDrag, ACentredWindowStaysButItsChildrenMove)
{
    LoadDraggable("haCenter");
    TQorForm& w = F("W");
    // Centring overrides the loaded Left of 100: (800 - 300) / 2 = 250 on a screen 800 wide.
    EXPECT_EQ(w.Left, 250);
    Engine.MouseDown(TMouseButton::mbLeft, ssLeft, 260, 60);
    // The shift of +10 is undone for the window by its centring but still reaches the children: B
    // goes from 250 + 10 to 270, and PB from 250 + 50 + 5 to 315.
    Engine.MouseMove(ssLeft, 270, 60);
    EXPECT_EQ(w.Left, 250);
    EXPECT_EQ(W("B").AbsLeft, 270);
    EXPECT_EQ(W("PB").AbsLeft, 315);
}

TEST_F(QorFormDrag, ChildrenDoNotSeeTheMovesOfADrag)
{
    LoadDraggable();
    W("B").SetVisible(true);
    // B covers (110, 90) to (130, 110), so this point puts the pointer over it before the drag
    // starts.
    Engine.MouseMove(0, 115, 95);
    EXPECT_TRUE(W("B").MouseOver);
    Engine.MouseDown(TMouseButton::mbLeft, ssLeft, 101, 51);
    // The point (0, 0) is outside B, so an ordinary move would have reset MouseOver; that it stays
    // true shows that B never received this one.
    Engine.MouseMove(0, 0, 0); // left button no longer held: nothing at all
    EXPECT_TRUE(W("B").MouseOver);
    EXPECT_EQ(F("W").Left, 100);
}

class QorFormTabs : public QorForm {
protected:
    // Entries are named E0, E1 and so on, with TabOrder equal to the number in the name. They are
    // not given a Visible property, so a single entry does not receive the focus when the window
    // opens.
    void LoadTabbed(int count)
    {
        std::string objects = Widget("TQorForm", "root", "W", {{"Width", "300"}, {"Height", "300"}});
        for (int i = 0; i < count; ++i)
            objects += Widget("TTestFocusable", "W", "E" + std::to_string(i), {{"TabOrder", std::to_string(i)}});
        Load(objects);
        Engine.ShowModal("W");
    }
    void Key(uint16_t key, TShiftState shift = 0) { Engine.KeyDown(key, shift); }
};

TEST_F(QorFormTabs, TabAndShiftTabWalkTheTabList)
{
    LoadTabbed(3);
    Key(VK_TAB); // nothing focused: the second entry
    EXPECT_TRUE(Focused("E1"));
    EXPECT_FALSE(Focused("E0"));
    Key(VK_TAB);
    Key(VK_TAB);
    EXPECT_TRUE(Focused("E0")); // from the last entry round to the first
    EXPECT_FALSE(Focused("E2"));
    Key(VK_TAB, ssShift);
    EXPECT_TRUE(Focused("E2"));
    EXPECT_FALSE(Focused("E0"));
    EXPECT_TRUE(W<TTestFocusable>("E2").Keys.empty()); // Tab goes to nobody

    Engine.Clear();
    LoadTabbed(3);
    Key(VK_TAB, ssShift); // nothing focused: the last entry
    EXPECT_TRUE(Focused("E2"));

    Engine.Clear();
    LoadTabbed(1);
    // With one entry, stepping on wraps to the same entry. The focus must survive that, even
    // though a step normally takes it from the old entry and gives it to the new one.
    W<TQorFocusedObject>("E0").SetFocused(true);
    Key(VK_TAB);
    EXPECT_TRUE(Focused("E0"));
}

// A window that asks for one thing only (a name) gives its one input the
// focus as it opens, so that typed keys go to it at once; Tab reaches a
// single input that lost the focus. Windows with more inputs open as they are.
TEST_F(QorFormTabs, AWindowsOnlyInputHasTheFocusAsItOpensAndTabReachesIt)
{
    struct TCase {
        int Inputs;
        bool Visible;
        bool FocusedOnOpen;
    };
    // The focus on opening needs exactly one input and that input visible; the second and third
    // cases each break one of these conditions.
    for (const TCase c : {TCase{1, true, true}, TCase{1, false, false}, TCase{2, true, false}}) {
        SCOPED_TRACE(std::to_string(c.Inputs) + (c.Visible ? " visible" : " hidden"));
        Engine.Clear();
        std::string objects = Widget("TQorForm", "root", "W", {{"Width", "300"}, {"Height", "300"}});
        for (int i = 0; i < c.Inputs; ++i)
            objects += Widget("TTestFocusable", "W", "E" + std::to_string(i),
                              {{"TabOrder", std::to_string(i)}, {"Visible", c.Visible ? "true" : "false"}});
        Load(objects);
        // Loading alone gives no focus, so a focus found after ShowModal was given by the opening.
        EXPECT_FALSE(Focused("E0"));
        Engine.ShowModal("W");
        EXPECT_EQ(Focused("E0"), c.FocusedOnOpen);
    }

    Engine.Clear();
    LoadTabbed(1);
    W<TQorFocusedObject>("E0").Visible = true;
    // Takes away any focus there is, so that Tab starts from nothing focused. With several entries
    // it would then go to the second; here there is no second, and it must land on the first.
    W<TQorFocusedObject>("E0").SetFocused(false);
    Key(VK_TAB);
    EXPECT_TRUE(Focused("E0"));
    W<TQorFocusedObject>("E0").SetFocused(false);
    Key(VK_TAB, ssShift);
    EXPECT_TRUE(Focused("E0"));
}

TEST_F(QorFormTabs, KeysReachChildWindowsAndTheFirstFocusedChild)
{
    // The children of W are, in load order, P1, E and P2, and all three inputs are focused. A key
    // walks the children in that order: P1 passes it on to E1, then E takes it and ends the walk,
    // so P2 and its E2 are not reached.
    Load(Widget("TQorForm", "root", "W", {}) + Widget("TQorForm", "W", "P1", {}) +
         Widget("TTestFocusable", "P1", "E1", {{"Focused", "true"}}) +
         Widget("TTestFocusable", "W", "E", {{"Focused", "true"}}) + Widget("TQorForm", "W", "P2", {}) +
         Widget("TTestFocusable", "P2", "E2", {{"Focused", "true"}}));
    Engine.ShowModal("W");
    Key(VK_RETURN);
    EXPECT_EQ(W<TTestFocusable>("E1").Keys, std::vector<uint16_t>{VK_RETURN});
    EXPECT_EQ(W<TTestFocusable>("E").Keys, std::vector<uint16_t>{VK_RETURN});
    EXPECT_TRUE(W<TTestFocusable>("E2").Keys.empty()); // after the focused child

    // Key presses reach every child, focused or not, visible or not.
    char16_t c = u'x';
    Engine.KeyPress(c);
    EXPECT_EQ(W<TTestFocusable>("E").Presses, std::vector<char16_t>{u'x'});
}

TEST_F(QorFormTabs, OddTabOrdersGiveAListWithoutHoles)
{
    // Orders below zero go to the front and orders past the end go to the back, after earlier
    // entries with the same order: A, then B before it, then C and D behind. L is a plain button
    // and gets no entry. The final TabOrder values are the positions in the list, from 0 without
    // gaps.
    Load(Widget("TQorForm", "root", "W", {}) + Widget("TTestFocusable", "W", "A", {{"TabOrder", "5"}}) +
         Widget("TTestFocusable", "W", "B", {{"TabOrder", "-2"}}) +
         Widget("TTestFocusable", "W", "C", {{"TabOrder", "5"}}) + Widget("TTestButton", "W", "L", {}) +
         Widget("TTestFocusable", "W", "D", {{"TabOrder", "2147483647"}}));
    std::vector<std::string> order;
    for (auto* entry : F("W").TabList)
        order.push_back(entry->GetName() + "=" + std::to_string(entry->TabOrder));
    EXPECT_EQ(order, (std::vector<std::string>{"B=0", "A=1", "C=2", "D=3"}));
    F("W").BuildTabOrder(); // again: the same list
    EXPECT_EQ(F("W").TabList.size(), 4u);
    // The three calls balance out at 4 + 1 - 1 = 4: the negative index still inserts, index 0 is
    // removed again, and index 7 is past the end and changes nothing.
    F("W").InsertInTabOrder(-3, &W<TQorFocusedObject>("B"));
    F("W").RemoveFromTabOrder(0);
    F("W").RemoveFromTabOrder(7);
    EXPECT_EQ(F("W").TabList.size(), 4u);
}

TEST_F(QorForm, ShowingATabFormHidesItsGroup)
{
    // A group is made of tab forms with the same parent and the same TabGroup. T3 differs in the
    // group number, Plain in the class and Alone in the parent, so showing T2 may hide T1 but none
    // of these.
    Load(Widget("TQorForm", "root", "W", {}) + Widget("TQorTabForm", "W", "T1", {{"TabGroup", "1"}, {"Visible", "true"}}) +
         Widget("TQorTabForm", "W", "T2", {{"TabGroup", "1"}}) +
         Widget("TQorTabForm", "W", "T3", {{"TabGroup", "2"}, {"Visible", "true"}}) +
         Widget("TQorForm", "W", "Plain", {{"Visible", "true"}}) +
         Widget("TQorTabForm", "root", "Alone", {{"TabGroup", "1"}}));
    W("T2").SetVisible(true);
    EXPECT_FALSE(W("T1").Visible);
    EXPECT_TRUE(W("T2").Visible);
    EXPECT_TRUE(W("T2").Changed);
    EXPECT_TRUE(W("T3").Visible);
    EXPECT_TRUE(W("Plain").Visible);
    W("T2").SetVisible(false);
    EXPECT_FALSE(W("T2").Visible);
    EXPECT_TRUE(W("T3").Visible);
    // Alone does not have W as its parent, so showing it has to work without the siblings that W
    // would supply.
    W("Alone").SetVisible(true);
    EXPECT_TRUE(W("Alone").Visible);
}

TEST_F(QorForm, RenamingAWindowKeepsItsChildren)
{
    Load(Widget("TQorForm", "root", "W", {}) + Widget("TTestButton", "W", "B", {}) + Widget("TQorForm", "root", "X", {}));
    // Children hold their parent's name, so the rename has to rewrite ParentName in them.
    // Otherwise the CollectChildren call below, which looks for widgets naming the window, would
    // lose B.
    F("W").SetName("W2");
    EXPECT_EQ(W("B").ParentName, "W2");
    F("W2").CollectChildren();
    EXPECT_EQ(ChildNames("W2"), std::vector<std::string>{"B"});
    F("W2").SetName("X"); // taken: refused, nothing changes
    EXPECT_EQ(F("W2").GetName(), "W2");
    EXPECT_EQ(W("B").ParentName, "W2");
}

TEST_F(QorForm, CloningCopiesEveryChildUnderANewName)
{
    Load(Widget("TQorForm", "root", "W", {{"Width", "300"}, {"Picture", "Back.png"}}) +
         Widget("TTestButton", "W", "B", {{"Left", "7"}, {"OnMouseUp", "HideModal;"}}) +
         Widget("TQorForm", "W", "P", {}) + Widget("TTestFocusable", "P", "E", {{"TabOrder", "0"}}) +
         Widget("TQorForm", "root", "W2", {}));
    // A clone's name is the name of its new parent followed by the old name: B becomes W2B, P
    // becomes W2P, and E inside that becomes W2PE.
    F("W2").Assign(F("W"));
    EXPECT_EQ(ChildNames("W2"), (std::vector<std::string>{"W2B", "W2P"}));
    EXPECT_EQ(ChildNames("W2P"), std::vector<std::string>{"W2PE"});
    EXPECT_EQ(W("W2B").Left, 7);
    EXPECT_EQ(W("W2B").OnMouseUp, "HideModal;");
    // The parent pointers must lead to the cloned windows; pointing at W or P would tie the copy
    // to the original tree.
    EXPECT_EQ(W("W2B").GetParent(), &F("W2"));
    EXPECT_EQ(W("W2PE").GetParent(), &F("W2P"));
    EXPECT_EQ(F("W2").Width, 300);
    // Assign leaves the tab lists empty, although E has a TabOrder.
    EXPECT_TRUE(F("W2").TabList.empty());
    EXPECT_TRUE(F("W2P").TabList.empty());

    // A window cloned into itself clones its children once.
    F("W2").Assign(F("W2"));
    EXPECT_EQ(ChildNames("W2"), (std::vector<std::string>{"W2W2B", "W2W2P"}));
}

TEST_F(QorForm, ChildrenAreTheWidgetsNamingTheWindow)
{
    // A window naming itself, and two naming each other, hold no loop.
    Load(Widget("TQorForm", "Self", "Self", {}) + Widget("TQorForm", "B", "A", {}) + Widget("TQorForm", "A", "B", {}) +
         Widget("TQorForm", "root", "W", {}) + Widget("TTestButton", "W", "X", {}) +
         Widget("TTestFocusable", "W", "Y", {}));
    EXPECT_TRUE(F("Self").Children.empty());
    // One of the two links has to go to break the loop; the test accepts either, so it checks the
    // sum.
    EXPECT_EQ(ChildNames("A").size() + ChildNames("B").size(), 1u);
    EXPECT_EQ(ChildNames("W"), (std::vector<std::string>{"X", "Y"}));
    F("Self").SetLeft(5); // lays its children out: must end
    F("A").SetLeft(5);
    EXPECT_EQ(F("A").Left, 5);

    // Windows nested beyond any screen's need hold nothing below that depth.
    Engine.Clear();
    std::string chain = Widget("TQorForm", "root", "N0", {});
    // Builds more levels than the limit allows, each shifted by 1 from its parent while N0 stays
    // at 0, so the AbsLeft of a window equals its depth.
    for (int i = 1; i <= QorMaxWindowDepth + 5; ++i)
        chain += Widget("TQorForm", "N" + std::to_string(i - 1), "N" + std::to_string(i), {{"Left", "1"}});
    Load(chain);
    EXPECT_EQ(F("N" + std::to_string(QorMaxWindowDepth - 1)).Children.size(), 1u);
    EXPECT_TRUE(F("N" + std::to_string(QorMaxWindowDepth)).Children.empty());
    EXPECT_EQ(F("N" + std::to_string(QorMaxWindowDepth)).AbsLeft, QorMaxWindowDepth);
}

TEST_F(QorForm, DrawsItsPictureThenItsVisibleChildren)
{
    // B2 has no Visible property and must be skipped. Child positions are added to the window's:
    // B1 is drawn at 10 + 1 = 11, and B3 at x 10, y 3.
    Load(Widget("TQorForm", "root", "W", {{"Left", "10"}, {"Picture", "Back.png"}}) +
         Widget("TTestButton", "W", "B1", {{"Picture", "One.png"}, {"Visible", "true"}, {"Left", "1"}}) +
         Widget("TTestButton", "W", "B2", {{"Picture", "Two.png"}}) +
         Widget("TTestButton", "W", "B3", {{"Picture", "Three.png"}, {"Visible", "true"}, {"Top", "3"}}));
    F("W").Draw();
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"Draw(Back.png,,bmNormal,10,0,255,whole)",
                                                     "Draw(One.png,,bmNormal,11,0,255,whole)",
                                                     "Draw(Three.png,,bmNormal,10,3,255,whole)"}));
}

TEST_F(QorForm, PictureNamesListEachNameOnce)
{
    Load(Widget("TQorForm", "root", "W", {{"Picture", "Back.png"}}) +
         Widget("TTestButton", "W", "B1", {{"Picture", "Btn.png"}}) + Widget("TTestButton", "W", "B2", {}) +
         Widget("TTestButton", "W", "B3", {{"Picture", "Btn.png"}}) +
         Widget("TQorProgressBar", "W", "PB", {{"Picture", "Back.png"}}) +
         Widget("TQorForm", "root", "Empty", {}) + Widget("TTestButton", "Empty", "E1", {{"Picture", "e.png"}}));
    // The window's own picture comes first and is not merged with the children's list, so Back.png
    // appears again for PB. Names are unique within the children's list and in the list of the
    // whole engine.
    EXPECT_EQ(F("W").GetPictureNames(), "Back.png\r\nBtn.png\r\nBack.png");
    EXPECT_EQ(F("W").CollectChildPictureNames(), "Btn.png\r\nBack.png");
    // A window without a picture adds no empty name or leading line break.
    EXPECT_EQ(F("Empty").GetPictureNames(), "e.png");
    EXPECT_EQ(Engine.GetPictureNames(), "Back.png\r\nBtn.png\r\ne.png");
}

TEST_F(QorForm, TimersStepOnlyTheThreeTimedClasses)
{
    Load(Widget("TQorForm", "root", "W", {}) + Widget("TTestButton", "W", "Other", {}));
    auto& moving = AddTimer("W", "TQorMoving", "M");
    auto& edit = AddTimer("W", "TQorEdit", "E");
    auto& hint = AddTimer("W", "TQorHint", "H");
    // This class name begins with TQorHint, so a comparison by prefix would step it wrongly; the
    // whole name has to match.
    auto& other = AddTimer("W", "TQorHintOfMyOwn", "X");
    F("W").UpdateTimers();
    EXPECT_EQ(moving.Steps, 1);
    EXPECT_EQ(edit.Steps, 1);
    EXPECT_EQ(hint.Steps, 1); // invisible ones too
    EXPECT_EQ(other.Steps, 0);
    EXPECT_EQ(W<TTestButton>("Other").Steps, 0);
}

} // namespace
