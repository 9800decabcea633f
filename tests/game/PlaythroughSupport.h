#pragma once
// What the play-through tests share: names of their program folders, the
// figures they print, and the saved game that leads into a level.
#include "PlayHarness.h"
#include "ScriptedPlayer.h"

#include "rules/GameRules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

inline std::string TestName()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name)
        if (c == '/')
            c = '_';
    return name;
}

// The figures of a level, for the report.
inline void Report(const TScriptedPlayer& player, const std::string& what)
{
    std::printf("[playthrough] %s: game time %.1f s, %lld frames, %d pieces put, %d dropped, %d wand\n", what.c_str(),
                player.LevelGameTime / 1000.0, static_cast<long long>(player.LevelFrames), player.PiecesPut,
                player.PiecesDropped, player.WandUses);
    std::fflush(stdout);
}

// A game saved between levels after level - 1, with the skill points a
// player has gathered by then spread over the skills: the way into a level
// without playing the ones before it. With luckAtZero the Luck skill has no
// point yet, so that the point offered between levels can make every skill 1
// (a demo plays back with every skill at 1).
inline void WriteStartSave(const TPlayHarness& h, const std::string& name, int helper, int level, bool luckAtZero = false)
{
    int skills[8] = {0, luckAtZero ? 0 : 1, 1, 1, 1, 1, 1, 1};
    for (int point = 0, skill = 1; point < level - 1; ++point, skill = skill % 7 + 1)
        skills[skill] = std::min(4, skills[skill] + 1);
    std::string text = "<SaveGameVellomir2 Build=\"105\" TotalScore=\"0\" PrevScore=\"0\" LevelScore=\"0\" "
                       "LevelPrevScore=\"0\" Mode=\"2\" CurLevel=\"" +
                       std::to_string(level - 1) +
                       "\" LevComplete=\"true\">\r\n"
                       "<MagicCount>10</MagicCount><AttackCount>10</AttackCount>"
                       "<PrevMagicCount>10</PrevMagicCount><PrevAttackCount>10</PrevAttackCount>"
                       "<SkillChoosed>1</SkillChoosed><CurrentCombination>0</CurrentCombination>\r\n"
                       "<Helper Index=\"" +
                       std::to_string(helper) + "\">";
    for (int s = 1; s <= 7; ++s) {
        const std::string skill = TQorGameRules::SkillName(s);
        const std::string value = std::to_string(skills[s]);
        text += "<" + skill + ">" + value + "</" + skill + "><Prev" + skill + ">" + value + "</Prev" + skill + ">";
    }
    text += "</Helper>\r\n</SaveGameVellomir2>\r\n";
    std::filesystem::create_directories(h.Folder() / "saves");
    std::ofstream out(h.Folder() / "saves" / (name + ".sav"), std::ios::binary);
    out << text;
}

