// qxcfg strings: the string table as the program would use it, or a language file to start a
// translation from.
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "cli/verbs.h"
#include "core/common/file_io.h"
#include "core/common/text.h"
#include "core/strings/string_table.h"

namespace {

constexpr const char* kUsage =
    "qxcfg strings [--language FILE]  print every slot of the string table: number, tab, text\n"
    "qxcfg strings --template [--language FILE]  print a language file setting every "
    "slot that is not a single blank";

int run(const std::vector<std::string>& args) {
    bool template_wanted = false;
    std::optional<std::filesystem::path> language;
    qx::cli::ArgumentParser arguments(kUsage);
    arguments.flag("--template", template_wanted).once();
    arguments.path("--language", language).needs("FILE").once();
    if (!arguments.parse(args))
        return qx::cli::kExitUsage;

    qx::StringTable table;
    if (language) {
        std::string bytes;
        if (qx::Status s = qx::read_file(*language, bytes); !s) {
            std::cerr << "qxcfg strings: " << s.error << "\n";
            return qx::cli::kExitFailure;
        }
        qx::apply_language_text(table, bytes);
    }

    std::string out;
    if (template_wanted) {
        // A UTF-8 byte-order mark, so that "¶" reads back the same where files default to ANSI.
        out = "\xEF\xBB\xBF";
        for (int slot = 0; slot < table.count(); ++slot) {
            if (table[slot] != " ")
                out += qx::language_file_line(slot, table[slot]) + "\n";
        }
    } else {
        for (int slot = 0; slot < table.count(); ++slot)
            out += std::to_string(slot) + "\t" + table[slot] + "\n";
    }
    std::cout << out;
    std::cout.flush();
    return std::cout ? qx::cli::kExitOk : qx::cli::kExitFailure;
}

const qx::cli::VerbRegistration kRegistration{{"strings", kUsage, &run}};

} // namespace
