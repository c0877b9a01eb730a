// A fresh data directory with a board's record store open on it, and the
// record routines as a module calls them.
#pragma once

#include "host/board.h"
#include "host/services.h"
#include "records/store.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace records_test {

namespace records = board::records;
using records::Record;

constexpr int PLAYER_LENGTH = 3030;   // QUENDPLY.DAT, ZORFAPLY.VIR
constexpr int SETTINGS_LENGTH = 522;  // QUENDDAT.DAT
constexpr int ACCOUNT_LENGTH = 338;   // BBSUSR.DAT

// A record of `length` bytes: `user_id` with its terminator at byte 0, then
// `tail` right behind the terminator.
inline Record make_record(int length, std::string_view user_id, std::string_view tail = {}) {
    Record r(static_cast<std::size_t>(length), 0);
    std::copy(user_id.begin(), user_id.end(), r.begin());
    std::copy(tail.begin(), tail.end(),
              r.begin() + static_cast<std::ptrdiff_t>(user_id.size() + 1));
    return r;
}

inline std::string user_id_of(const Record& r) {
    return std::string(reinterpret_cast<const char*>(r.data()));
}

class RecordsTest : public ::testing::Test {
  protected:
    // Only the store: none of the board's own tables or files.
    void SetUp() override { store.open_database(dir); }
    void TearDown() override { store.close_database(); }

    // The record routines as a module calls them, through the board's table.
    RecordFile open_file(const char* name, int length) {
        return board::services::open_file(&context, name, length);
    }
    void close_file(RecordFile f) { board::services::close_file(&context, f); }
    void select_file(RecordFile f) { board::services::select_file(&context, f); }
    void restore_file() { board::services::restore_file(&context); }
    int step_record(void* r, int mode) { return board::services::step_record(&context, r, mode); }
    int insert_record(const void* r) { return board::services::insert_record(&context, r); }
    int update_record(const void* r) { return board::services::update_record(&context, r); }
    int delete_record() { return board::services::delete_record(&context); }
    int key_exists(const void* key, int key_number, int mode) {
        return board::services::key_exists(&context, key, key_number, mode);
    }
    int get_record_equal(void* r, const void* key, int key_number, int mode) {
        return board::services::get_record_equal(&context, r, key, key_number, mode);
    }
    int find_record_equal(void* r, const void* key, int key_number, int mode) {
        return board::services::find_record_equal(&context, r, key, key_number, mode);
    }
    int replace_records(const char* source) {
        return board::services::replace_records(&context, source);
    }
    std::int64_t count_records(void* r) { return board::services::count_records(&context, r); }

    // Opens `name` through the host routine, expecting success.
    RecordFile open(const char* name, int length) {
        RecordFile f = open_file(name, length);
        EXPECT_NE(f, nullptr) << name;
        return f;
    }

    // The user-ids of every record of the selected file, in physical order.
    std::vector<std::string> walk_ids(int length) {
        std::vector<std::string> ids;
        Record buffer(static_cast<std::size_t>(length));
        for (int r = step_record(buffer.data(), STEP_FIRST); r != 0;
             r = step_record(buffer.data(), STEP_NEXT))
            ids.push_back(user_id_of(buffer));
        return ids;
    }

    // Inserts one record per user-id into `file`.
    void insert_ids(RecordFile file, int length, const std::vector<std::string>& ids) {
        select_file(file);
        for (const auto& id : ids)
            EXPECT_EQ(insert_record(make_record(length, id).data()), 1) << id;
        restore_file();
    }

    testing_support::TempDir folder{"records"};
    std::filesystem::path dir = folder.path();
    board::Board host{board::BoardConfig{}};
    HostContext context{host};
    records::Store& store = host.store();
};

}  // namespace records_test
