// An editor's save in the audit trail: who saved, and each field it changed
// by its form's label, old -> new; a form left without saving writes nothing.
#include "editor_fixture.h"
#include "editors/editor_form.h"
#include "editors/editors.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

using editor_tests::Edits;
using editor_tests::Ending;
using editor_tests::stored_settings;
using editor_tests::SysopAtMenu;

namespace {

struct SaveCase {
    const char* name;
    const char* menu;  // "2" Prize Editor, "3" Caller Editor
    Edits edits;
    Ending ending;
    // The one "Settings saved" entry's detail, whole; empty: no entry.
    std::string detail;
};

class SaveAudit : public ::testing::TestWithParam<SaveCase> {};

TEST_P(SaveAudit, NamesEachChangedFieldOldToNew) {
    const SaveCase& c = GetParam();
    SysopAtMenu s;
    s.open(c.menu);
    s.edit(c.edits);
    s.end(c.ending);
    std::vector<std::string> saved;
    for (const auto& e : s.t.audit_entries())
        if (e.summary == "Settings saved") saved.push_back(e.detail);
    if (c.detail.empty()) {
        EXPECT_TRUE(saved.empty()) << saved.front();
    } else {
        ASSERT_EQ(saved.size(), 1u);
        EXPECT_EQ(saved.front(), c.detail);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Editors, SaveAudit,
    ::testing::Values(
        SaveCase{"PriceAndWinner",
                 "2",
                 {{7, "750"}, {10, "Bob"}},
                 Ending::Save,
                 "Prize Editor by Sysop: Entry price [DBCOST] \"500\" -> \"750\", Last winner "
                 "[DBWIN] \"Nobody\" -> \"Bob\", "
                 "Prize text [DBWON] \"Nothing Yet\" -> \"Credits\""},
        // The prize text follows the kind when saved, and is named with it.
        SaveCase{"KindAndItsText",
                 "2",
                 {{0, "D"}},
                 Ending::Save,
                 "Prize Editor by Sysop: Prize kind [DBTYPE] \"CREDITS\" -> \"DAYS\", Prize text "
                 "[DBWON] \"Nothing Yet\" -> "
                 "\"Days\""},
        SaveCase{"CallAward",
                 "3",
                 {{0, "25"}},
                 Ending::Save,
                 "Caller Editor by Sysop: Logons left [DDAC1] \"-1\" -> \"25\""},
        SaveCase{"Unchanged", "3", {}, Ending::Save, "Caller Editor by Sysop: nothing changed"},
        SaveCase{"Quit", "2", {{7, "750"}}, Ending::Quit, ""},
        SaveCase{"HangUp", "2", {{7, "750"}}, Ending::HangUp, ""}),
    [](const auto& p) { return std::string(p.param.name); });

// The trail's label of each field is the one the shipped form shows beside
// its marker, so the sysop finds in the trail what they saw on the form.
TEST(SaveAuditLabels, AreTheShippedFormsLabels) {
    std::ifstream in(std::filesystem::path(QUENDRIL_SOURCE_DIR) / "install" / "quendril.msg",
                     std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    const std::string forms = std::regex_replace(all.str(), std::regex("\x1b\\[[0-9;]*m"), "");
    for (const EditorForm* form : {&prize_editor(), &caller_editor()})
        for (const EditorRow& row : form->rows) {
            ASSERT_NE(row.field.label, nullptr) << form->title << " " << row.field.name;
            const std::regex beside(std::string(row.field.label) + " *\\[" + row.field.name +
                                    "[ \\]]");
            EXPECT_TRUE(std::regex_search(forms, beside))
                << form->title << ": " << row.field.label << " [" << row.field.name << "]";
        }
}

}  // namespace
