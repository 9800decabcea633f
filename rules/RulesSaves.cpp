// Saved games: the game written as an enciphered XML document and read back,
// between levels or over the level in progress.
//
// A saved game is read and checked whole before anything of the running game
// changes, so that a bad file leaves the game as it was.
#include "rules/GameRules.h"
#include "rules/ScreenAreas.h"

#include "foundation/CUnit.h"
#include "foundation/FileRefusal.h"
#include "foundation/LineEnds.h"
#include "foundation/Files.h"
#include "foundation/MemoryStream.h"
#include "foundation/NumText.h"
#include "foundation/QorException.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace {

constexpr const char* SaveRootName = "SaveGameVellomir2";
constexpr const char* SaveBuild = "105";
constexpr int FirstSkill = 1;
constexpr int LastSkill = 7;
constexpr int MaxSkillLevel = 4;
// The wand and the hammer hold 10 charges and a tenth of their skill's
// per cent (20 with the game's helpers); a count beyond this no helper
// reaches.
constexpr int32_t MaxToolCharges = 99;
constexpr int FirstHelper = 1;
constexpr int LastHelper = 3;
// Piece positions lie far inside this range; beyond it sums of positions
// could overflow.
constexpr int32_t MaxSavedCoordinate = 1 << 20;
// Timers that start afresh after a load.
constexpr int32_t RechargeDelay = 3000;
// Screen effects shorter than this that the load's silent firing started end
// at once.
constexpr int32_t ShortEffectLife = 10000;

// " 1 2 3": every number preceded by one blank.
std::string ListText(const TIntegers& list)
{
    std::string text;
    for (int32_t v : list)
        text += " " + std::to_string(v);
    return text;
}

int32_t DecimalValue(const std::string& text)
{
    int64_t value = 0;
    if (!TryTextToIntStrict(text, value) || value < std::numeric_limits<int32_t>::min() ||
        value > std::numeric_limits<int32_t>::max())
        throw QorException("'" + text + "' is not a valid integer value");
    return static_cast<int32_t>(value);
}

TIntegers DecimalList(const std::string& text)
{
    TIntegers list;
    size_t start = text.find_first_not_of(" \t\r\n");
    while (start != std::string::npos) {
        const size_t end = text.find_first_of(" \t\r\n", start);
        list.push_back(DecimalValue(text.substr(start, end == std::string::npos ? end : end - start)));
        start = end == std::string::npos ? end : text.find_first_not_of(" \t\r\n", end);
    }
    return list;
}

std::optional<int32_t> DecimalAttribute(const TQorXMLTag& tag, const std::string& name)
{
    const TQorParserAttribute* a = tag.FindAttribute(name);
    if (!a)
        return std::nullopt;
    return DecimalValue(a->Value);
}

std::optional<bool> BoolAttribute(const TQorXMLTag& tag, const std::string& name)
{
    const TQorParserAttribute* a = tag.FindAttribute(name);
    if (!a)
        return std::nullopt;
    return a->Value == "true";
}

std::optional<int32_t> ElementInt(const TQorXMLTag& parent, const std::string& name)
{
    const TQorXMLTag* tag = parent.FindTag(name);
    if (!tag)
        return std::nullopt;
    return TextToInt(tag->Value);
}

// The field takes the file's value when the file gives one.
template <typename T, typename U>
void SetIf(T& field, const std::optional<U>& value)
{
    if (value)
        field = static_cast<T>(*value);
}

[[noreturn]] void WrongValue(const std::string& name, int64_t value)
{
    throw QorException("Wrong value " + std::to_string(value) + " of " + name + " in Saved file!");
}

void CheckRange(const std::string& name, int64_t value, int64_t low, int64_t high)
{
    if (value < low || value > high)
        WrongValue(name, value);
}

const TQorXMLTag& RequiredTag(const TQorXMLTag& root, const std::string& name)
{
    const TQorXMLTag* tag = root.FindTag(name);
    if (!tag)
        throw QorException("Could not find tag " + name + " in Saved file!");
    return *tag;
}

} // namespace

// One piece of the file; what it does not give stays as the level made it.
struct TSavedFishka {
    bool Given = false;       // the child is named "Fishka"
    std::optional<int32_t> FishType, x, y, FishState, FishLink;
    std::optional<bool> Hiden, BonusFishka, Fired;
};

// Everything a saved game sets, read and checked before it is applied.
struct TSavedGame {
    std::optional<int32_t> TotalScore, LevelScore, PrevScore, LevelPrevScore, Mode, CurLevel;
    std::optional<bool> LevComplete;
    int32_t CurrentCombination = 0;
    std::optional<TIntegers> FishCombinationInd;

    std::optional<int32_t> MagicCount, AttackCount, PrevMagicCount, PrevAttackCount;
    int32_t SkillChoosed = 1;
    std::optional<int32_t> Helper;
    std::array<std::optional<uint8_t>, 8> SkillLevels{}, PrevSkillLevels{};

    // The level in progress.
    int32_t FishkaInOtb = -1;
    int32_t FishkaUnderCursor = -1;
    std::vector<TSavedFishka> Fishkas;
    TIntegers FragsBusy, FishNum, Links, FishArrInd, GhostFragsBusy, GhostFishTypes, Steck;
};

namespace {

// The counters and the helper with the skill levels.
void ReadHelperPart(const TQorXMLTag& root, TSavedGame& saved)
{
    saved.MagicCount = ElementInt(root, "MagicCount");
    saved.AttackCount = ElementInt(root, "AttackCount");
    saved.PrevMagicCount = ElementInt(root, "PrevMagicCount");
    saved.PrevAttackCount = ElementInt(root, "PrevAttackCount");
    saved.SkillChoosed = ElementInt(root, "SkillChoosed").value_or(1);
    struct TCount {
        const char* Name;
        const char* Tool;
        std::optional<int32_t> Value;
    };
    for (const TCount& c : {TCount{"MagicCount", "magic wand", saved.MagicCount},
                            TCount{"AttackCount", "hammer", saved.AttackCount},
                            TCount{"PrevMagicCount", "magic wand", saved.PrevMagicCount},
                            TCount{"PrevAttackCount", "hammer", saved.PrevAttackCount}})
        if (c.Value && (*c.Value < 0 || *c.Value > MaxToolCharges))
            throw QorFileRefused("its " + std::string(c.Tool) + " holds " + std::to_string(*c.Value) +
                                     " charges, which no helper can hold",
                                 "Wrong value " + std::to_string(*c.Value) + " of " + c.Name + " in Saved file!");
    const TQorXMLTag* helper = root.FindTag("Helper");
    if (!helper)
        return;
    if (const TQorParserAttribute* index = helper->FindAttribute("Index")) {
        saved.Helper = TextToInt(index->Value);
        CheckRange("Helper", *saved.Helper, FirstHelper, LastHelper);
    }
    for (int s = FirstSkill; s <= LastSkill; ++s) {
        const std::string name = TQorGameRules::SkillName(s);
        if (std::optional<int32_t> level = ElementInt(*helper, name)) {
            CheckRange(name, *level, 0, MaxSkillLevel);
            saved.SkillLevels[s] = static_cast<uint8_t>(*level);
        }
        std::optional<int32_t> prev = ElementInt(*helper, "Prev" + name);
        if (!prev)
            throw QorFileRefused("it was saved by an older version of the game",
                                 "Too old save File Version! Please delete it!");
        CheckRange("Prev" + name, *prev, 0, MaxSkillLevel);
        saved.PrevSkillLevels[s] = static_cast<uint8_t>(*prev);
    }
}

} // namespace

void TQorGameRules::SaveGame(const std::string& fileName)
{
    if (Game.ScreenState == ssBetweenLevels)
        SaveLevelStartState();
    PauseGameTime();

    TQorParser doc;
    TQorXMLTag* root = doc.AddTag(SaveRootName);
    root->AddAttribute("Build", SaveBuild);
    root->AddAttribute("TotalScore", std::to_string(Game.TotalScore));
    root->AddAttribute("PrevScore", std::to_string(Game.PrevScore));
    root->AddAttribute("LevelScore", std::to_string(Level.LevelScore));
    root->AddAttribute("LevelPrevScore", std::to_string(Level.LevelPrevScore));
    root->AddAttribute("Mode", std::to_string(Game.Mode));
    root->AddAttribute("CurLevel", std::to_string(Game.CurLevel));
    root->AddAttribute("LevComplete", BoolToText(Level.LevComplete));

    root->AddTag("FishkaInOtb", std::to_string(Level.FishkaInOtb));
    root->AddTag("FishkaUnderCursor", std::to_string(FishkaUnderCursor));
    root->AddTag("MagicCount", std::to_string(Game.MagicCount));
    root->AddTag("AttackCount", std::to_string(Game.AttackCount));
    root->AddTag("PrevMagicCount", std::to_string(Game.PrevMagicCount));
    root->AddTag("PrevAttackCount", std::to_string(Game.PrevAttackCount));
    root->AddTag("SkillChoosed", std::to_string(Game.SkillChoosed));
    root->AddTag("CurrentCombination", std::to_string(Level.CurrentCombination));

    TQorXMLTag* helper = root->AddTag("Helper");
    helper->AddAttribute("Index", std::to_string(Game.Helper));
    for (int s = FirstSkill; s <= LastSkill; ++s) {
        helper->AddTag(SkillName(s), std::to_string(Game.SkillLevels[s]));
        helper->AddTag("Prev" + SkillName(s), std::to_string(Game.PrevSkillLevels[s]));
    }

    // A game saved between levels holds no level: the finished level's
    // pieces and board lists are left out (a load does not read them), so
    // that the file says only what a load gives back.
    const bool board = !Level.LevComplete;
    const TIntegers none;
    TQorXMLTag* pieces = root->AddTag("Fishkas");
    for (const TFishka& piece : Fishkas) {
        if (!board)
            break;
        TQorXMLTag* tag = pieces->AddTag("Fishka");
        tag->AddAttribute("FishType", std::to_string(piece.FishType));
        tag->AddAttribute("x", std::to_string(piece.x));
        tag->AddAttribute("y", std::to_string(piece.y));
        tag->AddAttribute("FishState", std::to_string(piece.FishState));
        tag->AddAttribute("FishLink", std::to_string(piece.FishLink));
        tag->AddAttribute("Hiden", BoolToText(piece.Hiden));
        tag->AddAttribute("BonusFishka", BoolToText(piece.BonusFishka));
        tag->AddAttribute("Fired", BoolToText(piece.Fired));
    }

    root->AddTag("FishCombinationInd", ListText(Level.FishCombinationInd));
    root->AddTag("FragsBusy", ListText(board ? Level.FragsBusy : none));
    root->AddTag("FishNum", ListText(board ? Level.FishNum : none));
    root->AddTag("Links", ListText(board ? Level.Links : none));
    root->AddTag("FishArrInd", ListText(board ? Level.FishArrInd : none));
    // Written twice; readers take the first.
    root->AddTag("FragsBusy", ListText(board ? Level.FragsBusy : none));
    root->AddTag("GhostFragsBusy", ListText(board ? Level.GhostFragsBusy : none));
    root->AddTag("GhostFishTypes", ListText(board ? Level.GhostFishTypes : none));
    root->AddTag("Steck", ListText(board ? Steck : none));

    try {
        std::string bytes = doc.SaveToString();
        CryptBytes(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size(), DataFileKey);
        WriteFileAtomic(MapPath(fileName), bytes);
    } catch (const std::exception& e) {
        throw QorException("The game could not be saved. " + std::string(e.what()));
    }
}

bool TQorGameRules::CheckSavedGame(const std::string& fileName)
{
    if (!FileExists(MapPath(fileName)))
        return false;
    TSavedGame saved;
    ReadSavedGame(fileName, saved);
    return true;
}

void TQorGameRules::ReadSavedGame(const std::string& fileName, TSavedGame& saved)
{
    const std::string path = MapPath(fileName);
    std::vector<uint8_t> bytes;
    try {
        bytes = ReadWholeFile(path, QorXMLMaxFileSize);
    } catch (const std::exception& e) {
        throw QorFileRefused(UnreadableWords(e), "Could not read the saved game " + fileName + ": " + e.what());
    }
    TQorParser doc;
    try {
        const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        if (!IsPlainText(text)) {
            // A save the game writes is enciphered; a plain one is read only
            // with CR LF line ends. One of XML text with LF alone would
            // decipher to rubbish and be told as damaged or cut short.
            if (const std::string note = BareLineFeedNote(text, fileName); !note.empty()) {
                WriteLog(note, TLogSeverity::Fault);
                throw QorFileRefused("the file is not enciphered, and as plain text its lines must end with CR LF",
                                     note);
            }
            CryptBytes(bytes.data(), bytes.size(), DataFileKey);
        }
        doc.LoadFromString(std::string(bytes.begin(), bytes.end()));
    } catch (const std::exception& e) {
        throw QorFileRefused(DamageWords(e), "Could not read the saved game " + fileName + ": " + e.what());
    }
    if (doc.Tags.empty())
        throw QorFileRefused("the file is damaged", fileName + "XML file does not has tags!");
    const TQorXMLTag& root = *doc.Tags.front();
    if (root.Name != SaveRootName)
        throw QorFileRefused("the file is not a saved game of this game", "Wrong Save File format!");

    saved.TotalScore = DecimalAttribute(root, "TotalScore");
    saved.LevelScore = DecimalAttribute(root, "LevelScore");
    saved.PrevScore = DecimalAttribute(root, "PrevScore");
    saved.LevelPrevScore = DecimalAttribute(root, "LevelPrevScore");
    saved.Mode = DecimalAttribute(root, "Mode");
    saved.CurLevel = DecimalAttribute(root, "CurLevel");
    saved.LevComplete = BoolAttribute(root, "LevComplete");
    saved.CurrentCombination = ElementInt(root, "CurrentCombination").value_or(0);
    if (const TQorXMLTag* order = root.FindTag("FishCombinationInd"))
        saved.FishCombinationInd = DecimalList(order->Value);
    ReadHelperPart(root, saved);

    const bool betweenLevels = saved.LevComplete.value_or(Level.LevComplete);
    // The game goes on with the level the file names: one the game does not
    // have would leave an empty board.
    const int32_t level = saved.CurLevel.value_or(Game.CurLevel);
    if (!LevelExists(level))
        throw QorFileRefused(UnknownLevelWords(level), "The saved game " + fileName + " names level " +
                                                           std::to_string(level) + ", which the game does not have!");
    if (!betweenLevels) {
        saved.FishkaInOtb = ElementInt(root, "FishkaInOtb").value_or(-1);
        saved.FishkaUnderCursor = ElementInt(root, "FishkaUnderCursor").value_or(-1);

        const TQorXMLTag& pieces = RequiredTag(root, "Fishkas");
        const size_t maxPieces = 2 * static_cast<size_t>(Board.FragCount()) + 2 * MaxSteckFishkas;
        if (pieces.Tags.size() > maxPieces)
            throw QorException("Too many pieces in Saved file: " + std::to_string(pieces.Tags.size()) + "!");
        const int32_t typeCount = static_cast<int32_t>(std::min<size_t>(Board.CompFishkaTypes.size(), 256));
        for (const auto& child : pieces.Tags) {
            TSavedFishka piece;
            piece.Given = child->Name == "Fishka";
            if (piece.Given) {
                piece.FishType = DecimalAttribute(*child, "FishType");
                piece.x = DecimalAttribute(*child, "x");
                piece.y = DecimalAttribute(*child, "y");
                piece.FishState = DecimalAttribute(*child, "FishState");
                piece.FishLink = DecimalAttribute(*child, "FishLink");
                piece.Hiden = BoolAttribute(*child, "Hiden");
                piece.BonusFishka = BoolAttribute(*child, "BonusFishka");
                piece.Fired = BoolAttribute(*child, "Fired");
                if (piece.FishType)
                    CheckRange("FishType", *piece.FishType, 0, typeCount - 1);
                if (piece.x)
                    CheckRange("x", *piece.x, -MaxSavedCoordinate, MaxSavedCoordinate);
                if (piece.y)
                    CheckRange("y", *piece.y, -MaxSavedCoordinate, MaxSavedCoordinate);
                if (piece.FishState)
                    CheckRange("FishState", *piece.FishState, fsNone, fsGhost);
            }
            saved.Fishkas.push_back(piece);
        }
        const int32_t count = static_cast<int32_t>(saved.Fishkas.size());
        if (count > 0 && typeCount == 0)
            throw QorException("Saved file has pieces but the board has no piece types!");

        struct TListOf {
            const char* Name;
            TIntegers& List;
        };
        for (const TListOf& l : {TListOf{"FragsBusy", saved.FragsBusy}, TListOf{"FishNum", saved.FishNum},
                                 TListOf{"Links", saved.Links}, TListOf{"FishArrInd", saved.FishArrInd},
                                 TListOf{"GhostFragsBusy", saved.GhostFragsBusy},
                                 TListOf{"GhostFishTypes", saved.GhostFishTypes}, TListOf{"Steck", saved.Steck}})
            l.List = DecimalList(RequiredTag(root, l.Name).Value);

        // The board lists run in parallel, name frags of the board, cell
        // types and pieces of the file.
        const size_t busy = saved.FragsBusy.size();
        if (saved.FishNum.size() != busy || saved.Links.size() != busy || saved.FishArrInd.size() != busy ||
            saved.GhostFishTypes.size() != saved.GhostFragsBusy.size())
            throw QorException("The board lists of the Saved file differ in length!");
        const int32_t cellTypes = static_cast<int32_t>(Board.FishkasTypes.size());
        auto checkFrag = [this](const char* name, int32_t f) {
            if (!Board.FragUsable(f))
                WrongValue(name, f);
        };
        // A level in progress has pieces on its board: the start pieces its
        // level file lays cannot be broken or taken away.
        TMemoryStream levelFile;
        if (busy == 0 && ReadFile("Level" + std::to_string(level) + ".xml", levelFile))
            throw QorFileRefused("the board of its level holds no piece",
                                 "The board lists of the Saved file are empty!");
        for (size_t i = 0; i < busy; ++i) {
            checkFrag("FragsBusy", saved.FragsBusy[i]);
            if (std::find(saved.FragsBusy.begin(), saved.FragsBusy.begin() + std::ptrdiff_t(i),
                          saved.FragsBusy[i]) != saved.FragsBusy.begin() + std::ptrdiff_t(i))
                throw QorFileRefused("its board holds cell " + std::to_string(saved.FragsBusy[i]) +
                                         " more than once",
                                     "Cell " + std::to_string(saved.FragsBusy[i]) +
                                         " is busy twice in Saved file!");
            CheckRange("FishNum", saved.FishNum[i], 0, cellTypes - 1);
            CheckRange("FishArrInd", saved.FishArrInd[i], -1, count - 1);
        }
        for (size_t i = 0; i < saved.GhostFragsBusy.size(); ++i) {
            checkFrag("GhostFragsBusy", saved.GhostFragsBusy[i]);
            CheckRange("GhostFishTypes", saved.GhostFishTypes[i], 0, cellTypes - 1);
        }
        if (saved.Steck.size() > static_cast<size_t>(MaxSteckFishkas))
            throw QorException("Too many pieces on the belt in Saved file!");
        for (size_t i = 0; i < saved.Steck.size(); ++i) {
            CheckRange("Steck", saved.Steck[i], 0, count - 1);
            if (std::find(saved.Steck.begin(), saved.Steck.begin() + i, saved.Steck[i]) != saved.Steck.begin() + i)
                WrongValue("Steck", saved.Steck[i]);
        }
        CheckRange("FishkaInOtb", saved.FishkaInOtb, -1, count - 1);
        CheckRange("FishkaUnderCursor", saved.FishkaUnderCursor, -1, count - 1);
    }
}

bool TQorGameRules::LoadGame(const std::string& fileName)
{
    if (!FileExists(MapPath(fileName)))
        return false;
    TSavedGame saved;
    ReadSavedGame(fileName, saved);
    const bool betweenLevels = saved.LevComplete.value_or(Level.LevComplete);

    // ----- the file is sound: apply it -----
    GamePaused = false;
    PauseGameTime();
    const int32_t now = static_cast<int32_t>(m_host.FrameTime());

    if (!betweenLevels) {
        // The level comes first, so that a level file that cannot be read
        // leaves the game as it was; its links keep their saved numbers.
        const int32_t before = Game.CurLevel;
        SetIf(Game.CurLevel, saved.CurLevel);
        const std::string levelFile = "Level" + std::to_string(Game.CurLevel) + ".xml";
        try {
            LoadLevel(levelFile, false);
        } catch (const std::exception& e) {
            // The save is sound; the game's own level file is not.
            Game.CurLevel = before;
            throw QorFileRefused("its level file " + levelFile + " in the game's data is damaged",
                                 "Could not load the level of the saved game " + fileName + ": " + e.what(),
                                 ReinstallAdvice);
        }
    }

    SetIf(Game.TotalScore, saved.TotalScore);
    SetIf(Level.LevelScore, saved.LevelScore);
    SetIf(Game.PrevScore, saved.PrevScore);
    SetIf(Level.LevelPrevScore, saved.LevelPrevScore);
    SetIf(Game.Mode, saved.Mode);
    SetIf(Game.CurLevel, saved.CurLevel);
    SetIf(Level.LevComplete, saved.LevComplete);
    Level.CurrentCombination = saved.CurrentCombination;
    if (saved.FishCombinationInd)
        Level.FishCombinationInd = *saved.FishCombinationInd;
    else
        ShuffleCombinations();

    auto applyHelperPart = [&] {
        SetIf(Game.MagicCount, saved.MagicCount);
        SetIf(Game.AttackCount, saved.AttackCount);
        SetIf(Game.PrevMagicCount, saved.PrevMagicCount);
        SetIf(Game.PrevAttackCount, saved.PrevAttackCount);
        Game.SkillChoosed = saved.SkillChoosed;
        SetIf(Game.Helper, saved.Helper);
        for (int s = FirstSkill; s <= LastSkill; ++s) {
            SetIf(Game.SkillLevels[s], saved.SkillLevels[s]);
            SetIf(Game.PrevSkillLevels[s], saved.PrevSkillLevels[s]);
        }
    };
    auto applyHelperFile = [&] {
        LoadHelperFile(Game.Helper);
        ApplyHelperSkills(Game.Helper);
        m_host.RedrawRects().assign(1, WholeScreen);
        m_host.RedrawBackground();
    };

    if (betweenLevels) {
        applyHelperPart();
        applyHelperFile();
    } else {
        Level.FishkaInOtb = saved.FishkaInOtb;
        FishkaUnderCursor = saved.FishkaUnderCursor;
        applyHelperPart();

        // Pieces keep what the level made of them (Unhammer, LevelStartLink,
        // Phase ...) and take what the file gives.
        Fishkas.resize(saved.Fishkas.size());
        for (size_t k = 0; k < saved.Fishkas.size(); ++k) {
            const TSavedFishka& s = saved.Fishkas[k];
            TFishka& piece = Fishkas[k];
            SetIf(piece.FishType, s.FishType);
            SetIf(piece.x, s.x);
            SetIf(piece.y, s.y);
            SetIf(piece.FishState, s.FishState);
            SetIf(piece.FishLink, s.FishLink);
            SetIf(piece.Hiden, s.Hiden);
            SetIf(piece.BonusFishka, s.BonusFishka);
            SetIf(piece.Fired, s.Fired);
            if (piece.BonusFishka)
                MakeBonusEffect(static_cast<int>(k));
        }
        Level.FragsBusy = std::move(saved.FragsBusy);
        Level.FishNum = std::move(saved.FishNum);
        Level.Links = std::move(saved.Links);
        Level.FishArrInd = std::move(saved.FishArrInd);
        Level.GhostFragsBusy = std::move(saved.GhostFragsBusy);
        Level.GhostFishTypes = std::move(saved.GhostFishTypes);
        Steck = std::move(saved.Steck);

        // The board scrolls up into place from below the farthest open end.
        int farthest = -1;
        FindOpenEnds(farthest);
        if (Board.FragUsable(farthest) && Board.AnchorPoint(farthest).Y - ScrollLead < 9000)
            Level.CurrentY = Board.AnchorPoint(farthest).Y - ScrollLead + 200;
        ReleaseScrollHold();
        SetScrollTarget(farthest);

        applyHelperFile();
        // The bonus points and elements that the loaded board reaches fire
        // again, silently; the short effects that this starts end at once.
        CheckBonusElements(false);
        const int32_t before = SaturatingAdd(now, -1);
        m_host.EndShortScreenEffects(before, SaturatingAdd(now, ShortEffectLife), ShortEffectLife, before);
    }

    Game.MagicRechargeTime = SaturatingAdd(now, RechargeDelay);
    Game.AttackRechargeTime = Game.MagicRechargeTime;
    Game.LuckPerkTime = Game.MagicRechargeTime;
    HideGameHints();
    Game.HoveredSkill = -1;
    // After a loaded game the ghost hint is not shown any more.
    GhostHintPending = false;
    return true;
}
