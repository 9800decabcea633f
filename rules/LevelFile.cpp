/*
 * Turns the parsed XML tree of a level into a TLevelFile, resolving piece types and board points
 * against a TBoardGeometry on the way. ReadLevelFile checks the root tag, takes the root's own
 * attributes and then hands one shared TLevelFile to a reader for each section, so a later reader
 * can see what an earlier one added. Optional sections and attributes leave defaults behind, while
 * data that would name an impossible piece, frag or image raises and ends the load. Detailed
 * errors inside a guarded block are swapped for one QorException message per section.
 */
#include "rules/LevelFile.h"

#include "foundation/NumText.h"
#include "foundation/QorException.h"
#include "foundation/QorParser.h"

#include <algorithm>
#include <array>
#include <limits>

namespace {

const TQorParserAttribute* Attr(const TQorXMLTag& tag, const char* name) { return tag.FindAttribute(name); }

// A number attribute; a missing one is fallback, a bad one 0.
int32_t IntAttr(const TQorXMLTag& tag, const char* name, int32_t fallback = 0)
{
    const TQorParserAttribute* a = Attr(tag, name);
    return a ? TextToInt(a->Value) : fallback;
}

// A number attribute that must be there; raises (to be replaced by the
// caller's message) when it is not.
int32_t RequiredInt(const TQorXMLTag& tag, const char* name)
{
    const TQorParserAttribute* a = Attr(tag, name);
    if (!a)
        throw StandardException(std::string("Missing attribute ") + name + " of " + tag.Name);
    // Only absence raises here; text that is no number still comes through as 0, so callers that
    // need a range check it themselves.
    return TextToInt(a->Value);
}

// Raises only when the attribute is absent; an empty value is accepted and returned as it is.
std::string RequiredText(const TQorXMLTag& tag, const char* name)
{
    const TQorParserAttribute* a = Attr(tag, name);
    if (!a)
        throw StandardException(std::string("Missing attribute ") + name + " of " + tag.Name);
    return a->Value;
}

// True only for the exact text "true".
bool TrueAttr(const TQorXMLTag& tag, const char* name)
{
    const TQorParserAttribute* a = Attr(tag, name);
    return a && a->Value == "true";
}

// "true" or "false" in any letter case, or a number (0 = false); a missing
// attribute is fallback, any other text raises.
bool BoolAttr(const TQorXMLTag& tag, const char* name, bool fallback)
{
    const TQorParserAttribute* a = Attr(tag, name);
    if (!a)
        return fallback;
    std::string text = TrimControls(a->Value);
    std::string lower;
    // Only A to Z are folded, by plain arithmetic, so the result does not depend on the locale.
    for (char c : text)
        lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (lower == "true")
        return true;
    if (lower == "false")
        return false;
    // Reached only when the text is neither word: "2" gives true, "0" gives false and "yes" falls
    // through to the exception.
    double number = 0;
    if (TryTextToFloatStrict(text, number))
        return number != 0;
    throw StandardException("'" + a->Value + "' is not a valid boolean value");
}

std::string Text(const TQorXMLTag& tag) { return TrimControls(tag.Value); }

// Words separated by blanks, TABs or line ends.
std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    std::string word;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            // Skipping empty words makes a run of blanks or a leading line end count as one
            // separator.
            if (!word.empty())
                words.push_back(std::move(word));
            // A moved-from string has an unspecified value, so it is emptied before the next word
            // is collected.
            word.clear();
        } else {
            word += c;
        }
    }
    // The last word has no separator after it and would be lost without this.
    if (!word.empty())
        words.push_back(std::move(word));
    return words;
}

// Children of tag with exactly that name, in document order.
template <typename F>
void ForEachChild(const TQorXMLTag* tag, const char* name, F&& f)
{
    // Accepting null lets callers pass the result of FindTag directly; an absent section then
    // simply has no children.
    if (!tag)
        return;
    for (const auto& child : tag->Tags)
        if (child->Name == name)
            f(*child);
}

// Takes 64 bits so that a caller can scale a weight first and clamp afterwards without overflow.
// Negative weights become 0.
int32_t ClampWeight(int64_t weight) { return static_cast<int32_t>(std::clamp<int64_t>(weight, 0, MaxLevelWeight)); }

// Pins a 64-bit result to the nearest int32_t limit instead of letting the cast wrap it.
int32_t SaturateInt32(int64_t value)
{
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The frag under a board point of the file; -1 none.
int FragOfPoint(const TBoardGeometry& board, int32_t x, int32_t y) { return board.FragAtBoardPoint(x, int64_t(y) - 15); }

// A one-cell piece type with connectors (its index is its cell type).
bool IsConnectorCellType(const TBoardGeometry& board, int32_t type)
{
    // Type 0 is refused, and the index must lie inside both type tables before ConnectorCount is
    // asked about it.
    return type > 0 && type < static_cast<int32_t>(board.FishkasTypes.size()) &&
           type < static_cast<int32_t>(board.CompFishkaTypes.size()) && board.ConnectorCount(type) > 0;
}

// Runs read; any error in it becomes a QorException with message.
template <typename F>
void Guarded(const std::string& message, F&& read)
{
    try {
        read();
    } catch (const std::exception&) {
        // The text of the caught exception is dropped, so the caller learns which section failed
        // but not which attribute.
        throw QorException(message);
    }
}

// The order here is the order of TLevelBoss::Weights: entry i of that list belongs to name i.
// Moving or inserting a name shifts the meaning of the stored weights.
const char* const BossWeightNames[] = {"WeightFog",
                                       "WeightFireFishka",
                                       "WeightBrokenDrop",
                                       "WeightFrozenScore",
                                       "WeightBreakSteckFishka",
                                       "WeightBreakFishka",
                                       "WeightFireThreeFishka",
                                       "WeightBreakThreeFishka",
                                       "WeightBreakThreeSteckFishka",
                                       "WeightGhostFishka"};

void ReadPictures(const TQorXMLTag& root, TLevelFile& file)
{
    ForEachChild(root.FindTag("Pictures"), "Picture", [&](const TQorXMLTag& tag) {
        TLevelPicture picture;
        if (const TQorParserAttribute* a = Attr(tag, "Name"))
            picture.Name = a->Value;
        picture.x = IntAttr(tag, "x");
        picture.y = IntAttr(tag, "y");
        picture.z = IntAttr(tag, "z");
        picture.OnTop = TrueAttr(tag, "OnTop");
        const TQorParserAttribute* visible = Attr(tag, "visible");
        // A picture is visible unless the attribute is exactly "false"; a missing attribute or
        // "False" leaves it visible.
        picture.Visible = !(visible && visible->Value == "false");
        ForEachChild(&tag, "Image", [&](const TQorXMLTag& image) {
            const TQorParserAttribute* name = Attr(image, "Name");
            // Images and FrameTimes are parallel lists, so an image without a name still adds an
            // empty string to keep the indexes in step.
            picture.Images.push_back(name ? name->Value : std::string());
            picture.FrameTimes.push_back(IntAttr(image, "t"));
        });
        file.Pictures.push_back(std::move(picture));
    });
}

void ReadBosses(const TQorXMLTag& root, TLevelFile& file)
{
    ForEachChild(root.FindTag("LevelBosses"), "Boss", [&](const TQorXMLTag& tag) {
        TLevelBoss boss;
        if (const TQorParserAttribute* a = Attr(tag, "Picture"))
            boss.Picture = a->Value;
        if (const TQorXMLTag* sparkle = tag.FindTag("PlaySoundAndSparkle")) {
            boss.SparkleSound = Text(*sparkle);
            boss.SparklePeriod = IntAttr(*sparkle, "Period");
        }
        if (const TQorXMLTag* action = tag.FindTag("Action")) {
            const TQorParserAttribute* prob = Attr(*action, "Prob");
            // An Action without Prob gives 0, which stays distinct from the -1 of a boss that has
            // no Action at all.
            boss.Prob = prob ? TextToFloat(prob->Value) : 0;
            boss.ActionPeriod = IntAttr(*action, "Period");
            for (const char* name : BossWeightNames) {
                const TQorXMLTag* weight = action->FindTag(name);
                // A missing weight tag still adds a 0, so the list has one entry for each name.
                boss.Weights.push_back(weight ? ClampWeight(TextToInt(Text(*weight))) : 0);
            }
        } else {
            // Weights stays empty in this case, so it must not be indexed when Prob is -1.
            boss.Prob = -1;
        }
        file.Bosses.push_back(std::move(boss));
    });
}

// Expands a grid of image numbers into ordinary pictures added to file.Pictures. Each child of
// MapLines is a row, whatever its tag name, and each word in it is a cell. Positions are worked
// out in 64 bits and narrowed only at the end.
void ReadPictureMap(const TQorXMLTag& root, const std::string& fileName, TLevelFile& file)
{
    const TQorXMLTag* map = root.FindTag("PictureMap");
    if (!map)
        return;
    const int64_t x = IntAttr(*map, "x");
    const int64_t y = IntAttr(*map, "y");
    const int32_t z = IntAttr(*map, "z");
    const int64_t oneWidth = IntAttr(*map, "OneWidth");
    const int64_t oneHeight = IntAttr(*map, "OneHeight");
    std::vector<std::string> images;
    if (const TQorXMLTag* list = map->FindTag("Images"))
        images = Words(list->Value);
    const TQorXMLTag* lines = map->FindTag("MapLines");
    if (!lines)
        return;
    int64_t row = 0;
    for (const auto& line : lines->Tags) {
        int64_t column = 0;
        for (const std::string& word : Words(line->Value)) {
            int64_t n = 0;
            // Parsed strictly, unlike the attributes: a mistyped cell raises rather than turning
            // into 0, which would pass for an empty cell.
            if (!TryTextToIntStrict(word, n) || n < std::numeric_limits<int32_t>::min() ||
                n > std::numeric_limits<int32_t>::max())
                throw StandardException("'" + word + "' is not a valid integer value");
            // Counted before the empty-cell test, so a 0 or a negative number draws nothing but
            // still takes up its column.
            ++column;
            if (n <= 0)
                continue;
            // Image numbers start at 1: with three images, 3 picks the last one and 4 raises.
            if (n > static_cast<int64_t>(images.size()))
                throw QorException("Error in PictureMap tag in " + fileName + ": there is no image " +
                                   std::to_string(n));
            TLevelPicture picture;
            // The number is the index this picture is about to get in file.Pictures, counting
            // those already read from the Pictures section.
            picture.Name = "MapPicture" + std::to_string(file.Pictures.size());
            picture.Images.push_back(images[static_cast<size_t>(n - 1)]);
            // The column is already one ahead here, hence the minus one: the third word with
            // OneWidth 100 and x 20 lands at 2 * 100 + 20 = 220.
            picture.x = SaturateInt32((column - 1) * oneWidth + x);
            picture.z = z;
            if (z == 0) {
                picture.y = SaturateInt32(row * oneHeight + y);
            } else {
                // Rows of a deeper map lie closer together.
                const double depth = z + 100.0;
                // Only the row distance is scaled by depth / 100; y is divided by the same factor
                // first, so it comes out unscaled. With z -50, OneHeight 200, y 30 and row 2,
                // depth is 50 and the result is (400 + 60) * 50 / 100 = 230, against 430 at z 0.
                // Columns are not scaled.
                picture.y = RoundToInt32((double(row * oneHeight) + double(y) * 100 / depth) * depth / 100);
            }
            picture.Visible = true;
            file.Pictures.push_back(std::move(picture));
        }
        // An empty line also advances the row, leaving a gap of one OneHeight before scaling.
        ++row;
    }
}

void ReadBoardPieces(const TQorXMLTag& root, const TBoardGeometry& board, TLevelFile& file)
{
    ForEachChild(root.FindTag("Fishkas"), "Fishka", [&](const TQorXMLTag& tag) {
        TLevelFileFishka piece;
        Guarded("Error in <Fishka> tag!", [&] {
            piece.Frag = RequiredInt(tag, "frag");
            piece.Type = RequiredInt(tag, "type");
            // Type 0 passes here, unlike for ghosts and bonus points, which need a type with
            // connectors.
            if (!board.FragUsable(piece.Frag) || piece.Type < 0 ||
                piece.Type >= static_cast<int32_t>(board.CompFishkaTypes.size()))
                throw StandardException("frag or type out of range");
        });
        piece.Unhammer = TrueAttr(tag, "Unhammer");
        file.Fishkas.push_back(piece);
    });
    ForEachChild(root.FindTag("GhostFishkas"), "Fishka", [&](const TQorXMLTag& tag) {
        TLevelFileGhost ghost;
        Guarded("Error in ghost fishkas tags!", [&] {
            ghost.Type = RequiredInt(tag, "type");
            if (!IsConnectorCellType(board, ghost.Type))
                throw StandardException("not a one-cell type");
        });
        // A point over no frag gives -1, and the ghost is kept with that value instead of being
        // refused.
        ghost.Frag = FragOfPoint(board, IntAttr(tag, "x"), IntAttr(tag, "y"));
        file.Ghosts.push_back(ghost);
    });
}

void ReadWeightsAndChances(const TQorXMLTag& root, const TBoardGeometry& board, TLevelFile& file)
{
    if (const TQorXMLTag* weights = root.FindTag("FishkaWeights")) {
        // Set as soon as the section exists, so a section without usable entries can be told from
        // no section.
        file.HasWeights = true;
        ForEachChild(weights, "Fish", [&](const TQorXMLTag& tag) {
            const TQorParserAttribute* name = Attr(tag, "Name");
            const TQorParserAttribute* weight = Attr(tag, "Weight");
            // A missing or unknown name gives -1, and the entry is skipped without an error.
            const int type = name ? board.FindFishkaTypeByName(name->Value) : -1;
            // File weights are scaled by ten before clamping, so 7 is stored as 70 if the limit
            // allows. The boss weights are not scaled.
            if (type >= 0 && weight)
                file.Weights.emplace_back(type, ClampWeight(int64_t(TextToInt(weight->Value)) * 10));
        });
    }
    if (const TQorXMLTag* chances = root.FindTag("Probabilities")) {
        if (const TQorXMLTag* bonus = chances->FindTag("FishkaWithBonus"))
            file.FishkaWithBonus = TextToFloat(Text(*bonus));
        if (const TQorXMLTag* quest = chances->FindTag("QuestFishkaProb"))
            file.QuestFishkaProb = TextToFloat(Text(*quest));
    }
}

void ReadLevelEffects(const TQorXMLTag& root, const std::string& fileName, TLevelFile& file)
{
    const TQorXMLTag* effects = root.FindTag("LevelEffects");
    if (!effects)
        return;
    // Walks the children directly instead of using ForEachChild, because effects and sound effects
    // share one list and must keep their order in the document.
    for (const auto& child : effects->Tags) {
        const TQorXMLTag& tag = *child;
        if (tag.Name != "Effect" && tag.Name != "SoundEffect")
            continue;
        TLevelFileEffect effect;
        Guarded("Error in LevelEffects tag in " + fileName, [&] {
            effect.IsSound = tag.Name == "SoundEffect";
            effect.Name = RequiredText(tag, "Name");
            effect.Period = IntAttr(tag, "Period");
            // A sound needs only its Name, with periods defaulting to 0; a picture effect must
            // also have a file name and a position.
            if (effect.IsSound) {
                effect.WorkPeriod = IntAttr(tag, "WorkPeriod");
                effect.PausePeriod = IntAttr(tag, "PausePeriod");
            } else {
                effect.FileName = RequiredText(tag, "Filename");
                effect.X = RequiredInt(tag, "x");
                effect.Y = RequiredInt(tag, "y");
                effect.Visible = BoolAttr(tag, "Visible", true);
                effect.Scrollable = BoolAttr(tag, "Scrollable", true);
            }
        });
        file.Effects.push_back(std::move(effect));
    }
}

// Builds one bonus element from its optional sections. An entry is added only after its checks
// pass, and a bad one raises, which ends the whole load rather than dropping that entry.
TLevelFileBonusElement ReadBonusElement(const TQorXMLTag& tag, const TBoardGeometry& board)
{
    TLevelFileBonusElement element;
    ForEachChild(tag.FindTag("Points"), "Point", [&](const TQorXMLTag& point) {
        Guarded("Error in <Point> tag!", [&] {
            TLevelFilePoint p;
            p.Border = RequiredInt(point, "Border");
            p.Frag = FragOfPoint(board, RequiredInt(point, "x"), RequiredInt(point, "y"));
            // Border is used as a cell type, so it must pass the same test as a ghost's type.
            if (!IsConnectorCellType(board, p.Border) || p.Frag < 0)
                throw StandardException("no cell type or no frag");
            element.Points.push_back(p);
        });
    });
    ForEachChild(tag.FindTag("Bombs"), "Bomb", [&](const TQorXMLTag& bomb) {
        Guarded("Error in <Bomb> tag!", [&] {
            TBombs b;
            b.x = RequiredInt(bomb, "x");
            b.y = RequiredInt(bomb, "y");
            b.r = RequiredInt(bomb, "r");
            // May be -1 for a picture bomb, which is allowed to lie off the board; the check below
            // covers only the other kind.
            b.Frag = FragOfPoint(board, b.x, b.y);
            b.ghost = TrueAttr(bomb, "ghost");
            b.picturebomb = TrueAttr(bomb, "picturebomb");
            if (const TQorParserAttribute* a = Attr(bomb, "effectname"))
                b.effectname = a->Value;
            if (const TQorParserAttribute* a = Attr(bomb, "bombimage"))
                b.bombimage = a->Value;
            // A piece bomb starts from its frag and spreads r - 1 borders.
            if (!b.picturebomb && (b.Frag < 0 || b.r < 0))
                throw StandardException("piece bomb on no frag");
            element.Bombs.push_back(std::move(b));
        });
    });
    if (const TQorXMLTag* effects = tag.FindTag("Effects")) {
        element.Effects = std::make_unique<TQorXMLTag>();
        element.Effects->Assign(effects);
        // Run outside Guarded so that the script's own error messages reach the caller. An Effects
        // tag without children raises here, while an absent one leaves Effects unset.
        CheckBonusScript(*element.Effects);
    }
    ForEachChild(tag.FindTag("PutFishkas"), "Fishka", [&](const TQorXMLTag& put) {
        Guarded("Error in PutFishka oo BonusElement!", [&] {
            TPutFishka p;
            p.Frag = FragOfPoint(board, RequiredInt(put, "x"), RequiredInt(put, "y"));
            p.type = RequiredInt(put, "type");
            p.ghost = TrueAttr(put, "ghost");
            if (p.Frag < 0 || !IsConnectorCellType(board, p.type))
                throw StandardException("no frag or no one-cell type");
            element.PutFishkas.push_back(p);
        });
    });
    if (const TQorXMLTag* pictures = tag.FindTag("Pictures")) {
        Guarded("Error in DeletePicture on BonusElement!", [&] {
            for (const auto& child : pictures->Tags) {
                if (child->Name == "DeletePicture")
                    element.DeletePicturePoints.push_back(
                        Point(RequiredInt(*child, "x"), SaturateInt32(int64_t(RequiredInt(*child, "y")) - 15)));
                else if (child->Name == "ShowPicture")
                    element.ShowPictures.push_back(RequiredText(*child, "Name"));
            }
        });
    }
    return element;
}

} // namespace

// Strict counterpart of TextToInt: bad text raises instead of giving 0. The value is parsed in 64
// bits first, so 3000000000 is refused rather than wrapped.
int32_t DecimalInteger(const std::string& text)
{
    int64_t value = 0;
    if (!TryTextToIntStrict(text, value) || value < std::numeric_limits<int32_t>::min() ||
        value > std::numeric_limits<int32_t>::max())
        throw StandardException("'" + text + "' is not a valid integer value");
    return static_cast<int32_t>(value);
}

// Checks a script without changing it. Tags with other names are accepted unchecked.
void CheckBonusScript(const TQorXMLTag& effects)
{
    if (effects.Tags.empty())
        throw QorException("Script does not has tags!");
    for (const auto& child : effects.Tags) {
        if (child->Name == "KillEffect") {
            // The attribute is optional, but if present it must be a valid integer. The call is
            // made only for its exception; the number itself is discarded.
            if (const TQorParserAttribute* wait = child->FindAttribute("WaitBeforeKill"))
                DecimalInteger(wait->Value);
        } else if (child->Name == "StartEffect") {
            if (!child->FindAttribute("Name"))
                throw QorException("Error in CreateEffect tag in Script!");
        }
    }
}

TLevelFile ReadLevelFile(const TQorXMLTag& root, const std::string& fileName, const TBoardGeometry& board)
{
    TLevelFile file;
    file.IsLevel = root.Name == "VellomirII_Level";
    // Any other root name is no error: the caller gets a result with IsLevel false and must test
    // that before using the rest.
    if (!file.IsLevel)
        return file;
    // The root attributes are assigned only when present, so otherwise the defaults of TLevelFile
    // stand.
    if (const TQorParserAttribute* a = Attr(root, "CurrentY"))
        file.CurrentY = TextToInt(a->Value);
    if (const TQorParserAttribute* a = Attr(root, "NewFishkaPeriod"))
        file.NewFishkaPeriod = TextToInt(a->Value);
    if (const TQorParserAttribute* a = Attr(root, "PlayMusic"))
        file.PlayMusic = a->Value;
    if (const TQorXMLTag* sequence = root.FindTag("FishTypeSequence")) {
        for (const std::string& word : Words(sequence->Value))
            file.FishTypeSequence.push_back(TextToInt(word));
        file.InSteck = IntAttr(*sequence, "InSteck");
    }
    if (const TQorXMLTag* quest = root.FindTag("QuestFishkaPicture"))
        file.QuestFishkaPicture = Text(*quest);

    // This must run before ReadPictureMap, which appends to the same list and names its pictures
    // by the list's current size.
    ReadPictures(root, file);
    ReadBosses(root, file);
    ReadPictureMap(root, fileName, file);
    ReadBoardPieces(root, board, file);
    ReadWeightsAndChances(root, board, file);
    ReadLevelEffects(root, fileName, file);
    // Elements keep their document order. An exception from any reader leaves this function, so a
    // partly filled file is never returned.
    ForEachChild(root.FindTag("BonusElements"), "BonusElement",
                 [&](const TQorXMLTag& tag) { file.BonusElements.push_back(ReadBonusElement(tag, board)); });
    return file;
}
