// The high-score table: the file "HighScores.dat" of scrambled lines, the
// insertion of a final score and the high-score windows.
#include "shell/GameEngine.h"

#include "foundation/CUnit.h"
#include "foundation/Files.h"
#include "foundation/QorParser.h"
#include "interface/QorEdit.h"
#include "interface/QorFont.h"
#include "interface/QorGrid.h"

#include <algorithm>
#include <filesystem>

namespace {

const char* const HighScoresFile = "HighScores.dat";
const char* const HighScoresGrid = "WHighScores_GHighScores";
// Shown over the table while it holds no score, and says how one gets in.
const char* const NoHighScoresLabel = "WHighScores_LEmpty";
// The box the player types a name for the table into.
const char* const NameEdit = "WGameComplete_EName";
// Entries read from the file: the table holds at most this many after loading.
constexpr size_t MaxLoadedHighScores = 21;
// A larger file is not read.
constexpr size_t MaxHighScoresFileSize = size_t(1) << 20;

// The name goes into its quotes with the XML entities, so that a double quote
// in it does not end the value early. Files from before names kept their
// quotes hold no entity but a rare literal one, and read as they were written.
std::string HighScoreLine(const THighScore& entry)
{
    return "<High name=\"" + EncodeEntities(entry.Name) + "\" score=\"" + std::to_string(entry.Score) + "\" />";
}

// The name as the table keeps it: control characters would break the line
// it is stored in; everything else the player typed stays.
std::string CleanHighScoreName(const std::string& name)
{
    std::string clean;
    for (char c : name)
        if (static_cast<unsigned char>(c) >= 32)
            clean += c;
    return clean;
}

std::string GridCell(const std::string& text) { return "Text=\"" + text + "\";"; }

} // namespace

void TQorGameEngine::LoadHighScores(const std::string& fileName, THighScores& scores)
{
    scores.clear();
    if (!FileExists(fileName))
        return;
    std::string text;
    try {
        const std::vector<uint8_t> bytes = ReadWholeFile(fileName, MaxHighScoresFileSize);
        text.assign(bytes.begin(), bytes.end());
    } catch (const std::exception& e) {
        WriteLog("Can not read the high scores " + fileName + ": " + e.what(), TLogSeverity::Warning);
        return;
    }
    size_t start = 0;
    while (start < text.size() && scores.size() < MaxLoadedHighScores) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::string plain = UnscrambleText(line);
        THighScore entry;
        entry.Name = DecodeEntities(GetQuotedValue(plain, "name"));
        // The score follows the name, which may itself hold the text score=".
        const size_t nameAt = plain.find("name=\"");
        const size_t nameEnd = nameAt == std::string::npos ? std::string::npos : plain.find('"', nameAt + 6);
        const std::string rest = nameEnd == std::string::npos ? plain : plain.substr(nameEnd + 1);
        if (TryTextToInt(GetQuotedValue(rest, "score"), entry.Score)) {
            entry.Name = TypableName(entry.Name);
            scores.push_back(std::move(entry));
        }
    }
    // In the order the table keeps when it takes an entry: highest score
    // first, equal scores in the order they came.
    std::stable_sort(scores.begin(), scores.end(),
                     [](const THighScore& a, const THighScore& b) { return a.Score > b.Score; });
}

std::string TQorGameEngine::TypableName(const std::string& name) const
{
    const auto* edit = InterfaceEngine ? dynamic_cast<const TQorEdit*>(InterfaceEngine->FindObject(NameEdit)) : nullptr;
    if (!edit)
        return name;
    std::u16string text = Utf8ToWide(name);
    const size_t length = text.size();
    auto cut = [&text](size_t size) {
        text.resize(size);
        // Never half of a pair of surrogates.
        if (!text.empty() && text.back() >= 0xD800 && text.back() <= 0xDBFF)
            text.pop_back();
    };
    if (edit->MaxLength > 0 && text.size() > size_t(edit->MaxLength))
        cut(size_t(edit->MaxLength));
    if (edit->Font && edit->MaxWidth > 0)
        while (!text.empty() && edit->Font->TextWidth(text) > edit->MaxWidth - edit->TextShiftLeft)
            cut(text.size() - 1);
    return text.size() == length ? name : WideToUtf8(text);
}

namespace {

std::string HighScoresText(const THighScores& scores)
{
    std::string text;
    for (const THighScore& entry : scores)
        text += ScrambleText(HighScoreLine(entry)) + "\r\n";
    return text;
}

} // namespace

void TQorGameEngine::SaveHighScores(const std::string& fileName, const THighScores& scores)
{
    try {
        WriteFileAtomic(fileName, HighScoresText(scores));
    } catch (const std::exception& e) {
        throw QorException("The high scores could not be saved. " + std::string(e.what()));
    }
}

int TQorGameEngine::InsertHighScore(const std::string& name, int32_t score, THighScores& scores)
{
    size_t index = 0;
    while (index < scores.size() && scores[index].Score >= score)
        ++index;
    scores.insert(scores.begin() + std::ptrdiff_t(index), THighScore{name, score});
    return static_cast<int>(index);
}

void TQorGameEngine::WTitle_BHighScores_MouseUp()
{
    WriteKeptHighScores();
    FillHighScoresGrid();
}

void TQorGameEngine::FillHighScoresGrid()
{
    auto* grid = dynamic_cast<TQorGrid*>(InterfaceEngine->FindObject(HighScoresGrid));
    if (!grid)
        return;
    grid->ClearRows();
    for (size_t i = 0; i < HighScores.size(); ++i) {
        grid->SetAddCells(GridCell(std::to_string(i + 1)) + GridCell("") +
                          GridCell(std::to_string(HighScores[i].Score)));
        // The name goes into its cell as it stands: the cell description
        // has no way to write a double quote inside a value.
        if (grid->Cells.size() >= 2)
            grid->Cells[grid->Cells.size() - 2].Text = Utf8ToWide(CleanHighScoreName(HighScores[i].Name));
    }
    grid->Invalidate();
    if (InterfaceEngine->FindObject(NoHighScoresLabel))
        SetWidgetProperty(NoHighScoresLabel, "Visible", HighScores.empty() ? "true" : "false");
}

bool TQorGameEngine::WriteKeptHighScores()
{
    if (!HighScoresUnwritten)
        return true;
    // Tried again and again while the disk is full or read-only: the failure
    // was logged the first time.
    try {
        WriteFileAtomic(WriteFile(HighScoresFile), HighScoresText(HighScores));
    } catch (const std::exception&) {
        return false;
    }
    HighScoresUnwritten = false;
    WriteLog("The high scores kept since they could not be written are written now", TLogSeverity::Information);
    return true;
}

void TQorGameEngine::RetryKeptHighScores(uint32_t now)
{
    if (!HighScoresUnwritten || static_cast<int32_t>(now - HighScoresRetryTime) < 0)
        return;
    HighScoresRetryTime = now + HighScoresRetryPeriod;
    WriteKeptHighScores();
}

void TQorGameEngine::WGameComplete_BOk_MouseUp()
{
    PlayerName = CleanHighScoreName(GetWidgetProperty("WGameComplete_EName", "Caption"));
    if (PlayerName.empty())
        PlayerName = "Player";
    // A score the file cannot take at this moment stays in the table and is
    // written as soon as the file can be written (a while later, when the
    // table is opened, or at the end of the game); the player is told so.
    InsertHighScore(PlayerName, Game().TotalScore, HighScores);
    HighScoresUnwritten = true;
    std::string saveError;
    try {
        SaveHighScores(WriteFile(HighScoresFile), HighScores);
        HighScoresUnwritten = false;
    } catch (const QorException& e) {
        HighScoresRetryTime = static_cast<uint32_t>(FrameTime) + HighScoresRetryPeriod;
        saveError = std::string(e.what()) + " Your score of " + std::to_string(Game().TotalScore) +
                    " is kept in the table and goes into the file as soon as it can be written.";
    }
    FillHighScoresGrid();
    InterfaceEngine->HideModalList();
    InterfaceEngine->ShowModal("WTitle");
    InterfaceEngine->ShowModal("WHighScores");
    QueueSound("SeaShore.ogg", -1, true, 6000, 0, 0);
    if (!saveError.empty())
        ShowErrorMessage(saveError);
}

void TQorGameEngine::WAfterGameComplete_BOk_MouseUp()
{
    InterfaceEngine->HideModalList();
    InterfaceEngine->ShowModal("WTitle");
    InterfaceEngine->ShowModal("WHighScores");
    Game().ScreenState = ssTitle;
    QueueSound("SeaShore.ogg", -1, true, 6000, 0, 0);
}

void TQorGameEngine::WHighScores_BClear_MouseUp()
{
    if (!HighScores.empty())
        InterfaceEngine->ShowModal("WClearHighScores");
}

void TQorGameEngine::WClearHighScores_BOk_MouseUp()
{
    // A file that cannot be deleted keeps its entries, in the table too.
    const std::string path = WriteFile(HighScoresFile);
    std::error_code ec;
    std::filesystem::remove(path, ec);
    if (ec) {
        WriteLog("Can not delete the high scores: " + ec.message(), TLogSeverity::Warning);
        ShowErrorMessage("The high scores could not be cleared. Cannot delete the file " + path + ": " +
                         ec.message() + ".");
        return;
    }
    HighScores.clear();
    WTitle_BHighScores_MouseUp();
}
