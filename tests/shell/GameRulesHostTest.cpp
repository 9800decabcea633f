// The rules' host in the main window: the rules object the window owns,
// driven over the window's archive, surfaces, screen effects and sounds.
#include "DrawFixture.h"

#include "tools/BoardData.h"
#include "tools/DataGen.h"
#include "tools/ArtData.h"
#include "tools/LevelData.h"

#include "foundation/Files.h"

#include <algorithm>

namespace {

// Drives the rules and their host, then reads the result back from the window: a call goes in
// through Host() or E().Rules, and its effect shows in E() as surfaces, screen effects, queued
// sounds or shown windows. Archive entries, pictures and effect prototypes go in before the call
// that looks them up by name. Effects are timed by FrameTime, which the tests set by hand, and by
// times passed to the update calls, so starts and ends can be checked to the millisecond.
class GameRulesHostTest : public DrawFixture {
protected:
    // Packs every file the data output wrote into the window's archive.
    void PackWritten(const TDataOutput& out)
    {
        // Takes the names written so far, so this must run after the last write to the output; a
        // file written later would not reach the archive.
        for (const std::string& name : out.Written()) {
            const std::vector<uint8_t> bytes = ReadWholeFile(out.PathOf(name));
            // Built from the byte range, not from a C string, so zero bytes inside pictures do not
            // cut the entry short.
            AddEntry(name, std::string(bytes.begin(), bytes.end()));
        }
    }
    // An effect description of the sample data.
    void PackSampleEffect(const std::string& name)
    {
        // The folder is reached from the test data by one step up, but the entry gets the bare
        // file name.
        const std::vector<uint8_t> bytes = ReadWholeFile(std::string(QOR_TEST_DATA) + "/../data/" + name);
        AddEntry(name, std::string(bytes.begin(), bytes.end()));
    }
    std::vector<std::string> DebugLog() const { return Lines("debug.log"); }
};

TEST_F(GameRulesHostTest, WindowOwnsTheRulesAndSharesItsGameRecord)
{
    ASSERT_NE(E().Rules, nullptr);
    // Written through the rules and read through the window: if the window held a copy of the
    // record, the next line would still see the old score.
    E().Rules->Game.TotalScore = 321;
    EXPECT_EQ(E().Game().TotalScore, 321);
    // Compares addresses, so the rules must hold the very host the window owns, seen through the
    // same interface type.
    EXPECT_EQ(&E().Rules->Host(), static_cast<IQorGameHost*>(E().RulesHost.get()));
}

TEST_F(GameRulesHostTest, TheCommandLineNamesTheLevelFileOnlyInDebugMode)
{
    E().CommandLineArgument = "MyLevel.xml";
    E().DebugMode = 0;
    // The argument is already set here, so the empty name comes from the debug mode alone.
    EXPECT_EQ(E().RulesHost->DebugLevelFile(), "");
    E().DebugMode = 746;
    EXPECT_EQ(E().RulesHost->DebugLevelFile(), "MyLevel.xml");
}

TEST_F(GameRulesHostTest, SampleLevelLoadsFromTheArchive)
{
    TDataOutput out((dir / "data").string());
    GenerateBoardData(out);
    // The level kept enciphered, which has effects of its own.
    const int level = EncipheredSampleLevel;
    // Glow0 is looked for further down, so a level without effects of its own has to stop the test
    // here.
    ASSERT_NE(SampleLevelText(level).find("<LevelEffects>"), std::string::npos);
    WriteSampleLevels(out);
    for (const std::string& name : SampleLevelPictureFiles()) {
        const TPngImage picture = RenderArtPicture(SampleArtFolder(), name);
        // The length is checked first because size() - 4 would wrap round for a shorter name and
        // substr would throw. "a.jpg" has 5 characters, so its last four are compared.
        if (name.size() > 4 && name.substr(name.size() - 4) == ".jpg") {
            std::vector<uint8_t> bytes;
            std::string error;
            ASSERT_TRUE(EncodeJpeg(picture, 90, bytes, error)) << error;
            out.WriteBytes(name, bytes);
        } else {
            out.WritePicture(name, picture);
        }
    }
    PackWritten(out);
    PackSampleEffect("efSparkle.xml");

    TQorGameRules& rules = *E().Rules;
    ASSERT_TRUE(rules.LoadBoardGeometry("Squares"));
    // The same index names the file loaded below, so the game record and the loaded level agree.
    rules.Game.CurLevel = level;
    E().FrameTime = 5000;
    ASSERT_TRUE(rules.LoadLevel(SampleLevelFileName(level), true));
    EXPECT_FALSE(rules.Level.FragsBusy.empty());
    ASSERT_FALSE(rules.Level.LevelPictureNames.empty());
    // The level's pictures are loaded surfaces now (those of the effects are
    // not in this archive).
    const std::vector<std::string> levelPictures = SampleLevelPictureFiles();
    // Counts the names found in both lists; without the check after the loop, a level that names
    // none of these pictures would pass unnoticed.
    int loaded = 0;
    for (const std::string& picture : rules.Level.LevelPictureNames)
        if (std::find(levelPictures.begin(), levelPictures.end(), picture) != levelPictures.end()) {
            EXPECT_GE(E().SurfEngine.IndexOf(picture), 0) << picture;
            ++loaded;
        }
    EXPECT_GT(loaded, 0);
    // Its effects wait, not started, for the bonus elements that start them.
    ASSERT_GE(E().FindPartEffect("Glow0"), 0);
    // A reference into the window's effects, so it is read only before ClearLevel takes the effect
    // out.
    const TPartEffect& glow = E().PartEffects[static_cast<size_t>(E().FindPartEffect("Glow0"))];
    EXPECT_FALSE(glow.Started);
    EXPECT_TRUE(glow.Scrollable);
    EXPECT_EQ(glow.RepeatPeriod, 1500);

    // Clearing the level takes its screen effects and frees its pictures.
    rules.ClearLevel();
    EXPECT_EQ(E().FindPartEffect("Glow0"), -1);
}

TEST_F(GameRulesHostTest, ResourcesPicturesAndEffectsThroughTheHost)
{
    AddEntry("Notes.TXT", "abc");
    TMemoryStream stream;
    // The entry was added as "Notes.TXT": names are matched without regard to case.
    EXPECT_TRUE(Host().ReadResource("notes.txt", stream));
    EXPECT_EQ(stream.View(), "abc");
    EXPECT_FALSE(Host().ReadResource("missing.txt", stream));
    // The stream still held "abc" from the read before; a failed read empties it.
    EXPECT_EQ(stream.Size(), 0u);

    Make("pic", 3, 2, 10, 20, 30, 200);
    int32_t w = 0, h = 0;
    EXPECT_TRUE(Host().GetPictureSize("pic", w, h));
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(3, 2));
    EXPECT_FALSE(Host().GetPictureSize("none", w, h));
    // A failed lookup sets both sizes to 0 and does not leave the 3 and 2 of the picture before.
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(0, 0));
    ASSERT_NE(Host().GetPictureAlpha("pic"), nullptr);
    // Index 5 is the last of the 3 x 2 pixels.
    EXPECT_EQ(Host().GetPictureAlpha("pic")[5], 200);
    Make("opaque", 2, 2, 0, 0, 0, -1);
    // A picture made with -1 for alpha has no alpha data at all, so callers must be ready for
    // null.
    EXPECT_EQ(Host().GetPictureAlpha("opaque"), nullptr);

    Host().DrawPicture("Background", "pic", 10, 10, 0, 0);
    // Each channel is scaled by 200/255: 10 gives 7.8, 20 gives 15.7 and 30 gives 23.5, rounded to
    // 8, 16 and 24.
    EXPECT_TRUE(Near("Background", 10, 10, 8, 16, 24)); // alpha 200 over black
    // The draw went to the surface named Background, so the frame at the same point stays black.
    EXPECT_TRUE(FrameNear(10, 10, 0, 0, 0));

    AddPrototype("efSparkle", TTestEffect().Xml());
    TEffectRequest request;
    request.Name = "ConnectLink";
    request.Prototype = "efSparkle";
    request.X = 40;
    request.Picture = "pic";
    Host().CreateQorEffect(request);
    // The same request again makes a second effect; names need not be unique.
    Host().CreateQorEffect(request);
    request.Prototype = "efUnknown";
    Host().CreateQorEffect(request);
    ASSERT_EQ(E().PartEffects.size(), 2u) << "an unknown prototype makes nothing";
    EXPECT_EQ(E().PartEffects[0].Picture, "pic");
    EXPECT_EQ(E().PartEffects[0].X, 40);
    Host().DeletePartEffectByName("ConnectLink");
    EXPECT_TRUE(E().PartEffects.empty()) << "every effect of the name goes";

    TOwnedEffect copy = Host().CopyEffect("efSparkle");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Host().CopyEffect("efUnknown"), nullptr);

    TPieceEffectRequest piece;
    piece.Prototype = "efSparkle";
    piece.Systems = {"S"};
    piece.Picture = "pic";
    piece.LifeTime = 300;
    E().FrameTime = 700;
    TOwnedEffect owned = Host().MakePieceEffect(piece);
    ASSERT_NE(owned, nullptr);
    EXPECT_EQ(owned->GetSystem(0)->Resource, "pic");
    // The start is taken from FrameTime, so that has to be set before the effect is made.
    EXPECT_EQ(owned->StartTime, 700u);
    // True means the effect is over. Started at 700 with a life of 300, it ends at 1000: 900 is
    // too early, 1100 is past it.
    EXPECT_FALSE(Host().UpdatePieceEffect(*owned, 900));
    EXPECT_TRUE(Host().UpdatePieceEffect(*owned, 1100));
}

TEST_F(GameRulesHostTest, SoundsLogAndWindowsThroughTheHost)
{
    E().FrameTime = 250;
    Host().QueueSound("SeaShore.ogg", -1, true, 100, 0, 0);
    ASSERT_EQ(E().SoundEffects.size(), 1u);
    // The first play is due at once, at the FrameTime of 250.
    EXPECT_EQ(E().SoundEffects[0].NextTime, 250);
    Host().ClearSoundQueue();
    EXPECT_TRUE(E().SoundEffects.empty());

    Host().WriteLog("Could not fit", TLogSeverity::Fault);
    // Asserted, since the next line reads the first entry.
    ASSERT_EQ(DebugLog().size(), 1u);
    EXPECT_NE(DebugLog()[0].find("Could not fit"), std::string::npos);

    LoadInterface(Window("WTitle") + Window("WGame") + Window("WMenu"));
    Host().ShowOnlyWindow("WGame");
    Host().ShowModalWindow("WMenu");
    EXPECT_EQ(Host().TopWindowName(), "WMenu");
    EXPECT_TRUE(Host().WidgetExists("WTitle"));
    EXPECT_FALSE(Host().WidgetExists("WNone"));
    Host().HideTopWindow();
    // Hiding the modal window uncovers the one below it, which stayed shown all along.
    EXPECT_EQ(ShownWindows(), (std::vector<std::string>{"WGame"}));
    Host().ShowOnlyWindow("WTitle");
    EXPECT_EQ(ShownWindows(), (std::vector<std::string>{"WTitle"}));
    Host().HideAllWindows();
    // With nothing shown the name is empty.
    EXPECT_EQ(Host().TopWindowName(), "");

    E().FrameTime = 1000;
    E().PrevFrameTime = 980;
    EXPECT_EQ(Host().FrameTime(), 1000u);
    EXPECT_EQ(Host().PrevFrameTime(), 980u);
    Host().RedrawRects().push_back(TRect{1, 2, 3, 4});
    // The host hands out the window's own list by reference, so what the rules push is what the
    // window sees.
    EXPECT_EQ(E().RedrawRects.size(), 1u);
    EXPECT_EQ(Host().GameFolder(), E().GameFolder);
}

TEST_F(GameRulesHostTest, ShortEffectsEndAfterALoad)
{
    TTestEffect shortOne;
    shortOne.Lifetime = 2.0f;
    AddPrototype("efShort", shortOne.Xml());
    AddPrototype("efLong", TTestEffect().Xml());
    E().FrameTime = 1000;
    E().CreateQorEffect("RunningShort", E().FindEffectPrototype("efShort"), 0, 0, -1, "", false, nullptr, false, true,
                        0);
    E().CreateQorEffect("RunningLong", E().FindEffectPrototype("efLong"), 0, 0, -1, "", false, nullptr, false, true,
                        0);
    // Made with false where the two running effects have true, so it waits for its start time.
    E().CreateQorEffect("DueShort", E().FindEffectPrototype("efShort"), 0, 0, -1, "", false, nullptr, false, false,
                        0);
    E().CreateQorEffect("LaterShort", E().FindEffectPrototype("efShort"), 0, 0, -1, "", false, nullptr, false, false,
                        0);
    // Start times are set by name, so the effects must exist by now.
    Host().SetPartEffectStartTime("DueShort", 1500);
    Host().SetPartEffectStartTime("LaterShort", 20000);
    Host().EndShortScreenEffects(999, 11000, 10000, 999);
    std::vector<int32_t> kills;
    for (const TPartEffect& effect : E().PartEffects)
        kills.push_back(effect.KillTime);
    // In order of creation; -1 means no end is set. RunningShort and DueShort, with a 2 s life,
    // get 999. RunningLong lives too long to be marked, and LaterShort is spared because its start
    // at 20000 lies beyond 11000.
    EXPECT_EQ(kills, (std::vector<int32_t>{999, -1, 999, -1}));
    E().UpdateScreenEffects(1001);
    std::vector<std::string> names;
    for (const TPartEffect& effect : E().PartEffects)
        names.push_back(effect.Name);
    // At 1001 the kill time 999 has passed, yet only RunningShort goes: DueShort has the same kill
    // time but does not start until 1500, so it stays in the list.
    EXPECT_EQ(names, (std::vector<std::string>{"RunningLong", "DueShort", "LaterShort"}));
}

} // namespace

namespace {

// Adds nothing to the fixture; it only gives the tests below a suite name of their own.
class GameRulesHostServicesTest : public GameRulesHostTest {};

TEST_F(GameRulesHostServicesTest, PathEffectFollowsItsScript)
{
    Make("move.png", 4, 4, 0, 0, 255);
    AddPrototype("efMove", MoveEffectXml());
    E().FrameTime = 100;
    TEffectRequest request;
    request.Name = "Fishka";
    request.Prototype = "efMove";
    Host().CreatePathEffect(request, "FContour", "Set Linear; Set Timing 0.2; Path (10,20) (210,20); Ending Stop;");
    ASSERT_EQ(E().PartEffects.size(), 1u);
    EXPECT_EQ(E().PartEffects[0].Path, "Set Linear; Set Timing 0.2; Path (10,20) (210,20); Ending Stop;");
    E().UpdateScreenEffects(200);
    const TQorParticle* particle = E().PartEffects[0].Effect->GetSystem(0)->GetParticle(0);
    ASSERT_NE(particle, nullptr);
    // 100 ms after the start at 100, half of the 0.2 s is gone, so x is halfway from 10 to 210, at
    // 110, while y keeps its 20.
    EXPECT_NEAR(particle->GetPosition().x, 110, 1);
    EXPECT_NEAR(particle->GetPosition().y, 20, 1);

    request.Prototype = "efUnknown";
    Host().CreatePathEffect(request, "FContour", "Path (0,0) (1,1);");
    // An unknown prototype adds nothing, so the count stays at 1.
    EXPECT_EQ(E().PartEffects.size(), 1u);
}

TEST_F(GameRulesHostServicesTest, HueChangedDrawLeavesThePictureAsItWas)
{
    Make("piece", 2, 2, 200, 40, 40);
    // Unlike a draw to Background, a draw to this surface shows in the frame, which the next
    // checks read.
    Host().DrawPictureHueChanged("MemoryBufer", "piece", 5, 5, 80, 0, 0);
    EXPECT_FALSE(FrameNear(5, 5, 200, 40, 40)) << "the hue moved";
    // Rules out that the colour differs merely because nothing was drawn on the black frame.
    EXPECT_FALSE(FrameNear(5, 5, 0, 0, 0));
    // 0xC82828 is 200, 40, 40, the colour the picture was made with.
    EXPECT_EQ(Rgb("piece", 0, 0), 0xC82828u);
    EXPECT_EQ(E().SurfEngine.Surfaces.size(), 5u) << "no scratch picture is left";
}

TEST_F(GameRulesHostServicesTest, HandlersRunByName)
{
    int runs = 0;
    E().PublishMethod("WBetweenLevel_RBSkillChange_MouseUp", [&] { ++runs; });
    // Published in mixed case and run in lower case: handler names are matched without regard to
    // case.
    Host().ExecMethod("wbetweenlevel_rbskillchange_mouseup");
    EXPECT_EQ(runs, 1);
    EXPECT_NE(E().FindMethod("YesMouseUp"), nullptr) << "published, doing nothing";
}

} // namespace

namespace {

TEST_F(GameRulesHostServicesTest, RulesEffectsTickAdvancesTheWindowsEffects)
{
    TTestEffect shortOne;
    shortOne.Lifetime = 0.5f;
    AddPrototype("efShort", shortOne.Xml());
    // The returned reference is the stored prototype itself, not a copy, and it is this object
    // that the tick moves on.
    TQorParticleEffect& title = AddPrototype("efTitle", TTestEffect().Xml());
    title.Start(0);
    E().CursorEffect = Running(TTestEffect().Xml(), 0);
    E().FrameTime = 1000;
    TEffectRequest request;
    request.Name = "Stars";
    request.Prototype = "efShort";
    E().Rules->Host().CreateQorEffect(request);

    E().Rules->Game.ScreenState = ssTitle;
    E().Rules->TickEffectsTimer(1200);
    ASSERT_EQ(E().PartEffects.size(), 1u);
    // CurrentTime holds the time passed to the tick, not the effect's age, which is only 200 ms
    // here.
    EXPECT_EQ(E().PartEffects[0].Effect->CurrentTime, 1200u);
    EXPECT_EQ(E().CursorEffect->CurrentTime, 1200u);
    EXPECT_EQ(title.CurrentTime, 1200u);

    E().Rules->Game.ScreenState = ssPlaying;
    // Stars began at 1000, so it is 600 ms old now, past its 500 ms life; at 1200 it was still
    // within it.
    E().Rules->TickEffectsTimer(1600);
    EXPECT_TRUE(E().PartEffects.empty()) << "finished after 0.5 s";
    EXPECT_EQ(title.CurrentTime, 1200u) << "the title animation runs only on the title screen";
}

} // namespace
