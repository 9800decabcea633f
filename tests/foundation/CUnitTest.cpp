#include "foundation/CUnit.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Crypt(const std::string& input, std::string_view key)
{
    TMemoryStream src{std::string_view(input)};
    TMemoryStream dst;
    CryptStream(src, dst, key);
    return std::string(dst.View());
}

} // namespace

TEST(TransposeBits, TransposesTheBitMatrix)
{
    EXPECT_EQ(TransposeBits({0xFF, 0, 0, 0, 0, 0, 0, 0}), (TCryptBlock{1, 1, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(TransposeBits({0x80, 0, 0, 0, 0, 0, 0, 0}), (TCryptBlock{0, 0, 0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(TransposeBits({0, 0, 0, 0, 0, 0, 0, 0x01}), (TCryptBlock{0x80, 0, 0, 0, 0, 0, 0, 0}));
    // Byte 1 holds bits 0 and 2: column 1 of output bytes 0 and 2.
    EXPECT_EQ(TransposeBits({0, 0x05, 0, 0, 0, 0, 0, 0}), (TCryptBlock{0x02, 0, 0x02, 0, 0, 0, 0, 0}));
    TCryptBlock identity{0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80};
    EXPECT_EQ(TransposeBits(identity), identity);
    TCryptBlock any{0x3C, 0xA5, 0x00, 0xFF, 0x12, 0x9E, 0x71, 0x08};
    EXPECT_EQ(TransposeBits(TransposeBits(any)), any);
}

TEST(CryptStream, KnownAnswers)
{
    // Key block "ABCDEFGH". Block C1 'B'..'H' xor K = 80 00 .. 00; its transpose
    // is 00 .. 00 01; xor K gives "ABCDEFG" and 'H' ^ 1 = 'I'.
    EXPECT_EQ(Crypt("\xC1" "BCDEFGH", "ABCDEFGH"), "ABCDEFGI");
    // 13 bytes: the same block, then a tail of five bytes xored once with
    // K[0..4]: 'h'^'A' = 29, 'e'^'B' = 27, 'l'^'C' = 2F, 'l'^'D' = 28, 'o'^'E' = 2A.
    EXPECT_EQ(Crypt("\xC1" "BCDEFGHhello", "ABCDEFGH"), "ABCDEFGI\x29\x27\x2F\x28\x2A");
    // A key of three characters repeats: "ABCABCAB". Input xor K = FF 00 .. 00,
    // transposed 01 x 8, xor K = 40 43 42 40 43 42 40 43.
    EXPECT_EQ(Crypt("\xBE" "BCABCAB", "ABC"), "@CB@CB@C");
    // Only the first eight characters of a longer key count.
    EXPECT_EQ(Crypt("\xC1" "BCDEFGHhello", "ABCDEFGHxyz"), Crypt("\xC1" "BCDEFGHhello", "ABCDEFGH"));
    // An empty key is the built-in one-digit key: a tail xored with it.
    ASSERT_EQ(BuiltInKey.size(), 1u);
    ASSERT_TRUE(BuiltInKey[0] >= '0' && BuiltInKey[0] <= '9');
    std::string k3(3, BuiltInKey[0]);
    EXPECT_EQ(Crypt(k3, ""), std::string(3, '\0'));
    EXPECT_EQ(Crypt("some longer text of many blocks", ""), Crypt("some longer text of many blocks", BuiltInKey));
    EXPECT_EQ(Crypt("", "ABC"), "");
}

TEST(CryptStream, IsItsOwnInverseAndConsumesTheSource)
{
    std::string data;
    for (int i = 0; i < 16; ++i)
        data += static_cast<char>(i * 37 + 11);
    for (size_t len : {0, 1, 7, 8, 9, 13, 16}) {
        for (std::string_view key : {DataFileKey, LevelKey, std::string_view("k"), std::string_view()}) {
            SCOPED_TRACE(testing::Message() << "length " << len << " key '" << key << "'");
            std::string plain = data.substr(0, len);
            TMemoryStream src{std::string_view(plain)};
            src.Seek(len / 2);
            TMemoryStream dst{std::string_view("old contents")};
            CryptStream(src, dst, key);
            EXPECT_EQ(src.Size(), 0u);
            EXPECT_EQ(dst.Position(), 0u);
            ASSERT_EQ(dst.Size(), len);
            if (len >= 8) {
                EXPECT_NE(dst.View(), plain);
            }
            TMemoryStream back;
            CryptStream(dst, back, key);
            EXPECT_EQ(back.View(), plain);
        }
    }
    // One stream as both source and destination holds the result.
    TMemoryStream same{std::string_view("\xC1" "BCDEFGHhello")};
    CryptStream(same, same, "ABCDEFGH");
    EXPECT_EQ(same.View(), "ABCDEFGI\x29\x27\x2F\x28\x2A");
    EXPECT_EQ(same.Position(), 0u);
}

TEST(CryptStream, KeysAreEightCharacters)
{
    EXPECT_EQ(DataFileKey, "mqzod41>");
    EXPECT_EQ(LevelKey.size(), 8u);
}

TEST(IsPlainText, TellsTextFromCipher)
{
    struct Case {
        std::string text;
        bool plain;
    };
    const Case cases[] = {
        {"", true},
        {"<a>\r\n\t<b/>\r\n</a>", true},
        {"line one\rline two\r", true},
        {"caf\xC3\xA9 \xFF\x80", true},
        {"\r\n", true},
        {"line one\nline two", false},
        {"\n<a/>", false},
        {"\r\r\n\n", false},
        {"a\x0B", false},
        {"a\x0C", false},
        {"a\x1F", false},
        {std::string("a\0b", 3), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsPlainText(c.text), c.plain) << testing::PrintToString(c.text);
    for (int b = 0; b < 32; ++b) {
        if (b == 9 || b == 10 || b == 13)
            continue;
        EXPECT_FALSE(IsPlainText(std::string("x") + static_cast<char>(b))) << b;
    }
    // The stream form neither uses nor moves the position.
    TMemoryStream s{std::string_view("x\ny")};
    s.Seek(2);
    EXPECT_FALSE(IsPlainText(s));
    EXPECT_EQ(s.Position(), 2u);
}

TEST(ScrambleText, RotatesWithinThePrintableBytes)
{
    struct Case {
        std::string plain;
        std::string scrambled;
    };
    const Case cases[] = {
        {"\t\r\n", "\t\r\n"},
        {" ", "\x53"},
        {"\xCD", " "},
        {"abc", "\x94\x95\x96"},
        {"\xCC", "\xFF"},
        {"\xFF", "\x52"},
        {std::string("\x00\x1F", 2), std::string("\x00\x1F", 2)},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ScrambleText(c.plain), c.scrambled) << testing::PrintToString(c.plain);
        EXPECT_EQ(UnscrambleText(c.scrambled), c.plain) << testing::PrintToString(c.scrambled);
    }
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    EXPECT_EQ(UnscrambleText(ScrambleText(all)), all);
    EXPECT_EQ(ScrambleText(UnscrambleText(all)), all);
    std::string line = "<High name=\"Player\" score=\"1200\" />";
    EXPECT_EQ(ScrambleText(line).size(), line.size());
    EXPECT_TRUE(IsPlainText(ScrambleText(line)));
}
