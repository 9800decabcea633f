// What the sound server knows of the streams playing into it: the game's
// stream as a desktop's sound mixer lists it, and which stream it is (a stream
// opened afresh gets a new number from the server).
#pragma once

#include "tests/desktop/Desktop.h"

#include <sstream>
#include <string>
#include <vector>

namespace desktop {

// pactl with these arguments against the desktop's sound server.
inline std::string Pactl(TSoundServer& sound, const std::string& args)
{
    std::string command;
    for (const auto& [key, value] : sound.ClientEnv())
        command += key + "='" + value + "' ";
    return Output(command + "pactl " + args + " 2>/dev/null");
}

// The numbers of the streams now playing, in the server's order.
inline std::vector<int> StreamNumbers(TSoundServer& sound)
{
    std::istringstream lines(Pactl(sound, "list short sink-inputs"));
    std::vector<int> numbers;
    std::string line;
    while (std::getline(lines, line))
        if (!line.empty())
            numbers.push_back(std::stoi(line));
    return numbers;
}

} // namespace desktop
