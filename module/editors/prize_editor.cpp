// The Prize Editor: the raffle and Quick Lumbola settings on form 42.
#include "editors/editor_fields.h"
#include "editors/editors.h"
#include "frame/module.h"

#include <cstddef>

namespace {

const char* const PRIZE_FIELD_LIST =
    "DBTYPE(ALT=CREDITS ALT=DAYS ALT=SPECIAL MULTICHOICE)DBSTJP(MIN=0 MAX=1000000000)"
    "DBJP(MIN=0 MAX=1000000000)DBRESET(MIN=0 MAX=255)DBDAY(MIN=0 MAX=255)"
    "DBCHARGE(ALT=NO ALT=YES MULTICHOICE)DBDAYCRED(ALT=CREDITS ALT=DAYS MULTICHOICE)"
    "DBCOST(MIN=0 MAX=32000)DBINC(MIN=0 MAX=32000)DBMULTI(ALT=NO ALT=YES MULTICHOICE)"
    "DBWIN(MIN=3)DBAWON(MIN=0 MAX=2000000000)DBINFO(ALT=NO ALT=YES MULTICHOICE)DBWON1(MIN=3)"
    "DBWON(MIN=3)DCQC(ALT=NO ALT=YES MULTICHOICE)DCUSERS(MIN=0 MAX=255)"
    "DCCOUNT(ALT=NO ALT=YES MULTICHOICE)DCADD(MIN=0 MAX=32000)DCCLOW(MIN=0 MAX=32000)"
    "DCCHI(MIN=0 MAX=32000)DCDLOW(MIN=0 MAX=32000)DCDHI(MIN=0 MAX=32000)"
    "DCTIME(MIN=2 MAX=32000)DCRTIME(MIN=2 MAX=32000)DCADVERT(MIN=2 MAX=32000)"
    "DONE(ALT=SAVE ALT=QUIT MULTICHOICE)";

// Fields 0..25 of the form, in its order; DONE (26) is the form's own.
const EditorField prize_fields[] = {
    EDITOR_FIELD(DBTYPE, PrizeKind),
    EDITOR_FIELD(DBSTJP, Long),
    EDITOR_FIELD(DBJP, Long),
    EDITOR_FIELD(DBRESET, Byte),
    EDITOR_FIELD(DBDAY, Byte),
    EDITOR_FIELD(DBCHARGE, YesNo),
    EDITOR_FIELD(DBDAYCRED, CreditsOrDays),
    EDITOR_FIELD(DBCOST, Short),
    EDITOR_FIELD(DBINC, Short),
    EDITOR_FIELD(DBMULTI, YesNo),
    EDITOR_FIELD(DBWIN, Text),
    EDITOR_FIELD(DBAWON, Long),
    EDITOR_FIELD(DBINFO, YesNo),
    EDITOR_FIELD(DBWON1, Text),
    EDITOR_FIELD(DBWON, Text),
    EDITOR_FIELD(DCQC, YesNo),
    EDITOR_FIELD(DCUSERS, Byte),
    EDITOR_FIELD(DCCOUNT, YesNo),
    EDITOR_FIELD(DCADD, Short),
    EDITOR_FIELD(DCCLOW, Short),
    EDITOR_FIELD(DCCHI, Short),
    EDITOR_FIELD(DCDLOW, Short),
    EDITOR_FIELD(DCDHI, Short),
    EDITOR_FIELD(DCTIME, Short),
    EDITOR_FIELD(DCRTIME, Short),
    EDITOR_FIELD(DCADVERT, Short),
};
constexpr std::size_t PRIZE_FIELD_COUNT = sizeof prize_fields / sizeof prize_fields[0];
static_assert(PRIZE_FIELD_COUNT == 26);

// The prize text follows the prize kind; a special prize keeps the text typed.
void name_the_prize(SettingsRecord& record) {
    if (record.DBTYPE == 0) set_field_text(record.DBWON, "Credits");
    if (record.DBTYPE == 1) set_field_text(record.DBWON, "Days");
}

}  // namespace

void prepare_prize_editor(int16_t form, int16_t mode) {
    editor_prepare(form, PRIZE_FIELD_LIST, mode);
    opened_settings() = settings;
    build_answer_block(prize_fields, PRIZE_FIELD_COUNT, settings);
    ChannelArea* area = current_channel_area();
    editor_apply_answers(area->answers, sizeof area->answers, scratch_text);
}

void prize_editor_done(int16_t saved) {
    select_file(settings_file);
    select_messages(message_file);
    if (editor_control->status == 0) {
        format_message(MSG_FORM_NOT_USED);
    } else if (saved == 0) {
        format_message(MSG_DISCARDED);
    } else {
        // The stored record as it is now: entries bought and draws made while
        // the form was open stay, unless the sysop changed the same field.
        reload_settings();
        store_changed_answers(prize_fields, PRIZE_FIELD_COUNT, opened_settings(), settings);
        name_the_prize(settings);
        store_settings();
        format_message(MSG_SAVED);
    }
    current_record->module_state = module_state;
    editor_end();
    current_record->substate = 0;
    restore_messages();
    restore_file();
}
