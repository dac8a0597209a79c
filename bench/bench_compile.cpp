// Compiling a full configuration (1024 requests using every option, 64 IP list entries) from its
// three files on disk into the serialised image, against pugixml alone loading the same three files
// and visiting every attribute in the same run. The figure that matters is the ratio, printed at the
// end (target: 2).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "bench_support.h"

#include "core/image/compiler.h"
#include "core/image/config_image.h"

namespace fs = std::filesystem;

namespace {

// Binary mode writes the text byte for byte, and trunc replaces whatever an earlier run left at
// the same path.
void write_file(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
}

// A configuration as the dialogs write it: every attribute present, raw, no indentation.
class FullConfiguration {
public:
    // A random suffix gives each run its own folder under the temporary directory. The three files
    // go to the paths that sources() names, so the compile and the pugixml floor read exactly the
    // same bytes.
    FullConfiguration() {
        std::random_device seed;
        folder_ = fs::temp_directory_path() / ("qx_bench_compile_" + std::to_string(seed()));
        fs::create_directories(folder_);
        const qx::CompileSources files = sources();
        write_file(files.ParGen_File, pargen());
        write_file(files.ModbusTCPM_SetAccess_File, access_table());
        write_file(files.Diagnosis_File, diagnosis());
    }
    // The error_code overload of remove_all keeps the destructor from throwing if the folder
    // cannot be removed.
    ~FullConfiguration() {
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    qx::CompileSources sources() const { return qx::CompileSources::in_folder(folder_); }

private:
    // The settings as element text under one root, with the version comment after the root
    // element.
    static std::string pargen() {
        return "<Par_Gen><TCP_IP_1>192</TCP_IP_1><TCP_IP_2>168</TCP_IP_2><TCP_IP_3>0</TCP_IP_3><TCP_IP_4>10</"
               "TCP_IP_4>"
               "<TCP_SM_1>255</TCP_SM_1><TCP_SM_2>255</TCP_SM_2><TCP_SM_3>255</TCP_SM_3><TCP_SM_4>0</"
               "TCP_SM_4>"
               "<TCP_EN_GAT>1</TCP_EN_GAT><TCP_GA_1>192</TCP_GA_1><TCP_GA_2>168</TCP_GA_2><TCP_GA_3>0</"
               "TCP_GA_3>"
               "<TCP_GA_4>1</TCP_GA_4><TCP_TimeOut>1000</TCP_TimeOut><TCP_CyclicT>100</TCP_CyclicT>"
               "<DNet_ID>1</DNet_ID><DNet_Baud>2</DNet_Baud><DNet_NB_IN>455</DNet_NB_IN><DNet_NB_OUT>455</"
               "DNet_NB_OUT>"
               "<DNet_En_Mod_Error>1</DNet_En_Mod_Error><DNet_Start_Add>3</DNet_Start_Add></Par_Gen>"
               "<!--SW_VERSION = 2.001-->";
    }

    static std::string request(int k, bool write) {
        static const char* read_types[] = {"Coil Status", "Input Status", "Holding Register",
                                           "Input Register"};
        static const char* write_types[] = {"Coil Status", "Holding Register"};
        static const char* operations[] = {"None", ": 10",  ": 100",  ": 1000", ": 10000",
                                           "x 10", "x 100", "x 1000", "x 10000"};
        // Each flag reads its own bit of k, so the five Y/N fields run through every combination
        // once in each 32 consecutive rows.
        auto yn = [k](int bit) { return (k >> bit) & 1 ? "Y" : "N"; };
        const std::string type = write ? write_types[k % 2] : read_types[k % 4];
        std::string row =
            "<row IP_Address=\"192.168." + std::to_string(k / 250) + "." + std::to_string(k % 250 + 1) +
            "\" Port=\"" + std::to_string(502 + k % 3) + "\" Slave_ID=\"" + std::to_string(k % 248) +
            "\" Type=\"" + type + "\" Address=\"" + std::to_string(k * 7 % 65536) + "\" NPoint=\"" +
            std::to_string(k % 3 == 0 ? 1 : 1 + k % 100) + "\" PollTime=\"" + std::to_string(100 + k) + "\"";
        // Only write rows carry OnChange.
        if (write)
            row += std::string(" OnChange=\"") + yn(0) + "\"";
        row += " MaxError=\"" + std::to_string(k % 10) + "\" Position=\"" + std::to_string(k % 455) +
               "\" Bit=\"" + std::to_string(k % 8) + "\" Float_Conv=\"" + yn(1) + "\" Endian=\"" +
               (k % 5 ? "Little" : "Big") + "\" Operation=\"" + operations[k % 9] + "\" Signed=\"" + yn(2) +
               "\" Swap_W=\"" + yn(3) + "\" Swap=\"" + yn(4) + "\" Mnemonic=\"Request " + std::to_string(k) +
               "\"/>";
        return row;
    }

    // Read rows use k from 0 to 599 and write rows from 600 to 1023: 1024 requests in all, the
    // count that BM_Compile checks.
    static std::string access_table() {
        std::string text = "<BACnet_to_Modbus><Modbus_Read>";
        for (int k = 0; k < 600; ++k)
            text += request(k, false);
        text += "</Modbus_Read><Modbus_Write>";
        for (int k = 600; k < 1024; ++k)
            text += request(k, true);
        return text + "</Modbus_Write></BACnet_to_Modbus><!--SW_VERSION = 2.001-->";
    }

    // 64 entries, the count that BM_Compile checks. The third octet steps every 8 entries and the
    // last octet runs from 1 to 64.
    static std::string diagnosis() {
        std::string text = "<Diagnosis><IP_Address_List>";
        for (int k = 0; k < 64; ++k)
            text += "<row IP_Address=\"10.0." + std::to_string(k / 8) + "." + std::to_string(k + 1) +
                    "\" Mnemonic=\"Slave " + std::to_string(k) + "\"/>";
        return text + "</IP_Address_List></Diagnosis><!--SW_VERSION = 2.001-->";
    }

    fs::path folder_;
};

// The function-local static builds the files once, on the first call, and removes them at exit.
// Both benchmarks share them.
const FullConfiguration& configuration() {
    static const FullConfiguration config;
    return config;
}

void BM_Compile(benchmark::State& state) {
    const qx::CompileSources files = configuration().sources();
    // The image is reused across iterations, so each compile overwrites the previous one.
    qx::ConfigImage image;
    for (auto _ : state) {
        const qx::Status s = qx::Compile_Bin(image, files);
        // A status that succeeds but gives the wrong counts is reported as "wrong counts". break
        // ends the loop on the first failure.
        if (!s || image.param.request_count != 1024 || image.param.ip_list_count != 64) {
            state.SkipWithError(s ? "wrong counts" : s.error.c_str());
            break;
        }
        benchmark::DoNotOptimize(image.bytes().data());
    }
}

// The floor of the compile: the three files loaded and parsed, every attribute of every row visited.
void BM_Pugixml_Load_And_Visit(benchmark::State& state) {
    const qx::CompileSources files = configuration().sources();
    for (auto _ : state) {
        std::size_t seen = 0;
        for (const fs::path& file :
             {files.ParGen_File, files.ModbusTCPM_SetAccess_File, files.Diagnosis_File}) {
            // A count of zero is taken as a failed load; return then ends the whole benchmark, not
            // just the iteration.
            const std::size_t one = qx::bench::load_and_visit(file);
            if (one == 0) {
                state.SkipWithError("parse failed");
                return;
            }
            seen += one;
        }
        benchmark::DoNotOptimize(seen);
    }
}

// Both run in microseconds, so the two times compare directly.
BENCHMARK(BM_Compile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Pugixml_Load_And_Visit)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    // Reports the compile's time over the floor's, against the target of 2.
    return qx::bench::run_with_ratios(argc, argv, {{"BM_Compile", "BM_Pugixml_Load_And_Visit", 2.0}});
}
