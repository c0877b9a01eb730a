// The Prize Editor: the raffle and Quick Lumbola settings on form 42.
#include "editors/editor_form.h"
#include "editors/editors.h"

#include <iterator>

namespace {

const EditorRow prize_rows[] = {
    {EDITOR_FIELD(DBTYPE, PrizeKind)},
    {EDITOR_FIELD(DBSTJP, Long), 0, 1000000000},
    {EDITOR_FIELD(DBJP, Long), 0, 1000000000},
    {EDITOR_FIELD(DBRESET, Byte), 0, 255},
    {EDITOR_FIELD(DBDAY, Byte), 0, 255},
    {EDITOR_FIELD(DBCHARGE, YesNo)},
    {EDITOR_FIELD(DBDAYCRED, CreditsOrDays)},
    {EDITOR_FIELD(DBCOST, Short), 0, 32000},
    {EDITOR_FIELD(DBINC, Short), 0, 32000},
    {EDITOR_FIELD(DBMULTI, YesNo)},
    {EDITOR_FIELD(DBWIN, Text), 3},
    {EDITOR_FIELD(DBAWON, Long), 0, 2000000000},
    {EDITOR_FIELD(DBINFO, Untold)},
    {EDITOR_FIELD(DBWON1, Text), 3},
    {EDITOR_FIELD(DBWON, Text), 3},
    {EDITOR_FIELD(DCQC, YesNo)},
    {EDITOR_FIELD(DCUSERS, Byte), 0, 255},
    {EDITOR_FIELD(DCCOUNT, YesNo)},
    {EDITOR_FIELD(DCADD, Short), 0, 32000},
    {EDITOR_FIELD(DCCLOW, Short), 0, 32000},
    {EDITOR_FIELD(DCCHI, Short), 0, 32000},
    {EDITOR_FIELD(DCDLOW, Short), 0, 32000},
    {EDITOR_FIELD(DCDHI, Short), 0, 32000},
    {EDITOR_FIELD(DCTIME, Short), 2, 32000},
    {EDITOR_FIELD(DCRTIME, Short), 2, 32000},
    {EDITOR_FIELD(DCADVERT, Short), 2, 32000},
};
static_assert(std::size(prize_rows) == 26);

// The prize text follows the prize kind; a special prize keeps the text typed.
void name_the_prize(SettingsRecord& record) {
    if (record.DBTYPE == 0) set_field_text(record.DBWON, "Credits");
    if (record.DBTYPE == 1) set_field_text(record.DBWON, "Days");
}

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
