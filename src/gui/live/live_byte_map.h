#pragma once
// The DeviceNet input area as the master would read it now: one cell per byte with its value in hex,
// in the colour of the request that fills it (as the Set Access map colours it). A byte whose value
// changed is lit for a moment; the hover names the byte's value and the requests that fill it. Only
// the bytes that change are repainted.
#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <vector>

#include "core/tables/byte_map.h"

namespace qx::gui {

class LiveByteMap final : public QWidget {
    Q_OBJECT
public:
    // How long a changed byte stays lit.
    static constexpr int kLitMs = 1000;

    struct Texts {
        QString title = QStringLiteral("DeviceNet input area, Number Byte IN ");
        QString byte = QStringLiteral("Byte ");
        QString error_report = QStringLiteral("Modbus error report");
        QString unused = QStringLiteral("filled by no request");
        QString note; // shown under the title (why the bytes are missing)
    };

    explicit LiveByteMap(QWidget* parent = nullptr);

    void set_texts(const Texts& texts);
    // The area's requests, and the name of each row for the hover (indexed by row; 0 unused). The
    // bytes are forgotten: the next ones light nothing.
    void set_layout(const AreaLayout& input, std::vector<QString> names);
    // The live bytes (the area's size); each byte that differs from the last ones is lit.
    void set_bytes(const std::vector<std::uint8_t>& bytes);
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    bool lit(int byte) const;

    // Where a byte is drawn; the byte at `pos`, or -1.
    QRect byte_rect(int byte) const;
    int byte_at(const QPoint& pos) const;
    // The byte's number and value, the requests on it, the error report.
    QString tooltip_at(const QPoint& pos) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    int byte_count() const;
    void fade();

    Texts texts_;
    AreaLayout area_;
    AreaMap map_;
    std::vector<QString> names_;
    std::vector<std::uint8_t> bytes_;
    bool have_bytes_ = false;
    std::vector<qint64> lit_until_; // by byte, on clock_
    QElapsedTimer clock_;
    QTimer fade_timer_;
};

} // namespace qx::gui
