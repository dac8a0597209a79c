// The access table at its largest, 2 x 2000 requests with every field filled: reading, checking and
// writing, each beside what pugixml alone needs for the same document in the same run.
//
// The files live in a tmpfs folder when there is one (/dev/shm), so that the figures compare the work
// rather than the disk; the atomic save still flushes and renames.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include <pugixml.hpp>

#include "bench_support.h"

#include "core/common/xml.h"
#include "core/strings/string_table.h"
#include "core/tables/access_table.h"

namespace fs = std::filesystem;

namespace {

// Rows that pass every row check, texts of typical length; all 18 fields filled.
std::unique_ptr<qx::AccessTable> full_table() {
    auto table = std::make_unique<qx::AccessTable>();
    for (const qx::AccessList list : {qx::AccessList::Read, qx::AccessList::Write}) {
        qx::RowTable& rows = table->list(list);
        for (int r = 1; r <= qx::kAccessListRows; ++r) {
            const bool bit = r % 2 == 0;
            const std::pair<qx::AccessField, std::string> values[] = {
                {qx::AccessField::IP_Address,
                 "192.168." + std::to_string(r / 250) + "." + std::to_string(r % 250)},
                {qx::AccessField::Port, "502"},
                {qx::AccessField::Slave_ID, std::to_string(r % 256)},
                {qx::AccessField::Type, bit ? "Coil Status" : "Holding Register"},
                {qx::AccessField::Address, std::to_string(r * 7)},
                {qx::AccessField::NPoint, bit ? "16" : "2"},
                {qx::AccessField::PollTime, "1000"},
                {qx::AccessField::OnChange, "Y"},
                {qx::AccessField::MaxError, "3"},
                {qx::AccessField::Position, std::to_string(r % 450)},
                {qx::AccessField::Bit, std::to_string(r % 8)},
                {qx::AccessField::Float_Conv, "Y"},
                {qx::AccessField::Endian, "Little"},
                {qx::AccessField::Operation, "x 100"},
                {qx::AccessField::Signed, "N"},
                {qx::AccessField::Swap_W, "N"},
                {qx::AccessField::Swap, "Y"},
                {qx::AccessField::Mnemonic, "Request number " + std::to_string(r) + " of the plant"},
            };
            for (const auto& [field, text] : values)
                if (const int c = qx::access_column(list, field))
                    rows.set_cell(r, c, text);
        }
    }
    return table;
}

struct Fixture {
    fs::path folder;
    fs::path file;
    std::unique_ptr<qx::AccessTable> table = full_table();

    Fixture() {
        std::random_device seed;
        std::error_code ec;
        const fs::path base =
            fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
        folder = base / ("qx_bench_access_" + std::to_string(seed()));
        fs::create_directories(folder);
        file = folder / "ModbusTCPM_SetAccess.xml";
        if (!qx::Write_Access_Table(file, *table))
            std::abort();
    }
    ~Fixture() {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_Read_Access_Table(benchmark::State& state) {
    auto table = std::make_unique<qx::AccessTable>();
    for (auto _ : state) {
        if (!qx::Read_Access_Table(fixture().file, *table))
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(table.get());
    }
    if (!(*table == *fixture().table))
        state.SkipWithError("read back differs");
}
BENCHMARK(BM_Read_Access_Table)->Unit(benchmark::kMillisecond);

// The floor for reading: pugixml loading and parsing the same file, touching nothing.
void BM_Pugixml_Load(benchmark::State& state) {
    for (auto _ : state) {
        pugi::xml_document doc;
        if (!doc.load_file(fixture().file.c_str(), pugi::parse_full | pugi::parse_ws_pcdata_single))
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(doc.first_child());
    }
}
BENCHMARK(BM_Pugixml_Load)->Unit(benchmark::kMillisecond);

// The load plus one visit of every attribute's name and value: the floor of any reader on pugixml.
void BM_Pugixml_Load_And_Visit(benchmark::State& state) {
    for (auto _ : state) {
        const std::size_t seen = qx::bench::load_and_visit(fixture().file);
        if (seen == 0)
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(seen);
    }
}
BENCHMARK(BM_Pugixml_Load_And_Visit)->Unit(benchmark::kMillisecond);

// The check walks all 4000 rows (each passes) and then fails on the capacity of the image.
void BM_Check_Access_Table(benchmark::State& state) {
    const qx::StringTable strings;
    qx::CheckResult result;
    for (auto _ : state) {
        result = qx::Controllo_dati(*fixture().table, strings);
        benchmark::DoNotOptimize(result);
    }
    if (result.message != strings[1473] + "4000")
        state.SkipWithError(("unexpected check result: " + result.message).c_str());
    state.counters["rows"] = 4000;
}
BENCHMARK(BM_Check_Access_Table)->Unit(benchmark::kMillisecond);

void BM_Write_Access_Table(benchmark::State& state) {
    const fs::path out = fixture().folder / "written.xml";
    for (auto _ : state) {
        if (!qx::Write_Access_Table(out, *fixture().table))
            state.SkipWithError("write failed");
    }
}
BENCHMARK(BM_Write_Access_Table)->Unit(benchmark::kMillisecond);

// The floor for writing: pugixml building the same document from the same cells and saving it.
pugi::xml_document build_with_pugixml(const qx::AccessTable& table) {
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("BACnet_to_Modbus");
    doc.append_child(pugi::node_comment).set_value("SW_VERSION = 2.001");
    for (const qx::AccessList list : {qx::AccessList::Read, qx::AccessList::Write}) {
        pugi::xml_node element = root.append_child(qx::access_list_element(list));
        const qx::RowTable& rows = table.list(list);
        for (int r = 1; r <= rows.row_count(); ++r) {
            pugi::xml_node row = element.append_child("row");
            for (int f = 0; f < qx::kAccessFieldCount; ++f) {
                const auto field = static_cast<qx::AccessField>(f);
                if (const int c = qx::access_column(list, field))
                    row.append_attribute(qx::access_field_name(field)).set_value(rows.cell_c_str(r, c));
            }
        }
    }
    return doc;
}

void BM_Pugixml_Build_Save(benchmark::State& state) {
    const fs::path out = fixture().folder / "pugixml.xml";
    for (auto _ : state) {
        pugi::xml_document doc = build_with_pugixml(*fixture().table);
        if (!doc.save_file(out.c_str(), "", pugi::format_raw | pugi::format_no_declaration))
            state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_Pugixml_Build_Save)->Unit(benchmark::kMillisecond);

// The same two without the file system: the document as text.
void BM_Access_Table_Xml(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(qx::access_table_xml(*fixture().table));
}
BENCHMARK(BM_Access_Table_Xml)->Unit(benchmark::kMillisecond);

void BM_Pugixml_Build_String(benchmark::State& state) {
    for (auto _ : state) {
        pugi::xml_document doc = build_with_pugixml(*fixture().table);
        benchmark::DoNotOptimize(qx::xml_to_string(doc));
    }
}
BENCHMARK(BM_Pugixml_Build_String)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return qx::bench::run_with_ratios(argc, argv,
                                      {{"BM_Read_Access_Table", "BM_Pugixml_Load_And_Visit", 2.0},
                                       {"BM_Write_Access_Table", "BM_Pugixml_Build_Save", 2.0}});
}
