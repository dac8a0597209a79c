#pragma once
// The image compiler: the saved files of a configuration into the configuration image.
//
// It reads the files itself, with readings and defaults of its own that differ on purpose from
// those of the editing windows: the image reflects exactly what the files hold.
#include <filesystem>

#include "core/common/file_io.h"
#include "core/image/config_image.h"

namespace qx {

struct AccessTable;
struct DiagnosisList;
struct ParGenRecord;

// The three files the compiler reads.
struct CompileSources {
    std::filesystem::path ParGen_File;
    std::filesystem::path ModbusTCPM_SetAccess_File;
    std::filesystem::path Diagnosis_File;

    // The files of the configuration in `conf_folder`: ParGen.xml, ModbusTCPM_SetAccess.xml and
    // Diagnosis.xml.
    static CompileSources in_folder(const std::filesystem::path& conf_folder);
};

// Resets and clears the image, fills it from the three files and serialises it (length() is then
// kImageSize). A missing file is skipped and leaves its part at the reset values. The build stops
// with an error, and the image holds no serialised bytes, when a file exists but cannot be read or
// parsed, does not begin with its root element, lacks one of its lists, holds more rows than the
// image has room for, or holds a row that cannot be converted. The error names the file, the list,
// the row, the attribute and the value.
Status Compile_Bin(ConfigImage& image, const CompileSources& files);

// What Compile_Bin makes of the files these records are saved as (pargen_xml, access_table_xml,
// diagnosis_list_xml), without writing them: the image of rows a window shows that are not saved yet.
// A fault names the file of `names` it would lie in, in the words of Compile_Bin.
Status compile_records(ConfigImage& image, const ParGenRecord& settings, const AccessTable& table,
                       const DiagnosisList& list, const CompileSources& names);

// The three steps of Compile_Bin, one file each, filling their part of `image` without serialising
// it. The check runs them too, so that it refuses what the compiler refuses, in the same words.
Status compile_settings(ConfigImage& image, const std::filesystem::path& file);
Status compile_access_table(ConfigImage& image, const std::filesystem::path& file);
Status compile_diagnosis_list(ConfigImage& image, const std::filesystem::path& file);

// What the update action does before its dialog opens: Compile_Bin, then Save_Bin into
// <conf_folder>/bin/bank.bin. On any error the earlier bank.bin is left as it was.
Status compile_configuration(ConfigImage& image, const std::filesystem::path& conf_folder);

} // namespace qx
