#pragma once
// The configuration image turned back into the three files of a configuration folder, and the
// comparison of two images by meaning.
//
// Only an image that the compiler could have built from files the windows write is turned back:
// compiling the files made from it gives the same image, byte for byte. Anything else is refused
// with the reason and nothing is written.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/file_io.h"
#include "core/image/config_image.h"
#include "core/settings/par_gen.h"
#include "core/tables/access_table.h"
#include "core/tables/diagnosis_list.h"

namespace qx {

// The contents of the three files, as the windows hold them. Mnemonics are empty: the image has none.
struct ConfigurationFiles {
    ParGenRecord settings;
    std::unique_ptr<AccessTable> table = std::make_unique<AccessTable>(); // large: on the heap
    DiagnosisList diagnosis;
};

// Where the write list begins among the `count` records in use: the first record whose function
// code writes (5, 6, 15, 16) or that carries the on-change flag, which only write rows set. The
// records before it are the read list. `count` is capped to the table.
std::size_t write_list_start(const std::array<RequestRecord, kRequestCapacity>& requests, std::size_t count);

// The text a window would hold for `field` of a request of `list` (Mnemonic: empty). Total: a value
// no window writes is named by its code ("function code 9", "operation code 12").
std::string request_field_text(const RequestRecord& record, AccessList list, AccessField field);

// The communication settings that give the parameter block. TCP_TimeOut and TCP_CyclicT, which
// the image does not hold, keep their defaults; a gateway of 255.255.255.255 is "no gateway"
// (TCP_EN_GAT "0", the gateway octets at their defaults).
ParGenRecord settings_from_image(const ParamBlock& param);

// Every reason why `bytes` is not an image this program turns back into files; empty when it is.
// Besides what the image report finds (size, checksum, counts, section addresses, function codes,
// counts and positions, flags), refused are: bytes that no field describes but are not 0, reserved
// fields not at their reset values, records or IP list entries in use past the counts, a read request
// after the first write request, a read request with the on-change flag, a multiple write of one
// point, an operation code or little-endian flag without float conversion, a Bit past 7, a PollTime
// or MaxError outside what the Set Access window accepts (read PollTime 1..100000000, write
// 0..100000000, MaxError 0..100000000).
std::vector<std::string> decompile_problems(std::string_view bytes);

// The files of an image that decompile_problems accepts; otherwise fails with the first reason
// (and how many more there are).
Result<ConfigurationFiles> decompile_image(std::string_view bytes);
// The same into `files`, whose earlier contents are replaced (their cells' buffers reused); on
// failure `files` is left as it was.
Status decompile_image(std::string_view bytes, ConfigurationFiles& files);

// Writes the three files into `folder` through the atomic save, creating the folder and its bin
// subfolder when missing. A folder that exists and holds anything is refused and left as it was.
Status write_configuration_folder(const std::filesystem::path& folder, const ConfigurationFiles& files);

// ---- Comparison ---------------------------------------------------------------------------------

enum class DifferenceKind { Changed, Added, Removed };
enum class DifferencePlace { Setting, Read, Write, Diagnosis, Bytes };

// One difference between two images, by meaning.
struct ImageDifference {
    DifferencePlace place = DifferencePlace::Setting;
    DifferenceKind kind = DifferenceKind::Changed;
    std::size_t row = 0; // 1-based row of the list; 0 for a setting or for bytes
    std::string field;   // the setting's or attribute's name; for an added or removed row, empty
    std::string before;  // for an added row: empty; for a removed one, the row in short
    std::string after;

    bool operator==(const ImageDifference&) const = default;
};

// The differences from image `a` to image `b` (their bytes): the communication settings by name (as
// settings_from_image gives them), then the read list, the write list (as write_list_start splits
// them) and the diagnosis entries row by row and field by field, rows past the shorter list as added
// or removed; then, should none of these differ while the bytes do, the first file offset where they
// differ. Empty when the images are the same. Fails when either is not kImageSize bytes; values a
// window would never write are compared all the same.
Result<std::vector<ImageDifference>> diff_images(std::string_view a, std::string_view b);

// One line: "read 3: Address 100 -> 101", "setting DNet_ID: 1 -> 2", "write 2: added (...)",
// "diagnosis 5: removed (10.0.0.5)", "bytes: file offset 0x8010 0 -> 7".
std::string difference_text(const ImageDifference& difference);

// A value as a difference line shows it: quoted when empty or holding a blank (": 10",
// "Holding Register").
std::string difference_value(const std::string& text);

} // namespace qx
