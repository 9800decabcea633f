#pragma once
// The place (Left, Top) of an object of an interface file, read from its line
// in the file: tests that click the real window find the game's controls where
// the file puts them, so a control that moves does not leave a stale place.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>

struct TInterfacePlace {
    int Left = 0, Top = 0;
};

inline TInterfacePlace InterfacePlaceIn(const std::string& interfaceFile, const std::string& name)
{
    std::ifstream in(interfaceFile, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (line.find("<p n=\"Name\">" + name + "</p>") == std::string::npos)
            continue;
        std::smatch left, top;
        if (std::regex_search(line, left, std::regex("<p n=\"Left\">(-?\\d+)</p>")) &&
            std::regex_search(line, top, std::regex("<p n=\"Top\">(-?\\d+)</p>")))
            return {std::stoi(left[1]), std::stoi(top[1])};
    }
    ADD_FAILURE() << "no place for " << name << " in " << interfaceFile;
    return {};
}
