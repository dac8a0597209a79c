// Compiling a full configuration (1024 requests using every option, 64 IP list entries) from its
// three files on disk into the serialised image, against pugixml alone parsing the same three
// files in the same run. The figure that matters is the ratio, printed at the end (target: 1.5).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "bench_support.h"

#include "image/compiler.h"
#include "image/config_image.h"

namespace fs = std::filesystem;

namespace {

void write_file(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
}

// A configuration as the dialogs write it: every attribute present, raw, no indentation.
class FullConfiguration {
public:
    FullConfiguration() {
        std::random_device seed;
        folder_ = fs::temp_directory_path() / ("qx_bench_compile_" + std::to_string(seed()));
        fs::create_directories(folder_);
        const qx::CompileSources files = sources();
        write_file(files.ParGen_File, pargen());
        write_file(files.ModbusTCPM_SetAccess_File, access_table());
        write_file(files.Diagnosis_File, diagnosis());
    }
    ~FullConfiguration() {
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    qx::CompileSources sources() const { return qx::CompileSources::in_folder(folder_); }

private:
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
        auto yn = [k](int bit) { return (k >> bit) & 1 ? "Y" : "N"; };
        const std::string type = write ? write_types[k % 2] : read_types[k % 4];
        std::string row =
            "<row IP_Address=\"192.168." + std::to_string(k / 250) + "." + std::to_string(k % 250 + 1) +
            "\" Port=\"" + std::to_string(502 + k % 3) + "\" Slave_ID=\"" + std::to_string(k % 248) +
            "\" Type=\"" + type + "\" Address=\"" + std::to_string(k * 7 % 65536) + "\" NPoint=\"" +
            std::to_string(k % 3 == 0 ? 1 : 1 + k % 100) + "\" PollTime=\"" + std::to_string(100 + k) + "\"";
        if (write)
            row += std::string(" OnChange=\"") + yn(0) + "\"";
        row += " MaxError=\"" + std::to_string(k % 10) + "\" Position=\"" + std::to_string(k % 455) +
               "\" Bit=\"" + std::to_string(k % 8) + "\" Float_Conv=\"" + yn(1) + "\" Endian=\"" +
               (k % 5 ? "Little" : "Big") + "\" Operation=\"" + operations[k % 9] + "\" Signed=\"" + yn(2) +
               "\" Swap_W=\"" + yn(3) + "\" Swap=\"" + yn(4) + "\" Mnemonic=\"Request " + std::to_string(k) +
               "\"/>";
        return row;
    }

    static std::string access_table() {
        std::string text = "<BACnet_to_Modbus><Modbus_Read>";
        for (int k = 0; k < 600; ++k)
            text += request(k, false);
        text += "</Modbus_Read><Modbus_Write>";
        for (int k = 600; k < 1024; ++k)
            text += request(k, true);
        return text + "</Modbus_Write></BACnet_to_Modbus><!--SW_VERSION = 2.001-->";
    }

    static std::string diagnosis() {
        std::string text = "<Diagnosis><IP_Address_List>";
        for (int k = 0; k < 64; ++k)
            text += "<row IP_Address=\"10.0." + std::to_string(k / 8) + "." + std::to_string(k + 1) +
                    "\" Mnemonic=\"Slave " + std::to_string(k) + "\"/>";
        return text + "</IP_Address_List></Diagnosis><!--SW_VERSION = 2.001-->";
    }

    fs::path folder_;
};

const FullConfiguration& configuration() {
    static const FullConfiguration config;
    return config;
}

void BM_Compile(benchmark::State& state) {
    const qx::CompileSources files = configuration().sources();
    qx::ConfigImage image;
    for (auto _ : state) {
        const qx::Status s = qx::Compile_Bin(image, files);
        if (!s || image.param.request_count != 1024 || image.param.ip_list_count != 64) {
            state.SkipWithError(s ? "wrong counts" : s.error.c_str());
            break;
        }
        benchmark::DoNotOptimize(image.bytes().data());
    }
}

void BM_Pugixml_Parse(benchmark::State& state) {
    const qx::CompileSources files = configuration().sources();
    for (auto _ : state) {
        for (const fs::path& file :
             {files.ParGen_File, files.ModbusTCPM_SetAccess_File, files.Diagnosis_File}) {
            pugi::xml_document doc;
            const pugi::xml_parse_result result = doc.load_file(file.c_str());
            if (!result) {
                state.SkipWithError(result.description());
                return;
            }
            benchmark::DoNotOptimize(doc.first_child());
        }
    }
}

// The parse plus one visit of every attribute's name and value, nothing converted: how much of the
// compile is merely reading the parsed document through pugixml's accessors.
void BM_Pugixml_Parse_And_Visit(benchmark::State& state) {
    const qx::CompileSources files = configuration().sources();
    for (auto _ : state) {
        std::size_t seen = 0;
        for (const fs::path& file :
             {files.ParGen_File, files.ModbusTCPM_SetAccess_File, files.Diagnosis_File}) {
            pugi::xml_document doc;
            if (!doc.load_file(file.c_str())) {
                state.SkipWithError("parse");
                return;
            }
            for (pugi::xml_node list : doc.first_child().children())
                for (pugi::xml_node row : list.children())
                    for (pugi::xml_attribute a = row.first_attribute(); a; a = a.next_attribute())
                        seen += static_cast<unsigned char>(a.name()[0]) +
                                static_cast<unsigned char>(a.value()[0]);
        }
        benchmark::DoNotOptimize(seen);
    }
}

// The same with the fewest calls into pugixml that any reading of every attribute needs: three per
// attribute (next_attribute, name, value; the null attribute past the last has the empty name).
void BM_Pugixml_Parse_And_Least_Visit(benchmark::State& state) {
    const qx::CompileSources files = configuration().sources();
    for (auto _ : state) {
        std::size_t seen = 0;
        for (const fs::path& file :
             {files.ParGen_File, files.ModbusTCPM_SetAccess_File, files.Diagnosis_File}) {
            pugi::xml_document doc;
            if (!doc.load_file(file.c_str())) {
                state.SkipWithError("parse");
                return;
            }
            for (pugi::xml_node list : doc.first_child().children())
                for (pugi::xml_node row : list.children())
                    for (pugi::xml_attribute a = row.first_attribute();; a = a.next_attribute()) {
                        const char* name = a.name();
                        if (name[0] == '\0')
                            break;
                        seen +=
                            static_cast<unsigned char>(name[0]) + static_cast<unsigned char>(a.value()[0]);
                    }
        }
        benchmark::DoNotOptimize(seen);
    }
}

BENCHMARK(BM_Compile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Pugixml_Parse_And_Least_Visit)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Pugixml_Parse_And_Visit)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Pugixml_Parse)->Unit(benchmark::kMicrosecond);

// Prints as usual and keeps each benchmark's time per iteration for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        // With repetitions the median counts; a single run counts as it is.
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (!median && run.run_type != Run::RT_Iteration)
                continue;
            const std::string name = run.run_name.function_name;
            const int k = name == "BM_Compile"                         ? 0
                          : name == "BM_Pugixml_Parse"                 ? 1
                          : name == "BM_Pugixml_Parse_And_Least_Visit" ? 2
                                                                       : -1;
            if (k < 0)
                continue;
            double& slot = k == 0 ? compile_ : k == 1 ? parse_ : least_visit_;
            if (median || !from_median_[k])
                slot = run.GetAdjustedCPUTime();
            if (median)
                from_median_[k] = true;
        }
    }
    bool from_median_[3] = {false, false, false};
    double compile_ = 0;
    double least_visit_ = 0;
    double parse_ = 0;
};

} // namespace

int main(int argc, char** argv) {
    qx::bench::keep_freed_memory();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (reporter.compile_ > 0 && reporter.parse_ > 0)
        std::printf("compile / pugixml parse (CPU time) = %.2f (target <= 1.50)\n",
                    reporter.compile_ / reporter.parse_);
    if (reporter.least_visit_ > 0 && reporter.parse_ > 0)
        std::printf("least visit / pugixml parse (CPU time) = %.2f (what reading every attribute through "
                    "pugixml's accessors costs before any conversion)\n",
                    reporter.least_visit_ / reporter.parse_);
    benchmark::Shutdown();
    return 0;
}
