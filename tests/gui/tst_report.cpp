// The printed report: what the document holds, its pages and repeated table headers, an empty
// configuration, and the main window's Print Report button.
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/strings/slots.h"
#include "core/tables/lint.h"
#include "gui/shell/UVururivadueFirmWare.h"
#include "gui/widgets/qt_text.h"
#include "gui/widgets/styled_button.h"
#include "gui_test_support.h"
#include "report/report.h"
#include "testkit/full_configuration.h"

using qx::AccessField;
using qx::AccessList;
using qx::ParGenField;
using qx::gui::StyledButton;
using qx::report::Report;
using qx::test::named;
using qx::test::Program;
using qx::test::ScriptedMessages;

namespace {

const QString kDate = QStringLiteral("2026-01-02 03:04");

// A small configuration with a value in every field of one request per list.
struct Sample {
    std::unique_ptr<qx::AccessTable> table = std::make_unique<qx::AccessTable>();
    qx::ParGenRecord settings;
    qx::DiagnosisList diagnosis;
    std::vector<std::pair<AccessField, std::string>> read_row{
        {AccessField::IP_Address, "192.168.1.10"},
        {AccessField::Port, "502"},
        {AccessField::Slave_ID, "7"},
        {AccessField::Type, "Holding Register"},
        {AccessField::Address, "300"},
        {AccessField::NPoint, "4"},
        {AccessField::PollTime, "250"},
        {AccessField::MaxError, "3"},
        {AccessField::Position, "0"},
        {AccessField::Bit, "0"},
        {AccessField::Float_Conv, "N"},
        {AccessField::Endian, "Big"},
        {AccessField::Operation, "x 10"},
        {AccessField::Signed, "Y"},
        {AccessField::Swap_W, "N"},
        {AccessField::Swap, "Y"},
        {AccessField::Mnemonic, "Tank levels"},
    };
    std::vector<std::pair<AccessField, std::string>> write_row{
        {AccessField::IP_Address, "10.0.0.1"},
        {AccessField::Port, "1502"},
        {AccessField::Slave_ID, "9"},
        {AccessField::Type, "Coil Status"},
        {AccessField::Address, "40"},
        {AccessField::NPoint, "2"},
        {AccessField::PollTime, "0"},
        {AccessField::OnChange, "Y"},
        {AccessField::MaxError, "1"},
        {AccessField::Position, "4"},
        {AccessField::Bit, "3"},
        {AccessField::Float_Conv, "N"},
        {AccessField::Endian, "Little"},
        {AccessField::Operation, "None"},
        {AccessField::Signed, "N"},
        {AccessField::Swap_W, "Y"},
        {AccessField::Swap, "N"},
        {AccessField::Mnemonic, "Set points"},
    };

    Sample() {
        for (const auto& [field, text] : read_row)
            table->read.set_cell(1, qx::access_column(AccessList::Read, field), text);
        for (const auto& [field, text] : write_row)
            table->write.set_cell(1, qx::access_column(AccessList::Write, field), text);
        settings[ParGenField::DNet_ID] = "12";
        settings[ParGenField::DNet_Baud] = "0";
        settings[ParGenField::DNet_NB_IN] = "64";
        settings[ParGenField::DNet_NB_OUT] = "32";
        settings[ParGenField::DNet_En_Mod_Error] = "1";
        settings[ParGenField::DNet_Start_Add] = "40";
        settings[ParGenField::TCP_IP_1] = "10";
        settings[ParGenField::TCP_EN_GAT] = "0";
        settings[ParGenField::TCP_TimeOut] = "1500";
        diagnosis.rows.set_cell(1, qx::kDiagnosisIPColumn, "192.168.1.10");
        diagnosis.rows.set_cell(1, qx::kDiagnosisMnemonicColumn, "Tanks");
    }
    qx::report::ReportInput input(const std::string& name = "Plant A") const {
        return {name, kDate, *table, settings, diagnosis};
    }
};

// The cells of a table row as the document's plain text gives them, one a line.
QString cells(const QStringList& texts) {
    return texts.join(QLatin1Char('\n'));
}

QString request_row(const std::vector<std::pair<AccessField, std::string>>& row) {
    QStringList texts{QStringLiteral("1")};
    for (const auto& [field, text] : row)
        texts << QString::fromStdString(text);
    return cells(texts);
}

QString request_header(const qx::StringTable& strings, AccessList list) {
    namespace sa = qx::slot::set_access;
    QStringList texts{
        qx::gui::qs(strings[list == AccessList::Read ? sa::kReadRowNumber : sa::kWriteRowNumber])};
    for (int column = 1; column <= qx::access_column_count(list); ++column)
        texts << qx::gui::qs(strings[qx::access_field(qx::access_column_field(list, column))
                                         .look[static_cast<std::size_t>(list)]
                                         .header_slot]);
    return cells(texts);
}

// The text of each page of a PDF, as pdftotext reads it with `options` (-layout: as the page shows
// it; -raw: in the order it was drawn; -bbox: each word with its box, in points).
QStringList pdf_pages(const QByteArray& pdf, int pages, const QString& options = QStringLiteral("-layout")) {
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty())
        return {};
    const qx::test::TempExeFolder folder;
    const QString file = folder.qpath() + QStringLiteral("/r.pdf");
    {
        std::ofstream out(qx::gui::to_path(file), std::ios::binary);
        out.write(pdf.constData(), pdf.size());
    }
    QStringList texts;
    for (int page = 1; page <= pages; ++page) {
        QProcess p;
        p.start(tool, {options, QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                       QString::number(page), file, QStringLiteral("-")});
        if (!p.waitForFinished(30000) || p.exitCode() != 0)
            return {};
        texts << QString::fromUtf8(p.readAllStandardOutput()).replace(QChar(0xFB01), QStringLiteral("fi"));
    }
    return texts;
}

struct Word {
    QRectF box;
    QString text;
};

// The words of a page from pdftotext -bbox.
std::vector<Word> words(const QString& bbox_page) {
    static const QRegularExpression word(QStringLiteral(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    std::vector<Word> out;
    for (const QRegularExpressionMatch& m : word.globalMatch(bbox_page))
        out.push_back({QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                              QPointF(m.captured(3).toDouble(), m.captured(4).toDouble())),
                       m.captured(5)});
    return out;
}

// The index of the first page holding `text`; -1 when none does.
int page_with(const QStringList& pages, const QString& text) {
    for (int i = 0; i < pages.size(); ++i)
        if (pages[i].contains(text))
            return i;
    return -1;
}

// The page body, points: the header lies above it, the page number below.
const QRectF kBody(QPointF(14 / 25.4 * 72, 20 / 25.4 * 72),
                   QPointF((297 - 14) / 25.4 * 72, (210 - 16) / 25.4 * 72));

// Why a page's words are not where they belong: each inside the body (or, above it, inside its width;
// below it, the page number) and clear of every other word. Empty when they are.
QString misplaced_words(const std::vector<Word>& page) {
    const QRectF body = kBody.adjusted(-0.5, -0.5, 0.5, 0.5);
    for (std::size_t i = 0; i < page.size(); ++i) {
        const Word& w = page[i];
        const bool inside =
            w.box.bottom() <= body.top() ? w.box.left() >= body.left() && w.box.right() <= body.right()
            : w.box.top() >= body.bottom()
                ? w.text == QStringLiteral("Page") || w.text == QStringLiteral("of") || w.text.toInt() > 0
                : body.contains(w.box);
        if (!inside)
            return QStringLiteral("outside: ") + w.text;
        for (std::size_t j = i + 1; j < page.size(); ++j)
            if (w.box.adjusted(0.3, 0.3, -0.3, -0.3).intersects(page[j].box))
                return QStringLiteral("overlap: ") + w.text + QStringLiteral(" / ") + page[j].text;
    }
    return {};
}

// `length` letters Q and Z in no pattern, a space after every `word` letters (0: one word).
std::string q_and_z(std::size_t length, std::size_t word) {
    std::string out;
    std::uint32_t state = 12345;
    while (out.size() < length) {
        if (word > 0 && out.size() % (word + 1) == word) {
            out += ' ';
            continue;
        }
        state = state * 1103515245 + 12345;
        out += (state >> 16) & 1 ? 'Q' : 'Z';
    }
    return out;
}

QString without_spaces(QString text) {
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    return text;
}

#if defined(Q_OS_WIN)
#define NEED_PDFTOTEXT(pages)                                                                                \
    if ((pages).isEmpty())                                                                                   \
    QSKIP("pdftotext is a program of the Linux build machine")
#else
#define NEED_PDFTOTEXT(pages)                                                                                \
    QVERIFY2(!(pages).isEmpty(), "pdftotext (poppler-utils, scripts/install-deps) failed")
#endif

} // namespace

class TstReport : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { qx::test::install_look(); }

    void document_holds_the_whole_configuration() {
        const Sample s;
        const qx::StringTable strings;
        const Report report(s.input(), strings);
        const QString text = report.document().toPlainText();
        const QString expected[] = {
            QStringLiteral("Configuration Report"),
            QStringLiteral("Configuration: Plant A"),
            QStringLiteral("Date: ") + kDate,
            // The communication settings with the dialog's captions, two settings a row.
            cells({"ID Device", "12", "IP ADDRESS", "10.168.0.10"}),
            cells({"Baudrate", "125K", "SUBNET Mask", "255.255.255.0"}),
            cells({"Number Byte IN", "64", "GATEWAY", "No"}),
            cells({"Number Byte Out", "32", "TimeOut (ms)", "1500"}),
            cells({"Enable check Modbus Error", "Yes", "Cyclic Delay (ms)", "100"}),
            cells({"Start Address DeviceNet", "40"}),
            // Both lists, every field.
            QStringLiteral("Modbus Read\n\n") + request_header(strings, AccessList::Read) + '\n' +
                request_row(s.read_row),
            QStringLiteral("Modbus Write\n\n") + request_header(strings, AccessList::Write) + '\n' +
                request_row(s.write_row),
            // Each diagnosis entry with its bit.
            cells({"Index / Bit Mapping", "Slave IP Address", "Mnemonic", "1 / Byte : 0, Bit : 0",
                   "192.168.1.10", "Tanks"}),
        };
        for (const QString& e : expected)
            QVERIFY2(text.contains(e), qPrintable(e));
        // Every finding of the review with its severity.
        const qx::LintReport review = qx::lint_configuration(*s.table, s.settings, s.diagnosis);
        QVERIFY(!review.findings.empty());
        for (const qx::LintFinding& f : review.findings) {
            const QString word = f.severity == qx::LintSeverity::Error     ? QStringLiteral("Error")
                                 : f.severity == qx::LintSeverity::Warning ? QStringLiteral("Warning")
                                                                           : QStringLiteral("Hint");
            QVERIFY2(text.contains(cells({word, qx::gui::qs(f.message)})), f.message.c_str());
        }

        // The pages: the header, the page numbers, the area titles of the picture.
        const QByteArray pdf = report.pdf();
        QVERIFY(pdf.startsWith("%PDF-"));
        const QStringList pages = pdf_pages(pdf, report.page_count());
        NEED_PDFTOTEXT(pages);
        for (int i = 0; i < pages.size(); ++i) {
            QVERIFY(pages[i].contains(QStringLiteral("Configuration Report - Plant A")));
            QVERIFY(pages[i].contains(kDate));
            QVERIFY(pages[i].contains(QStringLiteral("Page %1 of %2").arg(i + 1).arg(pages.size())));
        }
        const QString all = pages.join(QString());
        QVERIFY(all.contains(QStringLiteral("DeviceNet input area (Modbus Read), Number Byte IN 64")));
        QVERIFY(all.contains(QStringLiteral("DeviceNet output area (Modbus Write), Number Byte Out 32")));
    }

    // 512 requests a list run over many pages; every page of a list starts with its header row.
    void full_configuration_repeats_table_headers_on_every_page() {
        const auto& c = qx::bench::full_configuration();
        const qx::StringTable strings;
        const Report report({"Full", kDate, *c.table, c.settings, c.diagnosis}, strings);
        const int count = report.page_count();
        QVERIFY2(count >= 10, qPrintable(QString::number(count)));
        const QStringList pages = pdf_pages(report.pdf(), count);
        NEED_PDFTOTEXT(pages);
        QCOMPARE(pages.size(), count);
        int request_pages = 0;
        bool last_rows_seen[2] = {false, false};
        for (const QString& page : pages) {
            // The lists come before the areas, whose legend names the requests too.
            if (page.contains(QStringLiteral("DeviceNet data areas")))
                break;
            if (!page.contains(QStringLiteral("Request number")))
                continue;
            ++request_pages;
            // The header row (its words as the layout breaks them) above the page's first request.
            const qsizetype header = page.indexOf(QStringLiteral("Slave IP"));
            QVERIFY2(header >= 0 && header < page.indexOf(QStringLiteral("Request number")),
                     qPrintable(page.left(600)));
            QVERIFY(page.contains(QStringLiteral("Mnemonic")));
            if (page.contains(QStringLiteral("Request number 512 of the plant")))
                last_rows_seen[page.contains(QStringLiteral("On")) ? 1 : 0] = true;
        }
        QVERIFY2(request_pages >= 8, qPrintable(QString::number(request_pages)));
        QVERIFY(last_rows_seen[0] && last_rows_seen[1]);
        QVERIFY(pages.last().contains(QStringLiteral("Page %1 of %1").arg(count)));
    }

    // Texts wider than their column wrap inside their cell, between words or within a word too long
    // for a line: no word leaves its cell or the page, and nothing of the text is lost.
    void long_texts_stay_in_their_cells() {
        Sample s;
        const std::string long_word(70, 'W');
        const std::string mnemonic =
            "Pump station north " + long_word + " level sensors of the second tank farm";
        const std::string operation = "OperationNameFarTooLongForItsColumn";
        s.table->read.set_cell(1, qx::access_column(AccessList::Read, AccessField::Mnemonic), mnemonic);
        s.table->read.set_cell(1, qx::access_column(AccessList::Read, AccessField::Operation), operation);
        s.table->read.set_cell(1, qx::access_column(AccessList::Read, AccessField::Type), "Holding Register");
        const qx::StringTable strings;
        const Report report(s.input(), strings);
        const QByteArray pdf = report.pdf();
        const QStringList layout = pdf_pages(pdf, report.page_count());
        NEED_PDFTOTEXT(layout);
        const int page = page_with(layout, QStringLiteral("Modbus Read"));
        QVERIFY(page >= 0);
        const std::vector<Word> page_words = words(pdf_pages(pdf, report.page_count(), "-bbox")[page]);
        QVERIFY(page_words.size() > 40);
        const double right = (297 - 14) / 25.4 * 72; // the body's right edge, points
        for (std::size_t i = 0; i < page_words.size(); ++i) {
            QVERIFY2(page_words[i].box.right() <= right + 0.5, qPrintable(page_words[i].text));
            for (std::size_t j = i + 1; j < page_words.size(); ++j)
                QVERIFY2(!page_words[i].box.adjusted(0.3, 0.3, -0.3, -0.3).intersects(page_words[j].box),
                         qPrintable(page_words[i].text + QStringLiteral(" / ") + page_words[j].text));
        }
        // The long values whole, their lines one after the other.
        const QString drawn = without_spaces(pdf_pages(pdf, report.page_count(), "-raw")[page]);
        QVERIFY2(drawn.contains(without_spaces(QString::fromStdString(mnemonic))), qPrintable(drawn));
        QVERIFY2(drawn.contains(QString::fromStdString(operation)), qPrintable(drawn));
        // The row is as tall as its wrapped lines: the next section is not drawn over it.
        QVERIFY(layout[page].contains(QStringLiteral("farm")));
    }

    // A cell too long for a page (a mnemonic of thousands of letters, in words or in one word): its row
    // goes on over the next pages under the header row, all of its text there in order, and nothing
    // is drawn outside the page body.
    void rows_taller_than_a_page_go_on_over_the_next_pages() {
        const struct {
            const char* name;
            std::string mnemonic;
        } cases[] = {
            {"3000 letters in words", q_and_z(3000, 9)},
            {"100000 letters in one word", q_and_z(100000, 0)},
        };
        const QRegularExpression q_z(QStringLiteral("^[QZ]+$"));
        for (const auto& c : cases) {
            Sample s;
            s.table->read.set_cell(1, qx::access_column(AccessList::Read, AccessField::Mnemonic), c.mnemonic);
            const qx::StringTable strings;
            const Report report(s.input(), strings);
            const qx::test::TempExeFolder folder;
            QVERIFY2(report.write_pdf(folder.path() / "r.pdf"), c.name);
            QFile file(folder.qpath() + QStringLiteral("/r.pdf"));
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QStringList pages = pdf_pages(file.readAll(), report.page_count(), QStringLiteral("-bbox"));
            NEED_PDFTOTEXT(pages);
            QString text;
            int text_pages = 0;
            // The pages before the areas, whose legend shows the start of the mnemonic again.
            for (int page = 0; page < pages.size() && !pages[page].contains(QStringLiteral(">areas<"));
                 ++page) {
                const std::vector<Word> page_words = words(pages[page]);
                const QString wrong = misplaced_words(page_words);
                QVERIFY2(wrong.isEmpty(),
                         qPrintable(QStringLiteral("%1, page %2: %3").arg(c.name).arg(page + 1).arg(wrong)));
                const qsizetype before = text.size();
                for (const Word& w : page_words)
                    if (q_z.match(w.text).hasMatch())
                        text += w.text;
                text_pages += text.size() > before ? 1 : 0;
                // Every page of the list starts with its header row.
                if (text.size() > before)
                    QVERIFY2(pages[page].contains(QStringLiteral(">Mnemonic<")), c.name);
            }
            QVERIFY2(text == without_spaces(QString::fromStdString(c.mnemonic)), c.name);
            QVERIFY2(text_pages > (c.mnemonic.size() > 10000 ? 10 : 0), c.name);
        }
    }

    // A configuration name too long for the page header is shortened: the header stays inside the
    // page's width and clear of the date.
    void long_name_is_shortened_in_the_page_header() {
        const Sample s;
        std::string name;
        while (name.size() < 300)
            name += "North plant ";
        name.resize(300);
        const qx::StringTable strings;
        const Report report(s.input(name), strings);
        const QStringList pages = pdf_pages(report.pdf(), report.page_count(), QStringLiteral("-bbox"));
        NEED_PDFTOTEXT(pages);
        for (const QString& page : pages) {
            const std::vector<Word> page_words = words(page);
            QVERIFY2(misplaced_words(page_words).isEmpty(), qPrintable(misplaced_words(page_words)));
            double date_left = kBody.right();
            QString header;
            for (const Word& w : page_words)
                if (w.box.bottom() <= kBody.top()) {
                    if (w.text == QStringLiteral("2026-01-02"))
                        date_left = w.box.left();
                    else if (w.text != QStringLiteral("03:04"))
                        header += w.text + QLatin1Char(' ');
                }
            QVERIFY2(date_left < kBody.right() - 20, qPrintable(header));
            QVERIFY2(header.startsWith(QStringLiteral("Configuration Report - North plant North")),
                     qPrintable(header));
            QVERIFY2(header.contains(QChar(0x2026)), qPrintable(header));
            for (const Word& w : page_words)
                if (w.box.bottom() <= kBody.top() && w.box.left() < date_left)
                    QVERIFY2(w.box.right() < date_left - 2, qPrintable(w.text));
        }
    }

    // A list whose last row fills its page ends there: no page with a header row alone after it; one
    // row more goes on the next page under the header row.
    void table_ending_at_a_page_end() {
        const qx::ParGenRecord settings;
        const qx::DiagnosisList diagnosis;
        const qx::StringTable strings;
        const auto make = [](int rows) {
            auto table = std::make_unique<qx::AccessTable>();
            for (int r = 1; r <= rows; ++r) {
                table->read.set_cell(r, qx::access_column(AccessList::Read, AccessField::IP_Address),
                                     "10.0.0.1");
                table->read.set_cell(r, qx::access_column(AccessList::Read, AccessField::Type),
                                     "Holding Register");
                table->read.set_cell(r, qx::access_column(AccessList::Read, AccessField::Mnemonic),
                                     "zq" + std::to_string(r) + "zq");
            }
            return table;
        };
        struct ReadPages {
            QStringList pages; // from the list's heading to the next list's
            int total = 0;
            std::vector<Word> first_words; // of the list's first page
        };
        const auto read_pages = [&](int rows) {
            const auto table = make(rows);
            const Report report({"Rows", kDate, *table, settings, diagnosis}, strings);
            const QByteArray pdf = report.pdf();
            const QStringList pages = pdf_pages(pdf, report.page_count());
            const int first = page_with(pages, QStringLiteral("Modbus Read"));
            const int next = page_with(pages, QStringLiteral("Modbus Write"));
            if (first < 0 || next <= first)
                return ReadPages{};
            return ReadPages{pages.mid(first, next - first), static_cast<int>(pages.size()),
                             words(pdf_pages(pdf, report.page_count(), "-bbox")[first])};
        };
        const auto row = [](int r) { return QStringLiteral("zq%1zq").arg(r); };

        // How many rows the list's first page holds.
        const ReadPages many = read_pages(120);
        {
            const auto table = make(1);
            const Report report({"Rows", kDate, *table, settings, diagnosis}, strings);
            NEED_PDFTOTEXT(pdf_pages(report.pdf(), report.page_count()));
        }
        QVERIFY(many.pages.size() >= 2);
        int fit = 0;
        while (many.pages[0].contains(row(fit + 1)))
            ++fit;
        QVERIFY2(fit > 20 && !many.pages[1].contains(row(fit)) && many.pages[1].contains(row(fit + 1)),
                 qPrintable(QString::number(fit)));

        const ReadPages full = read_pages(fit);
        QCOMPARE(full.pages.size(), 1);
        QVERIFY(full.pages[0].contains(row(fit)));
        QCOMPARE(full.pages[0].count(QStringLiteral("Slave IP")), 1);
        // Above the page number, which stays clear of the table.
        const double body_bottom = (210 - 16) / 25.4 * 72;
        for (const Word& w : full.first_words)
            QVERIFY2(w.box.bottom() <= body_bottom || w.text == QStringLiteral("Page") ||
                         w.text == QStringLiteral("of") || w.text.toInt() > 0,
                     qPrintable(w.text));
        QCOMPARE(read_pages(fit - 1).total, full.total);

        // One row more: the last row never stands alone on a page; the one before it goes along.
        const ReadPages over = read_pages(fit + 1);
        QCOMPARE(over.pages.size(), 2);
        QVERIFY(over.pages[0].contains(row(fit - 1)));
        QVERIFY(!over.pages[0].contains(row(fit)));
        QVERIFY(over.pages[1].contains(row(fit)));
        QVERIFY(over.pages[1].contains(row(fit + 1)));
        QVERIFY(over.pages[1].indexOf(QStringLiteral("Slave IP")) >= 0 &&
                over.pages[1].indexOf(QStringLiteral("Slave IP")) < over.pages[1].indexOf(row(fit + 1)));
        QCOMPARE(over.total, full.total + 1);
    }

    // Every part of a table that runs over pages holds two rows at least: neither its first row alone
    // at the foot of a page nor its last alone on the next.
    void no_table_part_holds_a_single_row() {
        const qx::ParGenRecord settings;
        const qx::StringTable strings;
        for (int rows = 20; rows <= 75; ++rows) {
            auto table = std::make_unique<qx::AccessTable>();
            qx::DiagnosisList diagnosis;
            for (int r = 1; r <= rows; ++r) {
                table->read.set_cell(r, qx::access_column(AccessList::Read, AccessField::IP_Address),
                                     "10.0.0.1");
                table->write.set_cell(r, qx::access_column(AccessList::Write, AccessField::IP_Address),
                                      "10.0.0.2");
            }
            for (int r = 1; r <= std::min(rows, 64); ++r)
                diagnosis.rows.set_cell(r, qx::kDiagnosisIPColumn, "10.0.1." + std::to_string(r));
            const Report report({"Rows", kDate, *table, settings, diagnosis}, strings);
            // The document holds each part of a table as a table of its own under the header row.
            std::vector<std::pair<QString, int>> parts; // header's first cells, body rows
            for (QTextFrame* frame : report.document().rootFrame()->childFrames())
                if (const auto* t = qobject_cast<QTextTable*>(frame)) {
                    QTextCursor header(t->cellAt(0, 0).firstCursorPosition());
                    header.setPosition(t->cellAt(0, t->columns() - 1).lastCursorPosition().position(),
                                       QTextCursor::KeepAnchor);
                    parts.emplace_back(header.selectedText(), t->rows() - 1);
                }
            QVERIFY(parts.size() >= 4);
            for (std::size_t i = 0; i < parts.size(); ++i) {
                const bool split = (i > 0 && parts[i - 1].first == parts[i].first) ||
                                   (i + 1 < parts.size() && parts[i + 1].first == parts[i].first);
                if (split)
                    QVERIFY2(parts[i].second >= 2, qPrintable(QStringLiteral("%1 rows: part %2 of \"%3\"")
                                                                  .arg(rows)
                                                                  .arg(i)
                                                                  .arg(parts[i].first)));
            }
        }
    }

    // Under the picture of the areas, a table per list: each request's colour, row, mnemonic and
    // bytes (bits as byte.bit).
    void byte_map_has_a_legend() {
        const Sample s;
        const qx::StringTable strings;
        const Report report(s.input(), strings);
        const QString text = report.document().toPlainText();
        const QString legends[] = {
            cells({"", "Modbus Read", "Mnemonic", "Byte", "", "1", "Tank levels", "0 - 7"}),
            cells({"", "Modbus Write", "Mnemonic", "Byte", "", "1", "Set points", "4.3 - 4.4"}),
        };
        for (const QString& e : legends)
            QVERIFY2(text.contains(e), qPrintable(e));
        QVERIFY(text.indexOf(legends[0]) > text.indexOf(QStringLiteral("DeviceNet data areas")));
        // Each swatch in its request's colour as the map draws it.
        for (QTextFrame* frame : report.document().rootFrame()->childFrames())
            if (const auto* t = qobject_cast<QTextTable*>(frame);
                t && t->cellAt(0, 1).firstCursorPosition().block().text() == QStringLiteral("Modbus Read")) {
                const qx::AreaMap map =
                    qx::map_area(qx::lint_configuration(*s.table, s.settings, s.diagnosis).layout.input);
                const qx::Rgb c = map.colour(1);
                QCOMPARE(t->cellAt(1, 0).format().background().color(), QColor(c.red, c.green, c.blue));
            }
    }

    void empty_configuration_gives_a_valid_report() {
        const qx::AccessTable table;
        const qx::ParGenRecord settings;
        const qx::DiagnosisList diagnosis;
        const qx::StringTable strings;
        const Report report({"Empty", kDate, table, settings, diagnosis}, strings);
        QCOMPARE(report.document().toPlainText().count(QStringLiteral("The list is empty.")), 3);
        QVERIFY(report.document().toPlainText().contains(QStringLiteral("No findings")));
        const QByteArray pdf = report.pdf();
        QVERIFY(pdf.startsWith("%PDF-"));
        QVERIFY(pdf.trimmed().endsWith("%%EOF"));
        const QStringList pages = pdf_pages(pdf, report.page_count());
        NEED_PDFTOTEXT(pages);
        QVERIFY(pages.join(QString()).contains(QStringLiteral("Configuration: Empty")));
    }

    void print_report_button() {
        Program p;
        p.start();
        qx::test::ScriptedFiles chooser;
        p.main->set_file_chooser(&chooser);
        QCOMPARE(named<StyledButton>(*p.main, "Btn_Report")->text(), QStringLiteral("Print Report"));

        // No configuration: the same error as the other steps, nothing asked.
        QTest::mouseClick(named<StyledButton>(*p.main, "Btn_Report"), Qt::LeftButton);
        QCOMPARE(p.messages().texts(ScriptedMessages::Kind::Error), QStringList{"Error! Project not Valid"});
        QCOMPARE(chooser.asked, 0);

        p.messages().clear();
        p.shell.open_configuration("Beta");
        const std::filesystem::path folder = p.shell.folder.projects() / "Beta";
        // Cancel writes nothing.
        QTest::mouseClick(named<StyledButton>(*p.main, "Btn_Report"), Qt::LeftButton);
        QCOMPARE(chooser.asked, 1);
        QCOMPARE(chooser.caption, QStringLiteral("Print Report"));
        QCOMPARE(chooser.proposed, qx::gui::path_qs(folder / "Beta - Report.pdf"));
        QVERIFY(chooser.filter.contains(QStringLiteral("*.pdf")));
        QVERIFY(p.messages().shown().empty());
        QVERIFY(!std::filesystem::exists(folder / "Beta - Report.pdf"));

        chooser.file = chooser.proposed;
        QTest::mouseClick(named<StyledButton>(*p.main, "Btn_Report"), Qt::LeftButton);
        // Nothing but the confirmation, which names the file with its full path.
        QCOMPARE(p.messages().texts(), QStringList{"Print Report: " + chooser.proposed});
        QCOMPARE(p.messages().shown().front().kind, ScriptedMessages::Kind::Info);
        std::ifstream in(folder / "Beta - Report.pdf", std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        QCOMPARE(QByteArray::fromStdString(bytes.str()).left(5), QByteArray("%PDF-"));

        // A file that cannot be written: reported with the reason.
        chooser.file = qx::gui::path_qs(folder / "missing" / "r.pdf");
        QTest::mouseClick(named<StyledButton>(*p.main, "Btn_Report"), Qt::LeftButton);
        const QStringList errors = p.messages().texts(ScriptedMessages::Kind::Error);
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].startsWith(QStringLiteral("The report could not be written: ")),
                 qPrintable(errors[0]));
        QVERIFY2(errors[0].contains(QStringLiteral("r.pdf")), qPrintable(errors[0]));

        // A configuration file that cannot be read stops the report with the reader's error.
        p.messages().clear();
        p.shell.folder.write("PROJECTS/Beta/ParGen.xml", "<ParGen><unclosed>");
        chooser.file = qx::gui::path_qs(folder / "second.pdf");
        QTest::mouseClick(named<StyledButton>(*p.main, "Btn_Report"), Qt::LeftButton);
        QCOMPARE(p.messages().texts(ScriptedMessages::Kind::Error).size(), 1);
        QVERIFY(p.messages().texts(ScriptedMessages::Kind::Error)[0].contains(QStringLiteral("ParGen.xml")));
        QVERIFY(!std::filesystem::exists(folder / "second.pdf"));
    }
};

QTEST_MAIN(TstReport)
#include "tst_report.moc"
