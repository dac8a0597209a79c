#pragma once
// One Modbus TCP connection to one slave, for the prober and the monitor. Only the four read
// functions are ever sent: nothing here can write to a slave.
#include <cstdint>
#include <mutex>
#include <optional>

#include "probe/probe_plan.h"

struct _modbus; // libmodbus's context, kept out of this header

namespace qx::probe {

class SlaveConnection {
public:
    // `timeout_ms` bounds the connect and each answer.
    SlaveConnection(std::uint32_t ip, std::uint16_t port, int timeout_ms);
    ~SlaveConnection();
    SlaveConnection(const SlaveConnection&) = delete;
    SlaveConnection& operator=(const SlaveConnection&) = delete;

    // Opens the connection (again); nothing when it is open, else the failure. `ms`, when given,
    // gets the time the opening took.
    std::optional<ProbeResult> open(double* ms = nullptr);
    bool is_open() const { return open_; }
    // Closes the connection; the next open() makes it anew.
    void close();

    // The read of one request; Ok with values, or its failure. A failure other than an exception
    // closes the connection, so that a late answer cannot be taken for the next one.
    ProbeResult read(const ProbeRequest& q);

    // From another thread: ends a connect or a wait for an answer under way at once (the read then
    // fails). The connection is unusable until it is closed and opened again.
    void interrupt();

private:
    _modbus* context_;
    std::uint32_t ip_;
    std::uint16_t port_;
    int timeout_ms_;
    bool open_ = false;
    std::mutex socket_mutex_; // between close() and interrupt() from another thread
    int socket_ = -1;
};

} // namespace qx::probe
