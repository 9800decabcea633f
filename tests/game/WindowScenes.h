#pragma once
// A way into every window of the sample interface from a fresh start of the
// real program, and the windows no way leads into, with the reason.
#include "PlayHarness.h"

#include "rules/GameRules.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace window_scenes {

// A way into one window of the interface from a fresh start.
struct TScene {
    std::string Window;
    std::function<void(TPlayHarness&)> Enter;
    // When not empty, only these controls are clicked in this scene (the
    // others are clicked in another scene of the same window).
    std::vector<std::string> Only = {};
};

inline void LoadSave(TPlayHarness& h, const std::string& name)
{
    h.Press("WTitle_BLoadGame");
    h.E().SetWidgetProperty("WLoadGame_ELoadFile", "Caption", name);
    h.Press("WLoadGame_BLoad");
}

// The game window at the tutorial's first step: the belt stands still.
inline void Play(TPlayHarness& h)
{
    h.Press("WTitle_BNewGame");
    h.Press("WStartGame_BPlay");
    for (int i = 0; i < 5; ++i)
        h.Frame();
}

// The between-level screen before level 5, with two saved games in the folder.
inline void BetweenLevels(TPlayHarness& h)
{
    h.WriteStartSave("Two", 1, 2);
    h.WriteStartSave("Three", 1, 5);
    LoadSave(h, "Three");
}

// Level 5 in play (its introduction closed).
inline void PlayLevel(TPlayHarness& h)
{
    BetweenLevels(h);
    h.Press("WBetweenLevel_BPlayGame");
    if (h.WidgetShown("WType_BOK"))
        h.Press("WType_BOK");
}

inline std::vector<TScene> Scenes()
{
    return {
        {"WTitle", [](TPlayHarness&) {}},
        {"WStartGame", [](TPlayHarness& h) { h.Press("WTitle_BNewGame"); }},
        {"WOptions", [](TPlayHarness& h) { h.Press("WTitle_BOptions"); }},
        {"WLanguage", [](TPlayHarness& h) { h.Press("WTitle_BLanguage"); }},
        {"WHighScores",
         [](TPlayHarness& h) {
             h.E().InsertHighScore("Ann", 300, h.E().HighScores);
             h.E().InsertHighScore("Bo", 200, h.E().HighScores);
             h.Press("WTitle_BHighScores");
         }},
        {"WClearHighScores",
         [](TPlayHarness& h) {
             h.E().InsertHighScore("Ann", 300, h.E().HighScores);
             h.Press("WTitle_BHighScores");
             h.Press("WHighScores_BClear");
         }},
        {"WLoadGame",
         [](TPlayHarness& h) {
             h.WriteStartSave("Two", 1, 2);
             h.WriteStartSave("Three", 1, 3);
             h.Press("WTitle_BLoadGame");
         }},
        {"WDelete",
         [](TPlayHarness& h) {
             h.WriteStartSave("Two", 1, 2);
             h.Press("WTitle_BLoadGame");
             h.Press("WLoadGame_BDelete");
         }},
        {"WGame", Play},
        // "+Piece" shows once the belt runs.
        {"WGame", PlayLevel, {"WGame_BGenerateFish"}},
        {"WGameMenu",
         [](TPlayHarness& h) {
             Play(h);
             h.Press("WGame_BMenu");
         }},
        {"WQuit",
         [](TPlayHarness& h) {
             Play(h);
             h.Press("WGame_BQuit");
         }},
        {"WHelp",
         [](TPlayHarness& h) {
             Play(h);
             h.Press("WGame_BHelp");
         }},
        {"WExitToMainMenu",
         [](TPlayHarness& h) {
             Play(h);
             h.Press("WGame_BMenu");
             h.Press("WGameMenu_BExitToMainMenu");
         }},
        {"WAbortLevel",
         [](TPlayHarness& h) {
             Play(h);
             h.Press("WGame_BMenu");
             h.Press("WGameMenu_BAbortLevel");
         }},
        {"WBetweenLevel", BetweenLevels},
        {"WSaveGame",
         [](TPlayHarness& h) {
             BetweenLevels(h);
             h.Press("WBetweenLevel_BSaveGame");
         }},
        {"WReplace",
         [](TPlayHarness& h) {
             BetweenLevels(h);
             h.Press("WBetweenLevel_BSaveGame");
             h.E().SetWidgetProperty("WSaveGame_ESaveFile", "Caption", "Two");
             h.Press("WSaveGame_BSave");
         }},
        {"WType",
         [](TPlayHarness& h) {
             h.WriteStartSave("One", 1, 1);
             LoadSave(h, "One");
             h.Press("WBetweenLevel_BPlayGame");
         }},
        {"WGameOver",
         [](TPlayHarness& h) {
             // As a full belt ends the level.
             PlayLevel(h);
             h.R().Game.ScreenState = ssFrozen;
             h.E().InterfaceEngine->ShowModal("WGameOver");
             h.Frame();
         }},
        {"WLevelComplete",
         [](TPlayHarness& h) {
             PlayLevel(h);
             h.R().Level.LevComplete = true;
             h.R().AfterLEvelComplete();
             h.Frame();
         }},
        {"WGameComplete",
         [](TPlayHarness& h) {
             PlayLevel(h);
             h.R().Level.LevComplete = true;
             h.R().AfterLEvelComplete();
             h.Frame();
             h.R().Game.CurLevel = 20;
             h.Press("WLevelComplete_BOk");
         }},
    };
}

// The windows no scene opens, and why.
inline const std::map<std::string, std::string> WindowsNotOpened = {
    {"WGameLoading", "shown while the pictures load; it has no control"},
    {"WLoadLevel", "shown while a level loads; it has no control"},
    {"WResource", "never shown: it holds the texts the game reads"},
    {"WAfterGameComplete", "no handler or script opens it"},
};

} // namespace window_scenes
