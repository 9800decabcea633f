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
    std::printf("[playthrough] %s: game time %.1f s, %lld frames, %d pieces put, %d dropped, %d wand, %d hammer\n",
                what.c_str(), player.LevelGameTime / 1000.0, static_cast<long long>(player.LevelFrames),
                player.PiecesPut, player.PiecesDropped, player.WandUses, player.HammerUses);
    std::fflush(stdout);
}

// A game saved between levels after level - 1 (see TPlayHarness::WriteStartSave).
inline void WriteStartSave(const TPlayHarness& h, const std::string& name, int helper, int level, bool luckAtZero = false)
{
    h.WriteStartSave(name, helper, level, luckAtZero);
}


// A person's pace: the time between two actions.
// Level n of a Knight's game in play (from a save at its start), its
// introduction closed, the board at rest.
inline void EnterLevel(TPlayHarness& h, int level)
{
    h.WriteStartSave("Start", 1, level);
    h.Start();
    TScriptedPlayer player(h);
    player.LoadGame("Start");
    player.ChooseSkillAndPlay();
    h.ClickWidget("WType_BOK");
    for (int i = 0; i < 400 && h.R().Level.CurrentY != h.R().ScrollTarget; ++i)
        h.Frame();
    h.Frame();
}

inline constexpr uint32_t PaceMs = 1200;

// Frames for a person's pause.
inline void Rest(TPlayHarness& h, uint32_t ms = PaceMs)
{
    const uint32_t end = h.Now() + ms;
    while (h.Now() < end && !h.Failed())
        h.Frame();
}

// A click at the point as a person makes it, and a pause after it.
inline void ClickHere(TPlayHarness& h, TPoint at)
{
    h.MoveMouse(at.X, at.Y);
    h.Frame();
    h.MouseDown();
    h.MouseUp();
    Rest(h);
}

inline TPoint Centre(const TRect& r) { return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}; }
