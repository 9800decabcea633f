#pragma once
// The place (Left, Top) of an object of an interface file, read from its line
// in the file: tests that click the real window find the game's controls where
// the file puts them, so a control that moves does not leave a stale place.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

struct TInterfacePlace {
    int Left = 0, Top = 0;
};

// An object's properties as its line in the interface file gives them; empty
// when the file has no object of that name.
inline std::string InterfaceLine(const std::string& interfaceFile, const std::string& name)
{
    std::ifstream in(interfaceFile, std::ios::binary);
    std::string line;
    while (std::getline(in, line))
        if (line.find("<p n=\"Name\">" + name + "</p>") != std::string::npos)
            return line;
    return {};
}

// One property of such a line; empty when the line does not set it.
inline std::string InterfaceProperty(const std::string& line, const std::string& property)
{
    std::smatch m;
    if (std::regex_search(line, m, std::regex("<p n=\"" + property + "\">([^<]*)</p>")))
        return m[1];
    return {};
}

inline TInterfacePlace InterfacePlaceIn(const std::string& interfaceFile, const std::string& name)
{
    const std::string line = InterfaceLine(interfaceFile, name);
    const std::string left = InterfaceProperty(line, "Left"), top = InterfaceProperty(line, "Top");
    if (line.empty() || left.empty() || top.empty()) {
        ADD_FAILURE() << "no place for " << name << " in " << interfaceFile;
        return {};
    }
    return {std::stoi(left), std::stoi(top)};
}

// Where an object stands in the picture: its place added to its parents'
// places, and its size as the file gives it or, for an object sized by its
// picture, the size of that picture as the sample-data builder made it.
struct TInterfaceBox {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    int CentreX() const { return Left + Width / 2; }
    int CentreY() const { return Top + Height / 2; }
};

// The size of a PNG picture from its header; false when Bytes is no PNG.
inline bool PngSize(const std::vector<uint8_t>& bytes, int& width, int& height)
{
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes.size() < 24 || !std::equal(signature, signature + 8, bytes.begin()))
        return false;
    auto number = [&](size_t at) {
        return int(uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 |
                   bytes[at + 3]);
    };
    width = number(16);
    height = number(20);
    return true;
}

// The size of a picture the sample-data builder made: a PNG file in
// PictureFolder, or an image script (Name.aim in ScriptFolder) sized by the
// pictures it lays on each other.
inline bool PictureSize(const std::string& pictureFolder, const std::string& scriptFolder, const std::string& name,
                        int& width, int& height)
{
    std::ifstream png(pictureFolder + "/" + name, std::ios::binary);
    if (png) {
        std::vector<uint8_t> head(24);
        png.read(reinterpret_cast<char*>(head.data()), std::streamsize(head.size()));
        return png && PngSize(head, width, height);
    }
    const std::string base = name.substr(0, name.rfind('.'));
    std::ifstream script(scriptFolder + "/" + base + ".aim", std::ios::binary);
    if (!script)
        return false;
    const std::string text((std::istreambuf_iterator<char>(script)), std::istreambuf_iterator<char>());
    const std::regex layer("<AddImage name=\"([^\"]+)\" left=\"(-?\\d+)\" top=\"(-?\\d+)\"");
    width = height = 0;
    bool any = false;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), layer); it != std::sregex_iterator(); ++it) {
        int w = 0, h = 0;
        if ((*it)[1] == name || !PictureSize(pictureFolder, scriptFolder, (*it)[1], w, h))
            return false;
        width = std::max(width, std::stoi((*it)[2]) + w);
        height = std::max(height, std::stoi((*it)[3]) + h);
        any = true;
    }
    return any;
}

inline TInterfaceBox InterfaceBoxIn(const std::string& interfaceFile, const std::string& pictureFolder,
                                    const std::string& name)
{
    TInterfaceBox box;
    const std::string line = InterfaceLine(interfaceFile, name);
    if (line.empty()) {
        ADD_FAILURE() << "no object " << name << " in " << interfaceFile;
        return box;
    }
    const TInterfacePlace place = InterfacePlaceIn(interfaceFile, name);
    box.Left = place.Left;
    box.Top = place.Top;
    const std::string width = InterfaceProperty(line, "Width"), height = InterfaceProperty(line, "Height");
    if (!width.empty() && !height.empty()) {
        box.Width = std::stoi(width);
        box.Height = std::stoi(height);
    } else {
        const std::string picture = InterfaceProperty(line, "Picture");
        const std::string scripts = interfaceFile.substr(0, interfaceFile.find_last_of('/'));
        if (!PictureSize(pictureFolder, scripts, picture, box.Width, box.Height))
            ADD_FAILURE() << "no size for " << name << ": its picture \"" << picture << "\" is not in "
                          << pictureFolder;
    }
    // A window's parent is the screen ("root").
    const std::string parent = InterfaceProperty(line, "ParentName");
    if (!parent.empty() && !InterfaceLine(interfaceFile, parent).empty()) {
        const TInterfaceBox outer = InterfaceBoxIn(interfaceFile, pictureFolder, parent);
        box.Left += outer.Left;
        box.Top += outer.Top;
    }
    return box;
}
