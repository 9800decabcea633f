// The high-score table: the file "HighScores.dat" of scrambled lines, the
// insertion of a final score and the high-score windows.
#include "shell/GameEngine.h"

#include "foundation/CUnit.h"
#include "foundation/Files.h"
#include "foundation/QorParser.h"
#include "interface/QorGrid.h"

#include <filesystem>
#include <optional>

namespace {

const char* const HighScoresFile = "HighScores.dat";
const char* const HighScoresGrid = "WHighScores_GHighScores";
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
        if (TryTextToInt(GetQuotedValue(rest, "score"), entry.Score))
            scores.push_back(std::move(entry));
    }
}

void TQorGameEngine::SaveHighScores(const std::string& fileName, const THighScores& scores)
{
    std::string text;
    for (const THighScore& entry : scores)
        text += ScrambleText(HighScoreLine(entry)) + "\r\n";
    try {
        WriteFileAtomic(fileName, text);
    } catch (const std::exception&) {
        throw QorException("Exception error in TQorGameEngine.SaveHighScores!");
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
}

void TQorGameEngine::WGameComplete_BOk_MouseUp()
{
    PlayerName = CleanHighScoreName(GetWidgetProperty("WGameComplete_EName", "Caption"));
    if (PlayerName.empty())
        PlayerName = "Player";
    InsertHighScore(PlayerName, Game().TotalScore, HighScores);
    // The table and the windows move on also when the file cannot be
    // written; the error is shown afterwards (and is in the log already).
    std::optional<QorException> saveError;
    try {
        SaveHighScores(WriteFile(HighScoresFile), HighScores);
    } catch (const QorException& e) {
        saveError = e;
    }
    WTitle_BHighScores_MouseUp();
    InterfaceEngine->HideModalList();
    InterfaceEngine->ShowModal("WTitle");
    InterfaceEngine->ShowModal("WHighScores");
    QueueSound("SeaShore.ogg", -1, true, 6000, 0, 0);
    if (saveError)
        throw *saveError;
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
    HighScores.clear();
    std::error_code ec;
    std::filesystem::remove(WriteFile(HighScoresFile), ec);
    if (ec)
        WriteLog("Can not delete the high scores: " + ec.message(), TLogSeverity::Warning);
    if (auto* grid = dynamic_cast<TQorGrid*>(InterfaceEngine->FindObject(HighScoresGrid)))
        grid->ClearRows();
}
