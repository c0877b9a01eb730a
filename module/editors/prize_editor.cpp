// The Prize Editor: the raffle and Quick Lumbola settings on form 42.
#include "editors/editor_form.h"
#include "editors/editors.h"

#include <iterator>

namespace {

// A row's position is its field number on form 42, from Prize kind at 0 to Advert secs at 25, so a
// row can only move together with the form's own field. The audit entry lists changes in this
// order too.
const EditorRow prize_rows[] = {
    {EDITOR_FIELD(DBTYPE, PrizeKind, "Prize kind")},
    {EDITOR_FIELD(DBSTJP, Long, "Start pot"), 0, 1000000000},
    {EDITOR_FIELD(DBJP, Long, "Jackpot now"), 0, 1000000000},
    {EDITOR_FIELD(DBRESET, Byte, "Raffle days"), 0, 255},
    {EDITOR_FIELD(DBDAY, Byte, "Days left"), 0, 255},
    {EDITOR_FIELD(DBCHARGE, YesNo, "Charge")},
    {EDITOR_FIELD(DBDAYCRED, CreditsOrDays, "Paid in")},
    {EDITOR_FIELD(DBCOST, Short, "Entry price"), 0, 32000},
    {EDITOR_FIELD(DBINC, Short, "Pot rise"), 0, 32000},
    {EDITOR_FIELD(DBMULTI, YesNo, "Multi entry")},
    {EDITOR_FIELD(DBWIN, Text, "Last winner"), 3},
    {EDITOR_FIELD(DBAWON, Long, "Amount won"), 0, 2000000000},
    {EDITOR_FIELD(DBINFO, Untold, "Tell winner")},
    {EDITOR_FIELD(DBWON1, Text, "Prize won"), 3},
    {EDITOR_FIELD(DBWON, Text, "Prize text"), 3},
    {EDITOR_FIELD(DCQC, YesNo, "Quick on")},
    {EDITOR_FIELD(DCUSERS, Byte, "Callers"), 0, 255},
    {EDITOR_FIELD(DCCOUNT, YesNo, "Pot grows")},
    {EDITOR_FIELD(DCADD, Short, "Growth"), 0, 32000},
    {EDITOR_FIELD(DCCLOW, Short, "Credits low"), 0, 32000},
    {EDITOR_FIELD(DCCHI, Short, "Credits top"), 0, 32000},
    {EDITOR_FIELD(DCDLOW, Short, "Days low"), 0, 32000},
    {EDITOR_FIELD(DCDHI, Short, "Days top"), 0, 32000},
    {EDITOR_FIELD(DCTIME, Short, "Rearm secs"), 2, 32000},
    {EDITOR_FIELD(DCRTIME, Short, "Random wait"), 2, 32000},
    {EDITOR_FIELD(DCADVERT, Short, "Advert secs"), 2, 32000},
};
// With rows 0 to 25, DONE is field 26. The count catches a row added or dropped, but not two rows
// swapped.
static_assert(std::size(prize_rows) == 26);

// The prize text follows the prize kind; a special prize keeps the text typed.
void name_the_prize(SettingsRecord& record) {
    // Runs after the sysop's changes are merged and before the record is stored, so for kinds 0
    // and 1 it replaces any text typed. The audit compares afterwards, so a switch from kind 0 to
    // 1 also lists the prize text changing to Days.
    if (record.DBTYPE == 0) set_field_text(record.DBWON, "Credits");
    if (record.DBTYPE == 1) set_field_text(record.DBWON, "Days");
}

// The board passes the done routine only the saved value, so prize_editor is built in as a
// template argument to find this definition again.
const EditorForm prize_form{
    .number = PRIZE_FORM,
    .title = "Prize Editor",
    .rows = prize_rows,
    .flags = FORM_CONFIRM_ABANDON,  // leaving edited answers asks first
    .before_save = name_the_prize,
    .done = done_routine<prize_editor>,
};

}  // namespace

const EditorForm& prize_editor() {
    return prize_form;
}
