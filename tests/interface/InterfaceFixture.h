#pragma once
// An interface engine drawing into a recording graphic, with helpers that
// write interface files as text and reach widgets by name.
#include "foundation/MemoryStream.h"
#include "interface/QorInterfaceClasses.h"
#include "interface/QorInterfaceEngine.h"

#include "RecordingGraphic.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using TProps = std::vector<std::pair<std::string, std::string>>;

// <o c="cls"><p n="name">value</p>...</o>
inline std::string O(const std::string& cls, const TProps& props)
{
    std::string text = "<o c=\"" + cls + "\">";
    for (const auto& [name, value] : props)
        text += "<p n=\"" + name + "\">" + value + "</p>";
    return text + "</o>";
}

// A window (parent "root", which names no object) or a widget in a window.
inline std::string Widget(const std::string& cls, const std::string& parent, const std::string& name,
                          TProps props = {})
{
    props.insert(props.begin(), {{"ParentName", parent}, {"Name", name}});
    return O(cls, props);
}

class TInterfaceFixture : public ::testing::Test {
protected:
    TRecordingGraphic Graphic;
    TQorInterfaceEngine Engine;

    TInterfaceFixture() { Engine.Graphic = &Graphic; }

    // Loads <QorInterface> holding the given objects.
    void Load(const std::string& objects, const std::string& version = "")
    {
        std::string head = version.empty() ? "<QorInterface>" : "<QorInterface Version=\"" + version + "\">";
        TMemoryStream stream(head + objects + "</QorInterface>");
        Engine.LoadInterface(stream);
    }

    template <class T = TQorInterfaceObject> T& W(const std::string& name)
    {
        T* obj = dynamic_cast<T*>(Engine.FindObject(name));
        if (!obj)
            throw std::runtime_error("no widget " + name);
        return *obj;
    }

    std::string Prop(const std::string& obj, const std::string& prop)
    {
        return VarToStr(Engine.GetProperty(obj, prop));
    }

    // Adds a widget of class className (one of the timed classes, unregistered
    // here) to the window parentName; counts its timer steps.
    class TNamedTimer : public TQorInterfaceObject {
    public:
        explicit TNamedTimer(std::string className)
            : m_class(std::move(className), &TQorInterfaceObject::StaticClass(), nullptr, {})
        {
        }
        const TQorClass& ClassType() const override { return m_class; }
        void UpdateTimer() override { ++Steps; }
        int Steps = 0;

    private:
        TQorClass m_class;
    };
    TNamedTimer& AddTimer(const std::string& parentName, const std::string& className, const std::string& name)
    {
        auto timer = std::make_unique<TNamedTimer>(className);
        TNamedTimer& ref = *timer;
        timer->SetEngine(&Engine);
        timer->ParentName = parentName;
        timer->SetName(name);
        Engine.AddObject(std::move(timer));
        Engine.ResolveParents();
        Engine.CollectFormChildren();
        return ref;
    }

    // The calls recorded since the last TakeCalls.
    std::vector<std::string> TakeCalls()
    {
        std::vector<std::string> calls = std::move(Graphic.Calls);
        Graphic.Calls.clear();
        return calls;
    }
};

// A focusable widget that interface files can create, counting its keys.
class TTestFocusable : public TQorFocusedObject {
    QOR_OBJECT(TTestFocusable, TQorFocusedObject)
public:
    std::vector<uint16_t> Keys;
    std::vector<char16_t> Presses;
    int Steps = 0;
    void KeyDown(uint16_t& key, TShiftState) override { Keys.push_back(key); }
    void KeyPress(char16_t& key) override { Presses.push_back(key); }
    void UpdateTimer() override { ++Steps; }
};

// A widget that queues its OnMouseDown script (with its sound) on a left
// press inside, as buttons do.
class TTestButton : public TQorInterfaceObject {
    QOR_OBJECT(TTestButton, TQorInterfaceObject)
public:
    int Steps = 0;
    void MouseDown(TMouseButton button, TShiftState, int32_t x, int32_t y) override
    {
        if (button == TMouseButton::mbLeft && PointInside(x, y))
            RunEventScript(OnMouseDown, SoundMouseDown);
    }
    void UpdateTimer() override { ++Steps; }
};

void RegisterTestWidgets();
