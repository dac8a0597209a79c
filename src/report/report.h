#pragma once
// The printed report of a configuration: its name and date, the communication settings, both request
// lists, the diagnosis list, the picture of the DeviceNet areas and the review's findings, laid out
// on A4 landscape pages with a header (name, date) and page numbers, and written as PDF. The pages
// are laid out and painted here, table by table and row by row; the same content is also at hand as
// one text document (plain text, HTML). Needs a QGuiApplication (fonts); no widgets.
#include <QByteArray>
#include <QString>
#include <filesystem>
#include <memory>
#include <string>

#include "core/common/result.h"
#include "core/settings/par_gen.h"
#include "core/strings/string_table.h"
#include "core/tables/access_table.h"
#include "core/tables/diagnosis_list.h"

class QTextDocument;

namespace qx::report {

struct ReportInput {
    std::string name; // the configuration's name
    QString date;     // as the header shows it
    const AccessTable& table;
    const ParGenRecord& settings;
    const DiagnosisList& diagnosis;
};

// "<configuration> - Report.pdf", the file a report is offered as.
std::string report_file_name(const std::string& configuration);

// The date and time a report shows when it is made now: "yyyy-MM-dd HH:mm", the same in every
// language.
QString report_date_now();

class Report {
public:
    // Builds the document from `input`, which need not outlive the report; texts from `strings`.
    Report(const ReportInput& input, const StringTable& strings);
    ~Report();
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    // The body of every page as one document (without the page headers and numbers), each table in
    // the parts the pages show. Made on the first call.
    const QTextDocument& document() const;
    int page_count() const;

    // The pages as a PDF file.
    QByteArray pdf() const;
    // pdf() saved to `file` through the atomic save; the failure names the file and the reason.
    Status write_pdf(const std::filesystem::path& file) const;

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
    QString header_name_;
    QString header_date_;
    QString page_text_;
    QString page_of_text_;
    QString title_;
};

} // namespace qx::report
