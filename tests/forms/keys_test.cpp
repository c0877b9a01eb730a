// Key decoding: every encoding a client may send, Enter in its three forms,
// and a lone ESC told from a sequence by time.
#include "forms/keys.h"

#include <gtest/gtest.h>

using board::forms::Key;
using board::forms::KeyDecoder;
using board::forms::KeyKind;

namespace {

// Keys other than Char carry 0 as their character. An empty list stands for bytes that give no
// key.
std::vector<Key> keys(std::initializer_list<KeyKind> kinds) {
    std::vector<Key> out;
    for (KeyKind k : kinds)
        out.push_back(Key{k, 0});
    return out;
}

Key ch(char c) {
    return Key{KeyKind::Char, c};
}

// The name becomes part of the test's name, so it must be unique and made of letters and digits.
// The bytes are a std::string because CrNul contains a zero, which needs an explicit length.
struct Encoding {
    const char* name;
    std::string bytes;
    std::vector<Key> keys;
};

class Encodings : public ::testing::TestWithParam<Encoding> {};

TEST_P(Encodings, DecodeToTheirKey) {
    KeyDecoder d;
    EXPECT_EQ(d.feed(GetParam().bytes, 0), GetParam().keys);
    // Nothing may be left half read, not even after an unknown sequence or a lone CR, whose Enter
    // is given at once.
    EXPECT_FALSE(d.waiting());
}

using K = KeyKind;

// Unknown sequences are swallowed whole: "ESC [5~a" yields only the a, with no stray 5 or ~. A
// modifier is ignored, so "ESC [1;5A" is a plain Up. In the broken sequence the CR cuts it short:
// the 1 is lost, but the Enter and the q after it still count.
INSTANTIATE_TEST_SUITE_P(
    Keys, Encodings,
    ::testing::Values(
        Encoding{"UpCsi", "\x1b[A", keys({K::Up})}, Encoding{"UpSs3", "\x1bOA", keys({K::Up})},
        Encoding{"DownCsi", "\x1b[B", keys({K::Down})},
        Encoding{"DownSs3", "\x1bOB", keys({K::Down})},
        Encoding{"RightCsi", "\x1b[C", keys({K::Right})},
        Encoding{"RightSs3", "\x1bOC", keys({K::Right})},
        Encoding{"LeftCsi", "\x1b[D", keys({K::Left})},
        Encoding{"LeftSs3", "\x1bOD", keys({K::Left})},
        Encoding{"HomeTilde1", "\x1b[1~", keys({K::Home})},
        Encoding{"HomeCsiH", "\x1b[H", keys({K::Home})},
        Encoding{"HomeSs3H", "\x1bOH", keys({K::Home})},
        Encoding{"HomeTilde7", "\x1b[7~", keys({K::Home})},
        Encoding{"EndTilde4", "\x1b[4~", keys({K::End})},
        Encoding{"EndCsiF", "\x1b[F", keys({K::End})},
        Encoding{"EndSs3F", "\x1bOF", keys({K::End})},
        Encoding{"EndTilde8", "\x1b[8~", keys({K::End})},
        Encoding{"Delete", "\x1b[3~", keys({K::Delete})},
        Encoding{"BackspaceBs", "\x08", keys({K::Backspace})},
        Encoding{"BackspaceDel", "\x7f", keys({K::Backspace})},
        Encoding{"Tab", "\t", keys({K::Tab})}, Encoding{"ShiftTab", "\x1b[Z", keys({K::BackTab})},
        Encoding{"CrLf", "\r\n", keys({K::Enter})},
        Encoding{"CrNul", std::string("\r\0", 2), keys({K::Enter})},
        Encoding{"LoneCr", "\r", keys({K::Enter})},
        Encoding{"TwoCrLf", "\r\n\r\n", keys({K::Enter, K::Enter})},
        Encoding{"CtrlX", "\x18", keys({K::Abandon})}, Encoding{"CtrlR", "\x12", keys({K::Redraw})},
        Encoding{"ModifiedUp", "\x1b[1;5A", keys({K::Up})},
        Encoding{"InsertIsUnknown", "\x1b[2~", keys({})},
        Encoding{"PageUpIsUnknown", "\x1b[5~a", std::vector<Key>{ch('a')}},
        Encoding{"Ss3F1IsUnknown", "\x1bOP", keys({})},
        Encoding{"OtherControlsAreIgnored", "\x01\x02", keys({})},
        Encoding{"PlainText", "a1 ", std::vector<Key>{ch('a'), ch('1'), ch(' ')}},
        Encoding{"EscThenLetter", "\x1bx", std::vector<Key>{ch('x')}},
        Encoding{"BrokenSequence", "\x1b[1\rq", std::vector<Key>{Key{K::Enter, 0}, ch('q')}}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace

TEST(KeyDecoder, ASequenceSplitAcrossBatchesWithinTheWaitIsOneKey) {
    KeyDecoder d;
    EXPECT_TRUE(d.feed("\x1b", 1000).empty());
    EXPECT_TRUE(d.waiting());
    // One millisecond short of the limit the ESC must still be held; had it been dropped, the "["
    // below would come out as a character.
    d.tick(1000 + KeyDecoder::ESCAPE_WAIT_MS - 1);
    EXPECT_EQ(d.feed("[", 1100), keys({}));
    EXPECT_EQ(d.feed("3~", 1200), keys({K::Delete}));
}

TEST(KeyDecoder, ALoneEscIsDroppedAfterTheWait) {
    KeyDecoder d;
    d.feed("\x1b", 1000);
    // The limit itself already ends the wait. The ESC gives no key, and the bytes that follow are
    // ordinary text.
    d.tick(1000 + KeyDecoder::ESCAPE_WAIT_MS);
    EXPECT_FALSE(d.waiting());
    EXPECT_EQ(d.feed("[A", 1400), (std::vector<Key>{ch('['), ch('A')}));
}

TEST(KeyDecoder, ALateByteEndsTheWaitEvenWithoutATick) {
    KeyDecoder d;
    d.feed("\x1b", 0);
    // feed checks the time of its own batch against the waiting ESC before it reads the bytes. The
    // same three bytes in one batch are an Up.
    EXPECT_EQ(d.feed("OA", 5000), (std::vector<Key>{ch('O'), ch('A')}));
}

TEST(KeyDecoder, CrAndItsLfInTwoBatchesAreOneEnter) {
    KeyDecoder d;
    EXPECT_EQ(d.feed("\r", 0), keys({K::Enter}));
    // The decoder remembers the CR and swallows one LF directly after it. The b clears that
    // memory, which is why the next LF counts.
    EXPECT_EQ(d.feed("\nb", 0), (std::vector<Key>{ch('b')}));
    EXPECT_EQ(d.feed("\n", 0), keys({K::Enter}));  // a LF on its own is an Enter too
}
