/*
 * Gives each test a real engine running on fake devices and a throwaway disk folder. SetUp clears
 * and creates the folder, and only then builds the engine on it. A test writes files or interface
 * text, drives the engine through E and UI, and reads back widgets, properties or files. Calling
 * MakeEngine again restarts the program over the same folder, settings path, platform and audio.
 */
#pragma once
// The main window over the headless platform and its recording audio, in a
// temporary program folder with its own settings store, and helpers that
// write interface files, program-folder files and read the log.
#include "shell/GameEngine.h"

#include "foundation/Files.h"
#include "foundation/MemoryStream.h"
#include "interface/QorInterfaceClasses.h"
#include "platform/AudioHeadless.h"
#include "platform/HeadlessPlatform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

using TProps = std::vector<std::pair<std::string, std::string>>;

// An interface-file object: <o c="cls"><p n="ParentName">parent</p><p n="Name">name</p>...</o>.
inline std::string Widget(const std::string& cls, const std::string& parent, const std::string& name,
                          const TProps& props = {})
{
    // Values go in unescaped, so a caller passes markup characters such as < or & already escaped.
    std::string text = "<o c=\"" + cls + "\"><p n=\"ParentName\">" + parent + "</p><p n=\"Name\">" + name + "</p>";
    for (const auto& [prop, value] : props)
        text += "<p n=\"" + prop + "\">" + value + "</p>";
    return text + "</o>";
}

// A top-level window.
inline std::string Window(const std::string& name, const TProps& props = {})
{
    return Widget("TQorForm", "root", name, props);
}

class ShellFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process number keeps test programs that run side by side apart, and the test name
        // separates tests within one program.
        dir = fs::temp_directory_path() / ("qor_shell_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        settingsPath = (dir / "user" / "settings.ini").string();
        MakeEngine();
    }

    void TearDown() override
    {
        // The engine goes first, while its program folder still exists.
        engine.reset();
        fs::remove_all(dir);
    }

    void MakeEngine()
    {
        // Without this reset the old engine would live until the new one was built, and both would
        // share the platform, audio and settings path for a while.
        engine.reset();
        engine = std::make_unique<TQorGameEngine>(platform, audio, dir.string(), settingsPath);
    }

    TQorGameEngine& E() { return *engine; }
    TQorInterfaceEngine& UI() { return *engine->InterfaceEngine; }

    // Loads an interface file holding the objects.
    void LoadInterface(const std::string& objects)
    {
        TMemoryStream stream("<QorInterface>" + objects + "</QorInterface>");
        UI().LoadInterface(stream);
    }

    // A missing widget and one of another class both give a null cast, so either throws and fails
    // the test instead of dereferencing null.
    template <class T = TQorInterfaceObject> T& W(const std::string& name)
    {
        T* obj = dynamic_cast<T*>(UI().FindObject(name));
        if (!obj)
            throw std::runtime_error("no widget " + name);
        return *obj;
    }

    std::string Prop(const std::string& obj, const std::string& prop)
    {
        return VarToStr(UI().GetProperty(obj, prop));
    }

    std::vector<std::string> ShownWindows()
    {
        std::vector<std::string> names;
        for (const TQorForm* form : UI().ShownForms)
            names.push_back(form->GetName());
        return names;
    }

    std::string Path(const std::string& name) const { return (dir / name).string(); }

    // Makes missing parent folders and replaces an existing file. Binary mode keeps CR LF pairs as
    // given.
    void WriteFile(const std::string& name, const std::string& content)
    {
        fs::path path = dir / name;
        fs::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary);
        out << content;
    }

    // A file that can't be opened reads as an empty string, so Lines then returns no lines.
    std::string ReadFile(const std::string& name) const
    {
        std::ifstream in(dir / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // The lines of a text file of the program folder, without their CR LF.
    std::vector<std::string> Lines(const std::string& name) const
    {
        std::vector<std::string> lines;
        std::string text = ReadFile(name);
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find("\r\n", start);
            if (end == std::string::npos)
                end = text.size();
            lines.push_back(text.substr(start, end - start));
            // Steps over the CR LF. "a\r\n\r\nb" gives "a", "" and "b", while a CR LF at the very
            // end adds no empty line.
            start = end + 2;
        }
        return lines;
    }

    // The main log's lines without their time stamps.
    std::vector<std::string> LogTexts() const
    {
        std::vector<std::string> texts;
        for (const std::string& line : Lines("Vellomir2.log")) {
            // The stamp ends at the first "} "; a line without one is kept whole.
            size_t blank = line.find("} ");
            texts.push_back(blank == std::string::npos ? line : line.substr(blank + 2));
        }
        return texts;
    }

    fs::path dir;
    std::string settingsPath;
    // Declared before audio, whose clock reads it, and before engine, which is built on both.
    // Members are destroyed in reverse order, so the engine goes first.
    THeadlessPlatform platform;
    THeadlessAudio audio{[this] { return platform.GetTickCount(); }};
    std::unique_ptr<TQorGameEngine> engine;
};
