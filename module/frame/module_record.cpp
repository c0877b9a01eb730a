#include "frame/module.h"

// The routines the host calls, in its slot order. The name is filled in at
// start-up from the module definition file.
ModuleRecord module_record = {
    /* name */ "",
    /* slot 1: a user logs on */ on_logon,
    /* slot 2: an input line while in the module */ on_input,
    /* slot 3: empty */ nullptr,
    /* slot 4: empty */ nullptr,
    /* slot 5: a user logs off */ on_logoff,
    /* slot 6: empty */ nullptr,
    /* slot 7: the daily cleanup */ on_daily_cleanup,
    /* slot 8: an account is deleted */ on_delete_account,
    /* slot 9: system shutdown */ on_shutdown,
};
