// The board's side of a form's end, shared by the form services and the
// Board's form methods.
#pragma once

namespace board::channels {
class ChannelTable;
}

namespace board {

// Inside a host call on `channel`: the line leaves its form (class back to
// CLASS_ONLINE) and the output other lines sent it meanwhile follows what the
// call has sent so far.
void release_form_channel(channels::ChannelTable& table, int channel);

}  // namespace board
