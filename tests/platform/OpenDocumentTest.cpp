/*
 * Checks which addresses OpenDocument accepts and what it hands on, using the list that
 * THeadlessPlatform keeps of opened addresses. SetUp builds a program folder with files, shortcuts
 * and a link, and one file beside it; the test runs a table of addresses against that folder.
 */
#include "platform/HeadlessPlatform.h"

#include "foundation/Files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

class OpenDocumentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = fs::temp_directory_path() / ("qor_open_" + std::to_string(::getpid()));
        fs::remove_all(root);
        game = root / "game";
        fs::create_directories(game / "docs");
        WriteFileAtomic((game / "readme.txt").string(), std::string("x"));
        WriteFileAtomic((game / "docs" / "my file.txt").string(), std::string("x"));
        // A shortcut is not opened itself: the address in its URL line is handed on instead, and a
        // shortcut whose URL names a file is refused.
        WriteFileAtomic((game / "Kestrune.url").string(),
                        std::string("[InternetShortcut]\r\nURL=https://example.org/game\r\n"));
        WriteFileAtomic((game / "evil.url").string(), std::string("[InternetShortcut]\r\nURL=file:///etc/passwd\r\n"));
        // It exists, so the paths leading to it, through .. or through the link, are refused for
        // lying outside the folder and not for being missing.
        WriteFileAtomic((root / "outside.txt").string(), std::string("x"));
        fs::create_symlink(root / "outside.txt", game / "link.txt");
    }
    void TearDown() override { fs::remove_all(root); }
    fs::path root, game;
};

TEST_F(OpenDocumentTest, OnlyWebAndMailAddressesAndFilesOfTheProgramFolderOpen)
{
    struct Case {
        std::string Address;
        std::string Opened; // empty: refused
    };
    const std::string g = game.string();
    // A relative name is looked up in the program folder, its backslash turned into a slash and
    // its blank into %20; an accepted web address is passed on unchanged, upper case included.
    const std::vector<Case> cases = {
        {"http://example.org/", "http://example.org/"},
        {"HTTPS://example.org/a?b=c", "HTTPS://example.org/a?b=c"},
        {"mailto:someone@example.org", "mailto:someone@example.org"},
        {g + "/Kestrune.url", "https://example.org/game"},
        {g + "/readme.txt", "file://" + g + "/readme.txt"},
        {"docs\\my file.txt", "file://" + g + "/docs/my%20file.txt"},
        {"http://", ""},
        {"http:///etc/passwd", ""},
        {"https://example.org/a b", ""},
        {"https://example.org/\"x", ""},
        {"https://example.org/\nx", ""},
        {"javascript:alert(1)", ""},
        {"file:///etc/passwd", ""},
        {"ftp://example.org", ""},
        {"-rf", ""},
        {"", ""},
        {"/etc/passwd", ""},
        {g + "/../outside.txt", ""},
        {g + "/link.txt", ""},
        {g + "/docs", ""},
        {g + "/missing.txt", ""},
        {g + "/evil.url", ""},
        {"; rm -rf ~", ""},
    };
    THeadlessPlatform p;
    for (const Case& c : cases) {
        // One platform serves the whole table, so a refused address shows by the unchanged count.
        size_t before = p.OpenedAddresses().size();
        bool ok = p.OpenDocument(c.Address, g + "/");
        EXPECT_EQ(ok, !c.Opened.empty()) << c.Address;
        if (ok) {
            ASSERT_EQ(p.OpenedAddresses().size(), before + 1);
            EXPECT_EQ(p.OpenedAddresses().back(), c.Opened);
        } else {
            EXPECT_EQ(p.OpenedAddresses().size(), before) << c.Address;
        }
    }
}
