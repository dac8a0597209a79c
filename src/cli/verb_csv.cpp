// qxcfg export / import: one list of a configuration as CSV, for editing in a spreadsheet.
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <system_error>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "cli/verbs.h"
#include "core/common/file_io.h"
#include "core/common/text.h"
#include "core/image/compiler.h"
#include "core/strings/string_table.h"
#include "core/tables/access_table.h"
#include "core/tables/diagnosis_list.h"
#include "core/tables/list_csv.h"

namespace {

constexpr const char* kExportUsage =
    "qxcfg export DIR read|write|diagnosis [FILE]  write one list of DIR's configuration as CSV to FILE\n"
    "                                              (standard output without FILE)";
constexpr const char* kImportUsage =
    "qxcfg import DIR read|write|diagnosis FILE    replace one list of DIR's configuration with the CSV in\n"
    "                                              FILE (\",\" or \";\" between fields, told by the header "
    "line;\n"
    "                                              flags Y/N or 1/0, true/false, yes/no, x); the file is\n"
    "                                              written only when the save checks pass";

// The match is exact and case-sensitive. Any other word gives nothing, which list_operands reports
// as a usage error.
std::optional<qx::TableList> list_argument(const std::string& name) {
    if (name == "read")
        return qx::TableList::Read;
    if (name == "write")
        return qx::TableList::Write;
    if (name == "diagnosis")
        return qx::TableList::Diagnosis;
    return std::nullopt;
}

qx::AccessList access_list(qx::TableList list) {
    // Anything other than Read maps to Write. Callers pass Diagnosis only to the diagnosis branch,
    // never to this function.
    return list == qx::TableList::Read ? qx::AccessList::Read : qx::AccessList::Write;
}

// The configuration's file that holds `list`.
std::filesystem::path list_file(const std::filesystem::path& folder, qx::TableList list) {
    const qx::CompileSources files = qx::CompileSources::in_folder(folder);
    // The read and write lists share the SetAccess file, and the diagnosis list has a file of its
    // own.
    return list == qx::TableList::Diagnosis ? files.Diagnosis_File : files.ModbusTCPM_SetAccess_File;
}

// The confirmation of an import: the file written, with its full path, what it now holds and where from.
int imported(const std::filesystem::path& target, const std::string& list, int rows,
             const std::filesystem::path& csv) {
    auto full = [](const std::filesystem::path& p) {
        std::error_code ec;
        // The error_code overload keeps absolute() from throwing. lexically_normal removes "." and
        // ".." parts from the path that is printed.
        return qx::path_text(std::filesystem::absolute(p, ec).lexically_normal());
    };
    // rows is the list_end() passed by the caller, the number of rows before the end of the list.
    std::cout << full(target) << ": the " << list << " list replaced, " << qx::counted(rows, "row")
              << ", from " << full(csv) << "\n";
    return qx::cli::kExitOk;
}

int fail(const char* verb, const std::string& message) {
    std::cerr << "qxcfg " << verb << ": " << message << "\n";
    return qx::cli::kExitFailure;
}

// Rows after the list end are neither checked nor saved: an import that would leave some with data
// behind is refused rather than losing them without a word.
std::optional<std::string> rows_left_out(const qx::RowTable& rows) {
    const int with_data = rows.rows_after_end_with_data();
    if (with_data == 0)
        return std::nullopt;
    // list_end() counts from zero, so +1 gives the row number a user sees: list_end() 4 gives
    // "ends at row 5". The verb "holds" or "hold" follows the count.
    return "the list ends at row " + std::to_string(rows.list_end() + 1) +
           ", whose IP_Address is empty: " + qx::counted(with_data, "row") + " from there on " +
           (with_data == 1 ? "holds" : "hold") + " data that would not be saved";
}

// The operands DIR, the list's name and FILE (left out for an export to standard output) taken into
// `arguments`, and the list they name; nothing after the usage error is printed.
std::optional<qx::TableList> list_operands(qx::cli::ArgumentParser& arguments,
                                           const std::vector<std::string>& args, std::size_t optional) {
    // The operand positions are fixed here: 0 is DIR, 1 is the list name, 2 is FILE. Export passes
    // optional 1 so FILE may be left out, and import passes 0.
    arguments.operands({"DIR", "read|write|diagnosis", "FILE"}, optional);
    if (!arguments.parse(args))
        return std::nullopt;
    const std::optional<qx::TableList> list = list_argument(arguments.operand(1));
    // The usage error for an unknown list name is printed here, so callers only return kExitUsage
    // without printing again.
    if (!list)
        arguments.fail("\"" + qx::shown_text(arguments.operand(1)) +
                       "\": the list is read, write or diagnosis");
    return list;
}

int run_export(const std::vector<std::string>& args) {
    using namespace qx::cli;
    ArgumentParser arguments(kExportUsage);
    const std::optional<qx::TableList> list = list_operands(arguments, args, 1);
    if (!list)
        return kExitUsage;
    const FolderArgument argument = folder_argument(arguments.operand(0), "export");
    if (argument.exit_code != kExitOk)
        return argument.exit_code;
    const std::filesystem::path source = list_file(argument.folder, *list);

    std::string csv;
    if (*list == qx::TableList::Diagnosis) {
        qx::DiagnosisList diagnosis;
        // A file that cannot be read is reported with the reader's own message, and nothing is
        // written to FILE or standard output.
        if (const qx::Status s = qx::Read_Diagnosis_List(source, diagnosis); !s)
            return fail("export", s.error);
        csv = qx::export_list_csv(diagnosis.rows, *list);
    } else {
        auto table = std::make_unique<qx::AccessTable>();
        if (const qx::Status s = qx::Read_Access_Table(source, *table); !s)
            return fail("export", s.error);
        csv = qx::export_list_csv(table->list(access_list(*list)), *list);
    }

    // Three operands mean FILE was given. The CSV is saved with save_file_atomic, and nothing is
    // printed on success.
    if (arguments.operand_count() == 3) {
        if (const qx::Status s = qx::save_file_atomic(qx::path_from_utf8(arguments.operand(2)), csv); !s)
            return fail("export", s.error);
        return kExitOk;
    }
#ifdef _WIN32
    // The records end with CRLF already; text mode would double the CR.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    // The CSV is written straight to stdout, not through std::cout. A short write or a failed
    // flush is reported here with exit 1.
    if (std::fwrite(csv.data(), 1, csv.size(), stdout) != csv.size() || std::fflush(stdout) != 0)
        return fail("export", "cannot write to standard output");
    return kExitOk;
}

int run_import(const std::vector<std::string>& args) {
    using namespace qx::cli;
    ArgumentParser arguments(kImportUsage);
    const std::optional<qx::TableList> list = list_operands(arguments, args, 0);
    if (!list)
        return kExitUsage;
    const FolderArgument argument = folder_argument(arguments.operand(0), "import");
    if (argument.exit_code != kExitOk)
        return argument.exit_code;
    // Operand 2 is always present, because import declares no optional operands.
    const std::filesystem::path csv_path = qx::path_from_utf8(arguments.operand(2));
    const std::filesystem::path target = list_file(argument.folder, *list);

    std::string csv;
    if (const qx::Status s = qx::read_file(csv_path, csv); !s)
        return fail("import", s.error);
    // CSV faults start with the CSV file's path, so they point at the input and not at the
    // configuration file.
    auto csv_fault = [&](const qx::Status& s) {
        return fail("import", qx::path_text(csv_path) + ": " + s.error);
    };
    const qx::StringTable strings;

    if (*list == qx::TableList::Diagnosis) {
        qx::DiagnosisList diagnosis;
        // An unreadable file is never overwritten unasked.
        if (const qx::Status s = qx::Read_Diagnosis_List(target, diagnosis); !s)
            return fail("import", s.error);
        diagnosis.set_labels(strings);
        // The steps run in order: read the target, replace its rows from the CSV, refuse rows that
        // would be left out, run the save check, and only then write. A failure at any earlier
        // step leaves the target as it was.
        if (const qx::Status s = qx::import_list_csv(csv, *list, diagnosis.rows); !s)
            return csv_fault(s);
        if (const std::optional<std::string> lost = rows_left_out(diagnosis.rows))
            return fail("import", qx::path_text(csv_path) + ": " + *lost);
        if (const qx::CheckResult r = qx::Controllo_dati(diagnosis, strings); !r)
            return fail("import", r.message);
        if (const qx::Status s = qx::Write_Diagnosis_List(target, diagnosis); !s)
            return fail("import", s.error);
        // list_end() is given as the number of rows now in the list.
        return imported(target, arguments.operand(1), diagnosis.rows.list_end(), csv_path);
    }

    auto table = std::make_unique<qx::AccessTable>();
    qx::AccessTableOverflow overflow;
    // overflow receives the number of rows each list had beyond kAccessListRows.
    if (const qx::Status s = qx::Read_Access_Table(target, *table, &overflow); !s)
        return fail("import", s.error);
    // The other list is written back as read: rows it had beyond the grid's 2000 would be dropped.
    const int other_left_out =
        *list == qx::TableList::Read ? overflow.write_left_out : overflow.read_left_out;
    if (other_left_out > 0)
        return fail("import", qx::path_text(target) + ": the other list holds " +
                                  qx::counted(other_left_out, "row") + " beyond " +
                                  std::to_string(qx::kAccessListRows) +
                                  " that saving would drop; edit the file in the Set Access window");
    // Only the chosen list's rows are replaced. The other list stays as it was read and is written
    // back with it.
    qx::RowTable& rows = table->list(access_list(*list));
    if (const qx::Status s = qx::import_list_csv(csv, *list, rows); !s)
        return csv_fault(s);
    if (const std::optional<std::string> lost = rows_left_out(rows))
        return fail("import", qx::path_text(csv_path) + ": " + *lost);
    // The check runs over the whole table, both lists included, so a fault in the list that was
    // not imported also stops the write.
    if (const qx::CheckResult r = qx::Controllo_dati(*table, strings); !r)
        return fail("import", r.message);
    if (const qx::Status s = qx::Write_Access_Table(target, *table); !s)
        return fail("import", s.error);
    return imported(target, arguments.operand(1), rows.list_end(), csv_path);
}

// Each verb is registered with its name, its usage text and its run function. The usage text feeds
// both the usage errors and "qxcfg --help".
const qx::cli::VerbRegistration export_registration{{"export", kExportUsage, &run_export}};
const qx::cli::VerbRegistration import_registration{{"import", kImportUsage, &run_import}};

} // namespace
