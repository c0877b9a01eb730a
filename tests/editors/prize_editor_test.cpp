// The Prize Editor's done routine, through the board: what it says, what it
// stores and how, and that a form held open undoes nothing done meanwhile.
#include "editor_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using editor_tests::Edits;
using editor_tests::Ending;
using editor_tests::stored_settings;
using editor_tests::SysopAtMenu;

namespace {

// `edits` are typed first, then `ending` closes the form, and `message` is the one of the three
// closing messages that must appear.
struct DoneCase {
    const char* name;
    Edits edits;
    Ending ending;
    const char* message;
};

class PrizeDone : public ::testing::TestWithParam<DoneCase> {};

// Runs one way out of the form and checks what the sysop reads, what the file holds and the state
// the line is left in.
TEST_P(PrizeDone, SaysHowItWentAndHandsTheLineBack) {
    const DoneCase& c = GetParam();
    SysopAtMenu s;
    s.open("2");
    // Taken from the store while the form is open but untouched, so that the endings other than
    // Save can be held against it byte for byte.
    const SettingsRecord before = stored_settings(s.t);
    s.edit(c.edits);
    s.end(c.ending);
    const std::string out = s.t.take(0);
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
    // The other two messages must be absent, so a done routine that ran twice with different
    // outcomes would fail. The texts are compared with strcmp because equal literals need not
    // share an address.
    for (const char* other : {"<26>", "<27>", "<28>"})
        if (std::strcmp(other, c.message) != 0) {
            EXPECT_EQ(out.find(other), std::string::npos) << other;
        }
    const SettingsRecord after = stored_settings(s.t);
    if (c.ending == Ending::Save) {
        // The unary plus hands EXPECT_EQ a promoted copy instead of the field itself, so a
        // one-byte field prints as a number when a check fails, not as a character.
        EXPECT_EQ(+after.DBCOST, 750);
    } else {
        EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0) << "stored something";
    }
    const auto& line = s.t.board().channels().at(0);
    EXPECT_FALSE(s.t.board().in_form(0));
    EXPECT_EQ(line.record.substate, 0);
    // After a hang-up no caller is left to go back to the menu, so the class and the module state
    // are checked just for the endings that keep the sysop online.
    if (c.ending != Ending::HangUp) {
        EXPECT_EQ(s.t.board().channels().channel_class(0), CLASS_ONLINE);
        EXPECT_EQ(line.record.module_state, module_state);
    }
}

// Field 7 is DBCOST, which opens as 500, so 750 is a real change.
const Edits NEW_PRICE{{7, "750"}};

// A hang-up gives <26> with or without edits, and leaving with Q or Ctrl-X gives <27>. Abandoning
// an untouched form may close it at once, which is why the fixture presses Y only if the form is
// still open.
INSTANTIATE_TEST_SUITE_P(
    Endings, PrizeDone,
    ::testing::Values(DoneCase{"HangUp", NEW_PRICE, Ending::HangUp, "<26>"},
                      DoneCase{"HangUpUnedited", {}, Ending::HangUp, "<26>"},
                      DoneCase{"QuitAfterEdits", NEW_PRICE, Ending::Quit, "<27>"},
                      DoneCase{"AbandonAfterEdits", NEW_PRICE, Ending::Abandon, "<27>"},
                      DoneCase{"AbandonUnedited", {}, Ending::Abandon, "<27>"},
                      DoneCase{"Save", NEW_PRICE, Ending::Save, "<28>"}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace

TEST(PrizeEditor, LeavingEditedAnswersAsksFirst) {
    SysopAtMenu s;
    s.open("2");
    s.set(7, "750");
    s.keys("\x18");
    EXPECT_TRUE(s.t.board().in_form(0));
    EXPECT_NE(s.t.take(0).find("Discard your changes? (Y/N)"), std::string::npos);
    // Declining the question must lead back into the form, still open, so that a second Ctrl-X can
    // ask again.
    s.keys("n");
    EXPECT_TRUE(s.t.board().in_form(0));
    // Both keys arrive in one piece: Ctrl-X raises the question and the y answers it. The hex
    // escape ends before the y because y is no hex digit; a letter from a to f there would become
    // part of the escape.
    s.keys("\x18y");
    EXPECT_FALSE(s.t.board().in_form(0));
    EXPECT_NE(s.t.take(0).find("<27>"), std::string::npos);
}

TEST(PrizeEditor, SavingStoresEveryFieldInItsWidth) {
    SysopAtMenu s;
    s.open("2");
    const SettingsRecord before = stored_settings(s.t);
    // The values differ from field to field among the numbers, so two fields stored in each
    // other's place would show. 255 and 200 need an unsigned byte, 32000 nearly fills a short and
    // 2000000000 a long. Field 0 has to be SPECIAL, or the save would replace the text typed into
    // field 14.
    s.edit({{0, "SPECIAL"}, {1, "123456789"}, {2, "1000000000"},    {3, "255"},
            {4, "200"},     {5, "NO"},        {6, "DAYS"},          {7, "32000"},
            {8, "0"},       {9, "YES"},       {10, "Winner One"},   {11, "2000000000"},
            {12, "YES"},    {13, "A trophy"}, {14, "A silver cup"}, {15, "NO"},
            {16, "9"},      {17, "NO"},       {18, "11"},           {19, "12"},
            {20, "13"},     {21, "14"},       {22, "15"},           {23, "16"},
            {24, "17"},     {25, "18"}});
    s.end(Ending::Save);
    EXPECT_NE(s.t.take(0).find("<28>"), std::string::npos);
    const SettingsRecord r = stored_settings(s.t);
    EXPECT_EQ(+r.DBTYPE, 2);
    EXPECT_EQ(+r.DBSTJP, 123456789);
    EXPECT_EQ(+r.DBJP, 1000000000);
    EXPECT_EQ(+r.DBRESET, 255);
    EXPECT_EQ(+r.DBDAY, 200);
    EXPECT_EQ(+r.DBCHARGE, 0);
    EXPECT_EQ(+r.DBDAYCRED, 1);
    EXPECT_EQ(+r.DBCOST, 32000);
    EXPECT_EQ(+r.DBINC, 0);
    EXPECT_EQ(+r.DBMULTI, 1);
    EXPECT_STREQ(r.DBWIN, "Winner One");
    EXPECT_EQ(+r.DBAWON, 2000000000);
    EXPECT_EQ(+r.DBINFO, 1);
    EXPECT_STREQ(r.DBWON1, "A trophy");
    EXPECT_STREQ(r.DBWON, "A silver cup");  // a special prize keeps its text
    EXPECT_EQ(+r.DCQC, 0);
    EXPECT_EQ(+r.DCUSERS, 9);
    EXPECT_EQ(+r.DCCOUNT, 0);
    EXPECT_EQ(+r.DCADD, 11);
    EXPECT_EQ(+r.DCCLOW, 12);
    EXPECT_EQ(+r.DCCHI, 13);
    EXPECT_EQ(+r.DCDLOW, 14);
    EXPECT_EQ(+r.DCDHI, 15);
    EXPECT_EQ(+r.DCTIME, 16);
    EXPECT_EQ(+r.DCRTIME, 17);
    EXPECT_EQ(+r.DCADVERT, 18);
    // The Call Award part of the record is not the Prize Editor's.
    constexpr std::size_t call_award = offsetof(SettingsRecord, DDAC1);
    // Compares from DDAC1 to the end of the record, so a field of the Prize Editor written too far
    // along would be caught here.
    EXPECT_EQ(std::memcmp(reinterpret_cast<const uint8_t*>(&r) + call_award,
                          reinterpret_cast<const uint8_t*>(&before) + call_award,
                          sizeof r - call_award),
              0);
    EXPECT_EQ(+settings.DBCOST, 32000);  // the live copy follows
}

// `kind` is the word typed into field 0, `stored_kind` the number it becomes, and `prize_text`
// what DBWON holds after the save.
struct PrizeKindCase {
    const char* kind;
    uint8_t stored_kind;
    const char* prize_text;
};

class PrizeText : public ::testing::TestWithParam<PrizeKindCase> {};

TEST_P(PrizeText, FollowsThePrizeKind) {
    SysopAtMenu s;
    s.open("2");
    // The same prize text is typed for each kind, so the difference in DBWON comes from the kind
    // alone: CREDITS and DAYS overwrite "Gold bar" with their own name, SPECIAL keeps it.
    s.edit({{0, GetParam().kind}, {14, "Gold bar"}});
    s.end(Ending::Save);
    const SettingsRecord r = stored_settings(s.t);
    EXPECT_EQ(+r.DBTYPE, GetParam().stored_kind);
    EXPECT_STREQ(r.DBWON, GetParam().prize_text);
}

INSTANTIATE_TEST_SUITE_P(Kinds, PrizeText,
                         ::testing::Values(PrizeKindCase{"CREDITS", 0, "Credits"},
                                           PrizeKindCase{"DAYS", 1, "Days"},
                                           PrizeKindCase{"SPECIAL", 2, "Gold bar"}));

// The answer the opened editor shows for `name` ("DBTYPE"), from its block.
std::string opened_answer(SysopAtMenu& s, const std::string& name) {
    const auto& line = s.t.board().channels().at(0);
    const char* entry = reinterpret_cast<const char*>(line.areas.data()) +
                        s.t.board().modules()[0].area_offset + offsetof(ChannelArea, answers);
    // Entries lie one after another, each with its own zero, and an empty one ends the block. The
    // name is matched together with its equals sign, so that asking for DBWON does not find
    // DBWON1, which comes first. The result is a copy, so it stays valid after the form has
    // closed.
    for (; *entry != '\0'; entry += std::strlen(entry) + 1)
        if (std::string(entry).starts_with(name + "=")) return entry + name.size() + 1;
    // The parentheses keep this from equalling a real answer, so a missing entry fails the
    // caller's comparison and names the field.
    return "(no " + name + ")";
}

// A stored value outside the editor's choices shows as what it does: the
// prize kind as the save names the prize, and the untold winner as the logon
// tells it.
struct StoredCase {
    uint8_t stored;
    const char* shown;
};

class StoredPrizeKind : public ::testing::TestWithParam<StoredCase> {};

TEST_P(StoredPrizeKind, ShowsAsTheSaveNamesThePrize) {
    SysopAtMenu s;
    testing_support::change_settings(s.t, [](SettingsRecord& r) {
        r.DBTYPE = GetParam().stored;
        // A recognisable text, so that after the save DBWON tells whether the prize was renamed or
        // left alone.
        set_field_text(r.DBWON, "Gold bar");
    });
    s.open("2");
    const std::string shown = opened_answer(s, "DBTYPE");
    EXPECT_EQ(shown, GetParam().shown);
    s.edit({{7, "600"}});  // another field: the kind is kept as shown
    s.end(Ending::Save);
    const SettingsRecord r = stored_settings(s.t);
    // The kind was not edited, so the raw byte must survive: a stored 9 shows as SPECIAL and is
    // still 9 after the save, not turned into 2.
    EXPECT_EQ(+r.DBTYPE, GetParam().stored);
    // The expected name is derived from the word shown, not from the stored number. That ties the
    // two together: whatever the sysop saw in the form is what the save has to go by.
    const char* named = shown == "CREDITS" ? "Credits" : shown == "DAYS" ? "Days" : "Gold bar";
    EXPECT_STREQ(r.DBWON, named) << "shown as " << shown;
}

INSTANTIATE_TEST_SUITE_P(Stored, StoredPrizeKind,
                         ::testing::Values(StoredCase{0, "CREDITS"}, StoredCase{1, "DAYS"},
                                           StoredCase{2, "SPECIAL"}, StoredCase{3, "SPECIAL"},
                                           StoredCase{9, "SPECIAL"}, StoredCase{255, "SPECIAL"}));

class StoredWinnerUntold : public ::testing::TestWithParam<StoredCase> {};

// Checks the form against the logon itself: the word shown for DBINFO must match whether the
// winner is in fact told.
TEST_P(StoredWinnerUntold, ShowsAsTheLogonTellsTheWinner) {
    SysopAtMenu s;
    testing_support::change_settings(s.t, [](SettingsRecord& r) {
        set_field_text(r.DBWIN, "Alice");
        r.DBAWON = 500;
        r.DBINFO = GetParam().stored;
    });
    s.open("2");
    const std::string shown = opened_answer(s, "DBINFO");
    EXPECT_EQ(shown, GetParam().shown);
    // Abandoning leaves the stored value as it was, so the logon below works from the same byte
    // the form showed.
    s.end(Ending::Abandon);
    s.t.add_user({"Alice"});
    s.t.logon(1, {"Alice"});
    // The search ends with the space after the number, so the rest of the message does not matter.
    const bool told = s.t.take(1).find("<39 ") != std::string::npos;
    EXPECT_EQ(told ? "YES" : "NO", shown);
}

INSTANTIATE_TEST_SUITE_P(Stored, StoredWinnerUntold,
                         ::testing::Values(StoredCase{0, "NO"}, StoredCase{1, "YES"},
                                           StoredCase{2, "YES"}, StoredCase{7, "YES"},
                                           StoredCase{255, "YES"}));

TEST(PrizeEditor, TextsLongerThanTheirFieldAreCut) {
    SysopAtMenu s;
    s.open("2");
    // 40 and 70 letters are more than the fields of 30 and 60 bytes hold. The kind is SPECIAL so
    // that the save leaves the prize text in place to be measured.
    s.edit({{0, "SPECIAL"}, {10, std::string(40, 'W')}, {14, std::string(70, 'P')}});
    s.end(Ending::Save);
    const SettingsRecord r = stored_settings(s.t);
    // The whole field is compared: 29 letters and the terminator in the 30th byte. The zero is
    // added as a character, since adding it as a string literal would append nothing.
    EXPECT_EQ(std::string(r.DBWIN, sizeof r.DBWIN), std::string(29, 'W') + '\0');
    EXPECT_EQ(std::string(r.DBWON, sizeof r.DBWON), std::string(59, 'P') + '\0');
}

TEST(PrizeEditor, AJackpotRaisedWhileTheFormWasOpenSurvivesASaveThatLeftIt) {
    SysopAtMenu s;
    s.t.add_user({"Alice"});
    s.t.logon(1, {"Alice"});
    s.t.enter(1);
    s.open("2");
    s.set(7, "750");
    s.t.type(1, "E");  // Alice's entry raises the jackpot by DBINC meanwhile
    // Confirms that the raise, 10000 + 50, is in the file before the save. Without this the last
    // check could pass with no raise to protect.
    EXPECT_EQ(+stored_settings(s.t).DBJP, 10050);
    s.end(Ending::Save);
    const SettingsRecord r = stored_settings(s.t);
    // The form still held 10000 for this field. Writing back the answers as they stood would have
    // undone the raise.
    EXPECT_EQ(+r.DBJP, 10050);
    EXPECT_EQ(+r.DBCOST, 750);
}

struct RetypedCase {
    const char* jackpot;  // typed over the shown 10000
    int32_t jackpot_after;
};

class RetypedJackpot : public ::testing::TestWithParam<RetypedCase> {};

// The shown number typed another way is no change: the raise made meanwhile stays.
TEST_P(RetypedJackpot, KeepsARaiseMadeMeanwhileUnlessTheValueChanged) {
    SysopAtMenu s;
    s.t.add_user({"Alice"});
    s.t.logon(1, {"Alice"});
    s.t.enter(1);
    s.open("2");
    // Typed before Alice's entry, so the answer is judged against the 10000 the form opened with
    // and not against the 10050 in the file.
    s.set(2, GetParam().jackpot);
    s.t.type(1, "E");  // Alice's entry raises the jackpot to 10050
    s.end(Ending::Save);
    EXPECT_EQ(+stored_settings(s.t).DBJP, GetParam().jackpot_after);
}

// The first four are 10000 in other spellings, so the raise stays. 10001 is a new value and is
// stored as typed, without the 50 added: 10001, not 10051.
INSTANTIATE_TEST_SUITE_P(Answers, RetypedJackpot,
                         ::testing::Values(RetypedCase{"10000", 10050},
                                           RetypedCase{"010000", 10050},
                                           RetypedCase{"+10000", 10050},
                                           RetypedCase{"0000010000", 10050},
                                           RetypedCase{"10001", 10001}));

TEST(PrizeEditor, AFieldTheSysopChangedTakesTheSysopsValue) {
    SysopAtMenu s;
    s.t.add_user({"Alice"});
    s.t.logon(1, {"Alice"});
    s.t.enter(1);
    s.open("2");
    s.set(2, "20000");
    // The raise to 10050 is made after the sysop typed 20000 and gives way to it: the result is
    // 20000, not 20050.
    s.t.type(1, "E");
    s.end(Ending::Save);
    EXPECT_EQ(+stored_settings(s.t).DBJP, 20000);
}

TEST(PrizeEditor, SavingStartsFromTheStoredRecordNotTheLiveCopy) {
    SysopAtMenu s;
    s.open("2");
    s.set(7, "750");
    // The file changes behind the module's back (its live copy keeps DBDAY 7).
    auto recs = s.t.board().store().dump_records("QUENDDAT.DAT");
    // Writes the one byte of DBDAY directly into the raw record.
    recs.at(0)[offsetof(SettingsRecord, DBDAY)] = 3;
    s.t.board().store().replace_all("QUENDDAT.DAT", SETTINGS_RECORD_LENGTH, recs);
    s.end(Ending::Save);
    // The form and the live copy both still say 7, so a save that began from either would put 7
    // back. A 3 here shows that the save read the file again and laid the changed price over it.
    EXPECT_EQ(+stored_settings(s.t).DBDAY, 3);
    EXPECT_EQ(+stored_settings(s.t).DBCOST, 750);
}
